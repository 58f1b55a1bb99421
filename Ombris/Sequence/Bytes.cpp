/*
 * Builds shared byte buffers and the piece lists laid over them. Copied and adopted bytes both
 * pass through adopt, which puts the vector under shared ownership; slices then share that owner.
 * Chunks gathers such pieces through append, which keeps empty ones out, and the walks over the
 * pieces rely on that.
 */
#include "Ombris/Sequence/Bytes.hpp"

#include <algorithm>
#include <cstring>

namespace ombris {

Bytes Bytes::copyOf(std::span<const std::uint8_t> bytes) {
    return adopt(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Bytes Bytes::fromString(std::string_view text) {
    return copyOf({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Bytes Bytes::adopt(std::vector<std::uint8_t> bytes) {
    if (bytes.empty())
        return {};
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    // Read while owner can still be dereferenced: the return moves it away, but the vector it
    // points to stays where it is.
    const std::uint8_t* data = owner->data();
    auto size = static_cast<std::int64_t>(owner->size());
    return Bytes(std::move(owner), data, size);
}

Bytes Bytes::slice(std::int64_t offset, std::int64_t count) const {
    // The offset is clamped first so that size_ - offset cannot be negative: on 10 bytes, slice(8,
    // 5) gives offset 8 and count 2. An empty result has no owner, so it keeps no buffer alive.
    offset = std::clamp<std::int64_t>(offset, 0, size_);
    count = std::clamp<std::int64_t>(count, 0, size_ - offset);
    if (count == 0)
        return {};
    return Bytes(owner_, data_ + offset, count);
}

Chunks::Chunks(Bytes piece) {
    append(std::move(piece));
}

Chunks::Chunks(std::vector<Bytes> pieces) {
    for (Bytes& p : pieces)
        append(std::move(p));
}

std::uint8_t Chunks::at(std::int64_t i) const {
    if (i < first_.size())
        return first_[i];
    i -= first_.size();
    for (const Bytes& p : rest_) {
        if (i < p.size())
            return p[i];
        i -= p.size();
    }
    return 0;
}

void Chunks::append(Bytes piece) {
    if (piece.empty())
        return;
    length_ += piece.size();
    // rest_ is used only once first_ is taken, so an empty first_ means no pieces at all;
    // pieceCount and forEachPiece depend on this.
    if (first_.empty())
        first_ = std::move(piece);
    else
        rest_.push_back(std::move(piece));
}

void Chunks::append(const Chunks& more) {
    more.forEachPiece([this](const Bytes& p) { append(p); });
}

Chunks Chunks::slice(std::int64_t offset, std::int64_t count) const {
    offset = std::clamp<std::int64_t>(offset, 0, length_);
    std::int64_t end = offset + std::clamp<std::int64_t>(count, 0, length_ - offset);
    Chunks out;
    std::int64_t start = 0;
    forEachPiece([&](const Bytes& p) {
        std::int64_t stop = start + p.size();
        // With pieces of 4 and 6 bytes, slice(3, 4) has end 7: the first piece yields its bytes
        // [3, 4), the second [0, 3).
        if (stop > offset && start < end) {
            std::int64_t from = std::max(offset, start) - start;
            std::int64_t to = std::min(end, stop) - start;
            out.append(p.slice(from, to - from));
        }
        start = stop;
    });
    return out;
}

Bytes Chunks::flatten() const {
    if (rest_.empty())
        return first_;
    std::vector<std::uint8_t> all;
    all.reserve(static_cast<std::size_t>(length_));
    forEachPiece([&](const Bytes& p) { all.insert(all.end(), p.begin(), p.end()); });
    return Bytes::adopt(std::move(all));
}

std::string Chunks::str() const {
    std::string s;
    s.reserve(static_cast<std::size_t>(length_));
    forEachPiece([&](const Bytes& p) { s.append(p.view()); });
    return s;
}

bool operator==(const Chunks& a, const Chunks& b) {
    if (a.length_ != b.length_)
        return false;
    // Walk both piece lists at once, comparing the overlapping runs.
    std::int64_t ia = 0, ib = 0, oa = 0, ob = 0;
    while (ia < a.pieceCount() && ib < b.pieceCount()) {
        const Bytes& pa = a.piece(ia);
        const Bytes& pb = b.piece(ib);
        // Stored pieces are not empty, so n is at least 1 and each round finishes a piece on one
        // side or both; equal lengths make the two walks end together.
        std::int64_t n = std::min(pa.size() - oa, pb.size() - ob);
        if (std::memcmp(pa.data() + oa, pb.data() + ob, static_cast<std::size_t>(n)) != 0)
            return false;
        oa += n;
        ob += n;
        if (oa == pa.size()) {
            ++ia;
            oa = 0;
        }
        if (ob == pb.size()) {
            ++ib;
            ob = 0;
        }
    }
    return true;
}

} // namespace ombris
