// JSON values as text: strings that are always valid UTF-8, and exact 64-bit integers.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace redtrace {

// Appends `text` (any bytes) as a JSON string with its quotes. The result is valid UTF-8 that
// every JSON parser accepts: each maximal subpart of an ill-formed UTF-8 sequence becomes
// \ufffd; " and \ are escaped, a line feed is \n and the other control characters below U+0020
// are \u00XX; everything else is copied.
void json_put_string(std::string& out, std::string_view text);

// Appends the decimal digits of `value`, exact over the whole 64-bit range (never through a
// double).
void json_put_unsigned(std::string& out, std::uint64_t value);
void json_put_signed(std::string& out, std::int64_t value);

// Appends any integer (not bool) exactly.
template <std::integral T>
requires(!std::same_as<T, bool>) void json_put_integer(std::string& out, T value)
{
    if constexpr (std::is_signed_v<T>) {
        json_put_signed(out, value);
    } else {
        json_put_unsigned(out, value);
    }
}

// Appends true or false.
void json_put_bool(std::string& out, bool value);

}  // namespace redtrace
