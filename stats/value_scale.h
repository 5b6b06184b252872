// The value axis of a chart: linear, or logarithmic when the counts span orders of magnitude.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace redtrace {

constexpr double LOG_SCALE_SPAN = 1000.0;  // largest / smallest non-zero count that turns log on

struct value_scale {
    bool logarithmic;
    double top;  // the count at the full length of the axis (at least 1)
};

// The scale for counts whose smallest non-zero one is `low` and largest `high` (0 when all are
// zero): logarithmic from 1 to the next power of ten when high >= LOG_SCALE_SPAN * low,
// otherwise linear from 0 to `high`.
value_scale make_value_scale(std::uint64_t low, std::uint64_t high);

// Where `value` lies on the axis, 0 to 1. On a log scale 1 and 0 both lie at 0.
double scale_position(const value_scale& scale, std::uint64_t value);

// The counts to mark on the axis: the powers of ten up to top, or 0 and up to five round steps.
std::vector<std::uint64_t> scale_ticks(const value_scale& scale);

// A count in a few characters for an axis: 950, 12k, 3.4M, 18G, ...
std::string compact_count(std::uint64_t value);

}  // namespace redtrace
