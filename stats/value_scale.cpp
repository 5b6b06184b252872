// The value axis of a chart.
#include "stats/value_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace redtrace {

value_scale make_value_scale(std::uint64_t low, std::uint64_t high)
{
    // A top of 1 keeps the later division by top defined when there is nothing to show.
    if (high == 0) {
        return value_scale{false, 1.0};
    }
    // With low 3 and high 3000 the span is exactly reached: log10(3000) is about 3.48, rounded up
    // to 4, so top becomes 10000.
    if (low != 0 && static_cast<double>(high) >= LOG_SCALE_SPAN * static_cast<double>(low)) {
        return value_scale{true, std::pow(10.0, std::ceil(std::log10(static_cast<double>(high))))};
    }
    return value_scale{false, static_cast<double>(high)};
}

double scale_position(const value_scale& scale, std::uint64_t value)
{
    double position;
    if (scale.logarithmic) {
        // Zero has no logarithm, so it shares position 0 with 1. With top 10000 the value 100 lies
        // at 2 / 4 = 0.5.
        position = value <= 1 ? 0.0 : std::log10(static_cast<double>(value)) / std::log10(scale.top);
    } else {
        position = static_cast<double>(value) / scale.top;
    }
    return std::clamp(position, 0.0, 1.0);
}

std::vector<std::uint64_t> scale_ticks(const value_scale& scale)
{
    std::vector<std::uint64_t> ticks;
    if (scale.logarithmic) {
        // The small factor absorbs rounding in pow so the last power is not lost; the second bound
        // keeps the cast within 64 bits.
        for (double tick = 1; tick <= scale.top * 1.000001 && tick < 1.8e19; tick *= 10) {
            ticks.push_back(static_cast<std::uint64_t>(tick));
        }
        return ticks;
    }
    // A step of 1, 2 or 5 times a power of ten that gives at most five steps up to the top.
    double raw = scale.top / 5;
    double power = std::pow(10.0, std::floor(std::log10(std::max(raw, 1.0))));
    double step = power;
    // Top 8000 gives raw 1600 and power 1000, so factor 2 wins and the ticks are 0, 2000, 4000,
    // 6000, 8000. Factor 10 serves raw values above five powers.
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= raw) {
            break;
        }
    }
    step = std::max(step, 1.0);
    for (double tick = 0; tick <= scale.top * 1.000001; tick += step) {
        ticks.push_back(static_cast<std::uint64_t>(tick));
    }
    return ticks;
}

std::string compact_count(std::uint64_t value)
{
    static const char suffixes[] = {'k', 'M', 'G', 'T', 'P', 'E'};
    if (value < 1000) {
        return std::to_string(value);
    }
    double scaled = static_cast<double>(value);
    int index = -1;
    // The limit is 999.5 because "%.0f" would print 1000 from there on: 999600 becomes 1.0M.
    // Values from 1000 up enter at least once, so index is never negative below.
    while (scaled >= 999.5 && index < 5) {
        scaled /= 1000;
        ++index;
    }
    char text[32];
    // From 9.95 on, one decimal would round to 10.0, so 9960 prints as 10k.
    if (scaled < 9.95) {
        std::snprintf(text, sizeof text, "%.1f%c", scaled, suffixes[index]);
    } else {
        std::snprintf(text, sizeof text, "%.0f%c", scaled, suffixes[index]);
    }
    return text;
}

}  // namespace redtrace
