// CSV fields and lines after RFC 4180, always valid UTF-8.
#include "common/csv_writer.h"

#include <charconv>

#include "common/utf8_text.h"

namespace redtrace {

// Appends CSV fields one at a time to the caller's string; the commas between fields and the line
// ends are left to the caller.
void csv_put_field(std::string& out, std::string_view text)
{
    std::string field = valid_utf8(text);
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

void csv_put_unsigned(std::string& out, std::uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars cannot run out of
    // room.
    char digits[20];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace redtrace
