// The colours of the heat map.
#include "stats/color_scale.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace redtrace {

namespace {

// Nine evenly spaced stops of a perceptually uniform, colour-blind safe palette.
constexpr std::array<std::array<int, 3>, 9> STOPS = {{
    {0x44, 0x01, 0x54},
    {0x47, 0x2d, 0x7b},
    {0x3b, 0x52, 0x8b},
    {0x2c, 0x72, 0x8e},
    {0x21, 0x91, 0x8c},
    {0x28, 0xae, 0x80},
    {0x5e, 0xc9, 0x62},
    {0xad, 0xdc, 0x30},
    {0xfd, 0xe7, 0x25},
}};

}  // namespace

// Divides the logarithm of value by that of high and rounds to the nearest class by adding 0.5 and
// truncating: with high 10000, a value of 10 gives t = 0.25, then 5.75 + 0.5 = 6.25, so class 6. A
// high of 1 leaves before the division, since its logarithm is 0.
unsigned color_class(std::uint64_t value, std::uint64_t high)
{
    if (value <= 1 || high <= 1) {
        return high <= 1 ? COLOR_CLASSES - 1 : 0;
    }
    double t = std::log(static_cast<double>(value)) / std::log(static_cast<double>(high));
    auto klass = static_cast<unsigned>(t * (COLOR_CLASSES - 1) + 0.5);
    // A value above high makes t exceed 1 and is held at the top class.
    return klass < COLOR_CLASSES ? klass : COLOR_CLASSES - 1;
}

std::uint64_t color_class_floor(unsigned klass, std::uint64_t high)
{
    if (klass == 0 || high <= 1) {
        return 1;
    }
    // The smallest value v with t(v) * (COLOR_CLASSES - 1) + 0.5 >= klass.
    double t = (klass - 0.5) / (COLOR_CLASSES - 1);
    // Floating-point rounding can put this estimate one off, so the two loops settle it against
    // color_class itself. With high 10000, class 6 starts at exp(0.239 * 9.21), about 9.05, hence
    // 10. klass must be below COLOR_CLASSES, or the second loop would never reach it.
    auto value = static_cast<std::uint64_t>(std::ceil(std::exp(t * std::log(static_cast<double>(high)))));
    while (value > 1 && color_class(value - 1, high) >= klass) {
        --value;
    }
    while (color_class(value, high) < klass) {
        ++value;
    }
    return value;
}

std::string color_of_class(unsigned klass)
{
    double position = static_cast<double>(klass) / (COLOR_CLASSES - 1) * (STOPS.size() - 1);
    auto low = static_cast<std::size_t>(position);
    // The top class lands on position 8, which has no stop after it; taking stop 7 with fraction 1
    // gives the last colour exactly.
    if (low >= STOPS.size() - 1) {
        low = STOPS.size() - 2;
    }
    double fraction = position - static_cast<double>(low);
    char text[8];
    int channel[3];
    for (std::size_t i = 0; i < 3; ++i) {
        channel[i] = static_cast<int>(std::lround(STOPS[low][i] + fraction * (STOPS[low + 1][i] - STOPS[low][i])));
    }
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel[0], channel[1], channel[2]);
    return text;
}

void put_color_classes(text_out& out)
{
    for (unsigned klass = 0; klass < COLOR_CLASSES; ++klass) {
        text_put(out, ".c");
        text_put_decimal(out, klass);
        text_put(out, "{fill:");
        text_put(out, color_of_class(klass));
        text_put(out, "}\n");
    }
    text_put(out, ".cz{fill:");
    text_put(out, ZERO_COLOR);
    text_put(out, "}\n");
}

}  // namespace redtrace
