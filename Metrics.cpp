#include "Metrics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/Int.hpp"

namespace quellan {

namespace {

// The squared distance of a flow value from the nearest whole signal, ((f + 50) mod 100 - 50)^2
// with f + 50 wrapping at 16 bits and the remainder floored, for the value's 16-bit pattern.
// Written in unsigned 16-bit steps, with no table and no branch the compiler cannot turn into
// a select, so that loops over a flowgram vectorise: k2 over a whole run is the tool's
// costliest metric. Adding 32768 makes the wrapped sum s unsigned; as 32768 is 68 more than a
// multiple of 100, (s + 32768) mod 100 + 32, less 100 when it reaches 100, is s floor-mod 100.
inline std::uint32_t squaredDeviation(std::uint16_t bits) {
    auto shifted = static_cast<std::uint16_t>(bits + 50u + 32768u);
    auto m = static_cast<std::uint16_t>(shifted % 100u + 32u);
    m = m >= 100u ? static_cast<std::uint16_t>(m - 100u) : m;
    auto d = static_cast<std::int16_t>(m - 50);
    return static_cast<std::uint32_t>(d * d);
}

// The sum of squaredDeviation over `count` flows, the i-th one's bits given by bitsAt(i).
// 32-bit partial sums (at most 65536 * 2500 each) keep the inner loop narrow.
template <class BitsAt> std::int64_t sumOfSquaredDeviations(std::int64_t count, BitsAt bitsAt) {
    constexpr std::int64_t run = 65536;
    std::int64_t sum = 0;
    for (std::int64_t start = 0; start < count; start += run) {
        std::int64_t end = std::min(count, start + run);
        std::uint32_t partial = 0;
        for (std::int64_t i = start; i < end; ++i)
            partial += squaredDeviation(bitsAt(i));
        sum += partial;
    }
    return sum;
}

std::int16_t qualsFromSum(std::int64_t sumOfSquares, std::int64_t count) {
    if (count == 0)
        return 0;
    double mean = static_cast<double>(sumOfSquares) / static_cast<double>(count);
    return static_cast<std::int16_t>(std::floor(100.0 - 2.0 * std::sqrt(mean)));
}

// quals of flowgram(block), straight from the big-endian bytes without a decoded copy.
std::int16_t qualsOfFlowData(const ombris::Bytes& data) {
    if (data.size() % 2 != 0)
        ombris::fatal("odd flowgram length?!");
    const std::uint8_t* p = data.data();
    std::int64_t flows = data.size() / 2;
    std::int64_t sum = sumOfSquaredDeviations(flows, [p](std::int64_t i) {
        std::uint16_t raw;
        std::memcpy(&raw, p + 2 * i, 2); // a plain load; the bytes are then put big-end first
        return static_cast<std::uint16_t>(raw << 8 | raw >> 8);
    });
    return qualsFromSum(sum, flows);
}

} // namespace

Ch::Ch(double k2, double ee, std::int64_t ns, std::int64_t len, std::int64_t tlen)
    : known_(K2 | EE | NS | LEN | TLEN), k2_(k2), ee_(ee), ns_(ns), len_(len), tlen_(tlen) {}

double Ch::k2() const {
    if (!(known_ & K2)) {
        k2_ = static_cast<double>(qualsOfFlowData(block_->flow_data)) / 100.0;
        known_ |= K2;
    }
    return k2_;
}

double Ch::ee() const {
    // Nothing of the read is needed: the metric is 0.0 for every read.
    return ee_;
}

std::int64_t Ch::ns() const {
    if (!(known_ & NS)) {
        ns_ = n_count(*block_);
        known_ |= NS;
    }
    return ns_;
}

std::int64_t Ch::len() const {
    if (!(known_ & LEN)) {
        len_ = std::int64_t{block_->read_header.num_bases};
        known_ |= LEN;
    }
    return len_;
}

std::int64_t Ch::tlen() const {
    if (!(known_ & TLEN)) {
        const ombris::sff::ReadHeader& h = block_->read_header;
        tlen_ = ombris::add16(ombris::sub16(h.clip_qual_right, h.clip_qual_left), 1);
        known_ |= TLEN;
    }
    return tlen_;
}

Ch getChars(const ombris::sff::ReadBlock& block) {
    return Ch(&block);
}

std::int64_t n_count(const ombris::sff::ReadBlock& block) {
    std::int64_t left = block.read_header.clip_qual_left;
    std::int64_t right = block.read_header.clip_qual_right;
    // 0-based [first, last) of the region, clamped to the bases present.
    std::int64_t first = left > 1 ? left - 1 : 0;
    std::int64_t last = std::min(right, block.bases.length());
    if (last <= first)
        return 0;
    std::int64_t count = 0;
    std::int64_t offset = 0;
    block.bases.forEachPiece([&](const ombris::Bytes& piece) {
        std::int64_t from = std::max(first - offset, std::int64_t{0});
        std::int64_t to = std::min(last - offset, piece.size());
        for (std::int64_t i = from; i < to; ++i)
            count += (piece[i] | 0x20) == 'n';
        offset += piece.size();
    });
    return count;
}

std::int16_t quals(std::span<const std::int16_t> flows) {
    auto count = static_cast<std::int64_t>(flows.size());
    std::int64_t sum = sumOfSquaredDeviations(count, [&flows](std::int64_t i) {
        return static_cast<std::uint16_t>(flows[static_cast<std::size_t>(i)]);
    });
    return qualsFromSum(sum, count);
}

double k2(const Ch& ch) {
    return ch.k2();
}
double ee(const Ch& ch) {
    return ch.ee();
}
std::int64_t ns(const Ch& ch) {
    return ch.ns();
}
std::int64_t len(const Ch& ch) {
    return ch.len();
}
std::int64_t tlen(const Ch& ch) {
    return ch.tlen();
}

} // namespace quellan
