#include "Metrics.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/Int.hpp"

namespace quellan {

namespace {

// The squared distance of a flow value from the nearest whole signal; f + 50 wraps at 16 bits.
std::int64_t squaredDeviation(std::int16_t flow) {
    std::int64_t d = ombris::floorMod(ombris::add16(flow, 50), 100) - 50;
    return d * d;
}

// squaredDeviation of every 16-bit flow value, indexed by the value's bit pattern (at most
// 50 * 50, so 16 bits hold it). Built once: it turns the per-flow floored remainder, the
// costly part of k2 over a whole run, into one table load.
const std::array<std::uint16_t, 65536>& squaredDeviations() {
    static const std::array<std::uint16_t, 65536> table = [] {
        std::array<std::uint16_t, 65536> t{};
        for (std::size_t bits = 0; bits < t.size(); ++bits)
            t[bits] = static_cast<std::uint16_t>(
                squaredDeviation(ombris::wrap16(static_cast<std::int64_t>(bits))));
        return t;
    }();
    return table;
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
    const std::array<std::uint16_t, 65536>& deviations = squaredDeviations();
    const std::uint8_t* p = data.data();
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < data.size(); i += 2)
        sum += deviations[static_cast<std::size_t>(p[i] << 8 | p[i + 1])];
    return qualsFromSum(sum, data.size() / 2);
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
    const std::array<std::uint16_t, 65536>& deviations = squaredDeviations();
    std::int64_t sum = 0;
    for (std::int16_t f : flows)
        sum += deviations[static_cast<std::uint16_t>(f)];
    return qualsFromSum(sum, static_cast<std::int64_t>(flows.size()));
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
