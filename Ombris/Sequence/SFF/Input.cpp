/*
 * Serves byte requests from the front of a current piece and refills it from the file once it is
 * used up. A request first calls beginRequest, which settles the pending skip and then moves the
 * position counter; take then gathers slices across pieces, though getWord and getBytes bypass it
 * when the piece holds all they need. Because the counter moves before the bytes are found, a
 * failure reports where the request would have ended, not where the input ran out.
 */
#include "Ombris/Sequence/SFF/Input.hpp"

#include <algorithm>

#include "Ombris/Sequence/Fatal.hpp"

namespace ombris::sff {

std::string tooFewBytesMessage(std::int64_t position) {
    return "too few bytes. Failed reading at byte position " + std::to_string(position);
}

Input::Input(InputFile file) : file_(std::make_unique<InputFile>(std::move(file))) {}

Input::Input(Bytes bytes) : piece_(std::move(bytes)) {}

void Input::consume(std::int64_t count) {
    used_ += count;
    if (used_ == piece_.size()) {
        // A piece that is used up is let go at once: blocks may still share it, the input not.
        piece_ = {};
        used_ = 0;
    }
}

void Input::tooFewBytes() const {
    fatal(tooFewBytesMessage(position_));
}

// Call this with the current piece used up, since the new one replaces it. False means the file
// has no more bytes or, for input in memory, that there is no file.
bool Input::readPiece() {
    if (!file_ || !file_->isOpen())
        return false;
    auto buffer = std::make_shared_for_overwrite<std::uint8_t[]>(inputPieceSize);
    std::size_t n = file_->read({buffer.get(), static_cast<std::size_t>(inputPieceSize)});
    if (n == 0) {
        file_->close();
        return false;
    }
    // The address is taken before the move below empties buffer.
    const std::uint8_t* data = buffer.get();
    piece_ =
        Bytes(std::shared_ptr<const void>(std::move(buffer)), data, static_cast<std::int64_t>(n));
    used_ = 0;
    return true;
}

std::int64_t Input::take(std::int64_t n, Chunks* out) {
    std::int64_t found = 0;
    // With 3 bytes left in the piece, n = 5 takes those 3, reads a new piece and takes 2 from it.
    while (found < n) {
        if (unconsumed() == 0 && !readPiece())
            break;
        std::int64_t count = std::min(n - found, unconsumed());
        if (out)
            out->append(piece_.slice(used_, count));
        consume(count);
        found += count;
    }
    return found;
}

void Input::beginRequest(std::int64_t count) {
    if (pendingSkip_ > 0) {
        // skip has already counted these bytes in position_, so they are not counted again here.
        std::int64_t n = pendingSkip_;
        pendingSkip_ = 0;
        if (take(n, nullptr) < n)
            tooFewBytes();
    }
    // Wrapping add: a hostile run of negative counts must not be undefined behaviour.
    position_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(position_) +
                                          static_cast<std::uint64_t>(count));
}

std::uint64_t Input::getWord(int width) {
    beginRequest(width);
    if (unconsumed() >= width) {
        const std::uint8_t* p = piece_.data() + used_;
        std::uint64_t value = 0;
        // The bytes 01 2C give 1 * 256 + 44 = 300.
        for (int i = 0; i < width; ++i)
            value = value << 8 | p[i];
        consume(width);
        return value;
    }
    Chunks bytes;
    if (take(width, &bytes) < width)
        tooFewBytes();
    std::uint64_t value = 0;
    for (std::int64_t i = 0; i < width; ++i)
        value = value << 8 | bytes.at(i);
    return value;
}

Chunks Input::getChunks(std::int64_t n) {
    beginRequest(n);
    Chunks out;
    if (n > 0 && take(n, &out) < n)
        tooFewBytes();
    return out;
}

Bytes Input::getBytes(std::int64_t n) {
    beginRequest(n);
    if (n <= 0)
        return {};
    if (unconsumed() >= n) {
        Bytes out = piece_.slice(used_, n);
        consume(n);
        return out;
    }
    Chunks out;
    if (take(n, &out) < n)
        tooFewBytes();
    return out.flatten();
}

void Input::skip(std::int64_t n) {
    beginRequest(n);
    // beginRequest has just cleared any older skip, so none is overwritten. A skip past the end is
    // noticed by the next request.
    if (n > 0)
        pendingSkip_ = n;
}

Chunks Input::getUpTo(std::int64_t n) {
    beginRequest(n);
    Chunks out;
    if (n > 0)
        take(n, &out);
    return out;
}

} // namespace ombris::sff
