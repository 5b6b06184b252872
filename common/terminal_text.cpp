// Text from outside made fit for one line of a terminal.
#include "common/terminal_text.h"

#include "common/utf8_text.h"

namespace redtrace {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

}  // namespace

std::string printable(std::string_view text)
{
    std::string result;
    for_each_utf8_piece(text, [&](std::string_view piece, bool valid) {
        if (!valid) {
            result.append(UTF8_REPLACEMENT);
            return;
        }
        auto c = static_cast<unsigned char>(piece[0]);
        if (piece.size() > 1 || (c >= 0x20 && c != 0x7F && c != '\\')) {
            result.append(piece);
        } else if (c == '\\') {
            result.append("\\\\");
        } else if (c == '\n') {
            result.append("\\n");
        } else if (c == '\t') {
            result.append("\\t");
        } else if (c == '\r') {
            result.append("\\r");
        } else {
            result.append("\\x");
            result.push_back(HEX_DIGITS[c >> 4]);
            result.push_back(HEX_DIGITS[c & 15]);
        }
    });
    return result;
}

}  // namespace redtrace
