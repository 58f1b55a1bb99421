#pragma once
// The per-read metrics that selection expressions compare: the record Ch and its metrics.

#include <cstdint>
#include <span>

#include "Ombris/Sequence/SFF.hpp"

namespace quellan {

// The five metrics of one read. A Ch made by getChars computes each metric from its read when
// it is first asked for, and only once; a Ch made from values just holds them.
class Ch {
public:
    // A record holding the given values.
    Ch(double k2, double ee, std::int64_t ns, std::int64_t len, std::int64_t tlen);

    // The flow statistic quals / 100.0; throws "odd flowgram length?!" for odd flow_data.
    double k2() const;
    // Always 0.0 for a read.
    double ee() const;
    // n_count of the read.
    std::int64_t ns() const;
    // num_bases, sign-extended.
    std::int64_t len() const;
    // clip_qual_right - clip_qual_left + 1 in 16-bit arithmetic, sign-extended.
    std::int64_t tlen() const;

private:
    friend Ch getChars(const ombris::sff::ReadBlock& block);
    explicit Ch(const ombris::sff::ReadBlock* block) : block_(block) {}

    enum Field : std::uint8_t { K2 = 1, EE = 2, NS = 4, LEN = 8, TLEN = 16 };

    const ombris::sff::ReadBlock* block_ = nullptr;
    mutable std::uint8_t known_ = 0;
    mutable double k2_ = 0.0;
    mutable double ee_ = 0.0;
    mutable std::int64_t ns_ = 0;
    mutable std::int64_t len_ = 0;
    mutable std::int64_t tlen_ = 0;
};

// The metrics of `block`, each computed on first use. Reads `block` only then, so the block
// must outlive the returned Ch; nothing is computed here.
Ch getChars(const ombris::sff::ReadBlock& block);

// The number of bases N or n at 1-based positions clip_qual_left..clip_qual_right; never
// negative, 0 for an empty region.
std::int64_t n_count(const ombris::sff::ReadBlock& block);

// 100 - 2 * sqrt(mean squared deviation of the flows from whole signals), floored; 0 to 100,
// and 0 for no flows.
std::int16_t quals(std::span<const std::int16_t> flows);

// The accessors of Ch as free functions (the metrics that expressions name).
double k2(const Ch& ch);
double ee(const Ch& ch);
std::int64_t ns(const Ch& ch);
std::int64_t len(const Ch& ch);
std::int64_t tlen(const Ch& ch);

} // namespace quellan
