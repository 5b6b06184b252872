// The constants a tuning run varies, each over LO..HI by STEP, and the grid of their values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace redtrace {

// NAME=LO..HI[/STEP]: NAME takes LO, LO + STEP, ... up to HI.
struct tuned_constant {
    std::string name;
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::int64_t step = 1;
};

// The values of every tuned constant in one variant, in the order the constants were given.
using variant_values = std::vector<std::int64_t>;

// The most values one constant may take, so that a grid's size is counted without overflow.
constexpr std::int64_t LARGEST_CONSTANT_VALUES = 1 << 20;

// Reads NAME=LO..HI[/STEP] into `out`. Returns "" or what to change: no '=', a NAME that is no
// name, LO or HI not an integer, LO above HI, a STEP of 0 or less, too many values.
std::string parse_tuned_constant(std::string_view text, tuned_constant& out);

// LO, LO + STEP, ... while at most HI.
std::int64_t constant_value_count(const tuned_constant& c);

// Variants in the whole grid; UINT64_MAX when there are more than that.
std::uint64_t grid_size(std::span<const tuned_constant> constants);

// Variant `index` of the grid (index < grid_size): the last constant varies fastest.
variant_values grid_variant(std::span<const tuned_constant> constants, std::uint64_t index);

// Whether `values` lie on the grid: each within its range and a whole number of steps from LO.
bool on_grid(std::span<const tuned_constant> constants, const variant_values& values);

}  // namespace redtrace
