// CSV fields and lines after RFC 4180, always valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace redtrace {

constexpr std::string_view CSV_LINE_END = "\r\n";

// Appends `text` (any bytes) as one field: made valid UTF-8 first (each maximal subpart of an
// ill-formed sequence becomes U+FFFD), then quoted with its quotes doubled when it holds a
// comma, a quote, CR or LF, and written as it is otherwise.
void csv_put_field(std::string& out, std::string_view text);

// Appends the decimal digits of `value` as one field.
void csv_put_unsigned(std::string& out, std::uint64_t value);

}  // namespace redtrace
