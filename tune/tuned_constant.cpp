// A tuned constant read from its NAME=LO..HI[/STEP] and the grid the constants span.
#include "tune/tuned_constant.h"

#include <charconv>

namespace redtrace {

namespace {

// Accepts a leading '-' but no '+' or blanks, and fails on a value outside 64 bits or on anything
// left after the digits.
bool read_integer(std::string_view text, std::int64_t& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    return !text.empty() && error == std::errc() && stop == end;
}

bool is_name(std::string_view name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Works on a local constant and copies it to `out` only at the end, so a failed parse leaves `out`
// as it was.
std::string parse_tuned_constant(std::string_view text, tuned_constant& out)
{
    const std::string shown = "'" + std::string(text) + "'";
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return shown + " is not NAME=LO..HI[/STEP]: give the constant's name, '=' and its range";
    }
    tuned_constant c;
    c.name = std::string(text.substr(0, equals));
    if (!is_name(c.name)) {
        return shown + ": '" + c.name + "' is not a name (letters, digits and '_', not starting with a digit)";
    }
    std::string_view range = text.substr(equals + 1);
    // The step is cut off first so that HI ends where `range` ends. "step=2..10/4" gives step 4
    // and then the range "2..10"; without a '/' the step stays 1.
    const std::size_t slash = range.find('/');
    if (slash != std::string_view::npos) {
        if (!read_integer(range.substr(slash + 1), c.step)) {
            return shown + ": the STEP after '/' is not a whole number";
        }
        range = range.substr(0, slash);
    }
    const std::size_t dots = range.find("..");
    if (dots == std::string_view::npos || !read_integer(range.substr(0, dots), c.low) ||
        !read_integer(range.substr(dots + 2), c.high)) {
        return shown + ": the range is not LO..HI with two whole numbers, as step=2..10";
    }
    if (c.low > c.high) {
        return shown + ": LO " + std::to_string(c.low) + " is above HI " + std::to_string(c.high) +
               ": give the smaller value first";
    }
    // Must come before the division below, which needs a step above 0.
    if (c.step <= 0) {
        return shown + ": STEP " + std::to_string(c.step) + " is not above 0: give a step of 1 or more";
    }
    // (high - low) / step with both in 64 bits: the difference may overflow, so count in unsigned.
    const std::uint64_t span = static_cast<std::uint64_t>(c.high) - static_cast<std::uint64_t>(c.low);
    // The quotient is one less than the number of values, hence `>=`: 0..1048575 by 1 gives
    // exactly the 1048576 allowed, and 0..1048576 is refused.
    if (span / static_cast<std::uint64_t>(c.step) >= static_cast<std::uint64_t>(LARGEST_CONSTANT_VALUES)) {
        return shown + " gives more than " + std::to_string(LARGEST_CONSTANT_VALUES) +
               " values: give a larger STEP or a smaller range";
    }
    out = c;
    return {};
}

// HI itself is counted only when a step lands on it: 2..10 by 3 has 8 / 3 + 1 = 3 values, 2, 5 and
// 8. Needs LO at most HI and a step above 0, as parse_tuned_constant ensures.
std::int64_t constant_value_count(const tuned_constant& c)
{
    const std::uint64_t span = static_cast<std::uint64_t>(c.high) - static_cast<std::uint64_t>(c.low);
    return static_cast<std::int64_t>(span / static_cast<std::uint64_t>(c.step)) + 1;
}

// With no constants the product stays 1: a single variant with no values.
std::uint64_t grid_size(std::span<const tuned_constant> constants)
{
    std::uint64_t size = 1;
    for (const tuned_constant& c : constants) {
        const auto count = static_cast<std::uint64_t>(constant_value_count(c));
        // Tested before multiplying, as the product would wrap silently. `count` is at least 1, so
        // the division is defined.
        if (size > UINT64_MAX / count) {
            return UINT64_MAX;
        }
        size *= count;
    }
    return size;
}

// Reads `index` as a number whose digits have a different base for each constant, the last being
// the lowest digit. With a over 0..1 and b over 2, 6, 10, index 4 gives b = 6 (4 % 3 = 1), then a
// = 1 (4 / 3 = 1).
variant_values grid_variant(std::span<const tuned_constant> constants, std::uint64_t index)
{
    variant_values values(constants.size());
    for (std::size_t k = constants.size(); k-- > 0;) {
        const auto count = static_cast<std::uint64_t>(constant_value_count(constants[k]));
        values[k] = constants[k].low + static_cast<std::int64_t>(index % count) * constants[k].step;
        index /= count;
    }
    return values;
}

bool on_grid(std::span<const tuned_constant> constants, const variant_values& values)
{
    if (values.size() != constants.size()) {
        return false;
    }
    for (std::size_t k = 0; k < constants.size(); ++k) {
        const tuned_constant& c = constants[k];
        // The range is tested first, so that the unsigned difference is the true distance from LO
        // even when the signed one would overflow. From -5 by 3, the value 1 is on the grid
        // (distance 6) and 2 is not (distance 7).
        if (values[k] < c.low || values[k] > c.high ||
            (static_cast<std::uint64_t>(values[k]) - static_cast<std::uint64_t>(c.low)) %
                    static_cast<std::uint64_t>(c.step) !=
                0) {
            return false;
        }
    }
    return true;
}

}  // namespace redtrace
