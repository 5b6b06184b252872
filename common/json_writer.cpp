// JSON values as text: strings that are always valid UTF-8, and exact 64-bit integers.
#include "common/json_writer.h"

#include <charconv>

#include "common/utf8_text.h"

namespace redtrace {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// to_chars ignores the locale and writes no terminator, so the length comes from the end pointer
// it returns. Its error code needs no check because the buffer holds the longest value.
template <typename Integer>
void put_decimal(std::string& out, Integer value)
{
    char digits[24];  // the 20 digits of the largest u64, or a sign and 19 digits
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace

void json_put_string(std::string& out, std::string_view text)
{
    out.push_back('"');
    for_each_utf8_piece(text, [&](std::string_view piece, bool valid) {
        if (!valid) {
            out.append("\\ufffd");
            return;
        }
        // Unsigned, because a plain char may be negative for bytes from 0x80 up, which would fail
        // the 0x20 test below. The first byte decides for the whole piece, so a longer piece must
        // hold nothing that needs an escape.
        auto c = static_cast<unsigned char>(piece[0]);
        if (piece.size() > 1 || (c >= 0x20 && c != '"' && c != '\\')) {
            out.append(piece);
        } else if (c == '"') {
            out.append("\\\"");
        } else if (c == '\\') {
            out.append("\\\\");
        } else if (c == '\n') {
            out.append("\\n");
        } else {
            const char escape[] = {'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 15]};
            out.append(escape, sizeof escape);
        }
    });
    out.push_back('"');
}

void json_put_unsigned(std::string& out, std::uint64_t value)
{
    put_decimal(out, value);
}

void json_put_signed(std::string& out, std::int64_t value)
{
    put_decimal(out, value);
}

void json_put_bool(std::string& out, bool value)
{
    out.append(value ? "true" : "false");
}

}  // namespace redtrace
