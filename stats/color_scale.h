// The colours of the heat map: a count on a log scale to one of a few classes of a
// perceptually even palette (dark blue-violet for few, yellow for many), white for zero.
#pragma once

#include <cstdint>
#include <string>

#include "stats/text_out.h"

namespace redtrace {

constexpr unsigned COLOR_CLASSES = 24;              // steps of the palette
constexpr std::string_view ZERO_COLOR = "#ffffff";  // a cell that counted nothing

// The class of a non-zero `value` when `high` is the largest count: 0 for 1, COLOR_CLASSES - 1
// for `high`, logarithmic between.
unsigned color_class(std::uint64_t value, std::uint64_t high);

// The lowest count that falls into class `klass` when `high` is the largest count.
std::uint64_t color_class_floor(unsigned klass, std::uint64_t high);

// "#rrggbb" of a class.
std::string color_of_class(unsigned klass);

// CSS rules ".cK{fill:#rrggbb}" for every class and ".cz" for zero.
void put_color_classes(text_out& out);

}  // namespace redtrace
