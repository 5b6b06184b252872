// Expressions of Redcode source: signed 64-bit integers, names, operators and parentheses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace redtrace {

constexpr int MAX_EXPRESSION_DEPTH = 200;  // nested parentheses and unary operators

// Gives the value of a name, or false when the name is not defined.
using name_lookup = std::function<bool(std::string_view name, std::int64_t* value)>;

struct expression_value {
    bool ok = false;
    std::int64_t value = 0;
    std::string error;  // when not ok: what is wrong, for a FILE:LINE: prefix
};

// Reads one expression from `line` starting at `at` and sets `at` just past it; the expression
// ends before the first token that cannot continue it (a ',', the end of the line, stray text).
// With a null `lookup` only the syntax is checked: every name is 0 and dividing by 0 is no error.
// Arithmetic wraps around in two's complement; comparisons and logic give 1 or 0.
expression_value read_expression(std::string_view line, std::size_t& at, const name_lookup& lookup);

}  // namespace redtrace
