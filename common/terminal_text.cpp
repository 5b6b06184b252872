// Text from outside made fit for one line of a terminal.
#include "common/terminal_text.h"

#include <cstdint>

#include "common/utf8_text.h"

namespace redtrace {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void append_byte_escape(std::string& out, unsigned char c)
{
    out.append("\\x");
    out.push_back(HEX_DIGITS[c >> 4]);
    out.push_back(HEX_DIGITS[c & 15]);
}

// The code point of a well-formed sequence of 2 or 3 bytes (the only lengths escaped below).
std::uint32_t code_point(std::string_view piece)
{
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(piece[k])); };
    if (piece.size() == 2) {
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    }
    return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

// C1 controls and the bidirectional formatting characters that reorder what follows them.
bool escaped_code_point(std::uint32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether the other bytes are kept as they are (without_terminal_controls) or shown so that the
// result is valid UTF-8 and can be read back (printable).
enum class other_bytes { shown, kept };

void append_piece(std::string& out, std::string_view piece, bool valid, other_bytes others)
{
    if (!valid) {
        for (const char byte : piece) {
            const auto b = static_cast<unsigned char>(byte);
            if (others == other_bytes::kept && b >= 0xA0) {
                out.push_back(byte);
            } else {
                append_byte_escape(out, b);
            }
        }
        return;
    }
    const auto c = static_cast<unsigned char>(piece[0]);
    if (piece.size() == 1) {
        if (c >= 0x20 && c != 0x7F && (c != '\\' || others == other_bytes::kept)) {
            out.push_back(static_cast<char>(c));
        } else if (c == '\\') {
            out.append("\\\\");
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\t') {
            out.append("\\t");
        } else if (c == '\r') {
            out.append("\\r");
        } else {
            append_byte_escape(out, c);
        }
        return;
    }
    if (piece.size() <= 3) {
        const std::uint32_t point = code_point(piece);
        if (escaped_code_point(point)) {
            out.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) {
                out.push_back(HEX_DIGITS[(point >> shift) & 15]);
            }
            return;
        }
    }
    out.append(piece);
}

}  // namespace

std::string printable(std::string_view text)
{
    std::string result;
    for_each_utf8_piece(
        text, [&](std::string_view piece, bool valid) { append_piece(result, piece, valid, other_bytes::shown); });
    return result;
}

std::string without_terminal_controls(std::string_view text)
{
    std::string result;
    for_each_utf8_piece(
        text, [&](std::string_view piece, bool valid) { append_piece(result, piece, valid, other_bytes::kept); });
    return result;
}

std::string printable_lines(std::string_view text)
{
    std::string result;
    while (true) {
        const std::size_t end = text.find('\n');
        result += printable(text.substr(0, end));
        if (end == std::string_view::npos) {
            return result;
        }
        result += '\n';
        text.remove_prefix(end + 1);
    }
}

}  // namespace redtrace
