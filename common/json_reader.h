// JSON text read into a tree of values, with bounded nesting and exact integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace redtrace {

// Arrays and objects nested deeper than this are refused, so no input can exhaust the stack.
inline constexpr std::size_t JSON_MAX_DEPTH = 64;

enum class json_kind : std::uint8_t { null, boolean, number, string, array, object };

struct json_value {
    json_kind kind = json_kind::null;
    bool boolean = false;
    std::string text;                // a string's value (UTF-8, escapes resolved) or a number as written
    std::vector<json_value> items;   // an array's, in order; an object's member values
    std::vector<std::string> names;  // an object's member names, unique, beside their values in `items`
};

// Parses one JSON value (RFC 8259) with optional white space around it into `out`. Refuses
// text that is not UTF-8, control characters in strings, a repeated member name in an object
// and nesting deeper than JSON_MAX_DEPTH. A \u escape of a lone surrogate reads as U+FFFD.
// Fails with error_code::json_syntax, the message "line L column C: what" (C counts bytes from
// 1); `out` is left unspecified on failure.
status json_parse(std::string_view text, json_value& out);

// Whether a member is kept: `holder` is the name of the member whose value holds the object ("" for
// the top value; the items of an array share their array's name), `name` the member's.
using json_member_filter = std::function<bool(std::string_view holder, std::string_view name)>;

// json_parse keeping only the members `keep` accepts: the others are read and checked as JSON
// (but their own members' names not for repeats) and nothing of them is kept, so what the tree
// costs is bounded by the members a reader knows.
status json_parse(std::string_view text, json_value& out, const json_member_filter& keep);

// The member `name` of an object, or null when `value` is not an object or has none.
const json_value* json_member(const json_value& value, std::string_view name);

// The number as an exact integer: true when `value` is a number written as an integer (no
// fraction, no exponent) that fits.
bool json_unsigned(const json_value& value, std::uint64_t& out);
bool json_signed(const json_value& value, std::int64_t& out);

}  // namespace redtrace
