// How outside text is made safe for each output.
#include "stats/text_encoding.h"

#include <cstdint>

namespace redtrace {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Continuation bytes have the top bits 10, so they run from 0x80 to 0xBF: 0xA9 & 0xC0 is 0x80 and
// passes, while the lead byte 0xC3 gives 0xC0 and does not.
bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Calls emit(piece, valid) for each valid sequence (valid) and each lone invalid byte.
template <typename Emit>
void for_each_sequence(std::string_view text, Emit emit)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = utf8_sequence_length(text.substr(i));
        if (length == 0) {
            // Only one byte is given up, so a valid sequence right behind it is still found: 0xE2
            // followed by "A" yields one invalid piece and then a valid "A".
            emit(text.substr(i, 1), false);
            i += 1;
        } else {
            emit(text.substr(i, length), true);
            i += length;
        }
    }
}

const char HEX_DIGITS[] = "0123456789abcdef";

}  // namespace

std::size_t utf8_sequence_length(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and pass
    // for ASCII in the test below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length;
    std::uint32_t code;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII. Leaving them out here is why the
    // overlong check further down has no case for length 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // This has to come before the loop, which reads byte(i) up to length - 1 without looking at
    // the size.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!continuation(byte(i))) {
            return 0;
        }
        // Each continuation byte adds its low six bits: 0xC3 0xA9 starts with code 3, and 3 << 6 |
        // 0x29 gives 0xE9.
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

std::string valid_utf8(std::string_view text)
{
    std::string result;
    // A first guess only: each invalid byte grows to the three bytes of REPLACEMENT.
    result.reserve(text.size());
    for_each_sequence(text, [&](std::string_view piece, bool valid) {
        result.append(valid ? piece : REPLACEMENT);
    });
    return result;
}

std::string printable(std::string_view text)
{
    std::string result;
    for_each_sequence(text, [&](std::string_view piece, bool valid) {
        if (!valid) {
            result.append(REPLACEMENT);
            return;
        }
        // for_each_sequence hands out pieces of at least one byte, so piece[0] exists even when
        // `text` is empty, because then nothing is emitted.
        auto c = static_cast<unsigned char>(piece[0]);
        if (piece.size() > 1 || (c >= 0x20 && c != 0x7F && c != '\\')) {
            result.append(piece);
        } else if (c == '\\') {
            // Doubling keeps a name that really holds a backslash and an "n" apart from one that
            // holds a newline.
            result.append("\\\\");
        } else if (c == '\n') {
            result.append("\\n");
        } else if (c == '\t') {
            result.append("\\t");
        } else if (c == '\r') {
            result.append("\\r");
        } else {
            result.append("\\x");
            // The high half of the byte comes first, so 0x1B becomes \x1b. 0x7F also ends up here.
            result.push_back(HEX_DIGITS[c >> 4]);
            result.push_back(HEX_DIGITS[c & 15]);
        }
    });
    return result;
}

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text) {
        // The comparison adds 0 or 1. Counting the bytes that are not continuations counts
        // sequences, so 0xC3 0xA9 adds one.
        count += !continuation(static_cast<unsigned char>(c));
    }
    return count;
}

std::string shorten_text_keep_end(std::string_view text, std::size_t max_characters, std::string_view ellipsis)
{
    std::size_t characters = character_count(text);
    if (characters <= max_characters) {
        return std::string(text);
    }
    std::size_t ellipsis_characters = character_count(ellipsis);
    // The subtraction is unsigned and would wrap when the ellipsis is longer than the limit, so
    // nothing of the text is kept then. For "abcdef" with limit 5 and "...", keep is 2 and skip is
    // 4, which gives "...ef".
    std::size_t keep = max_characters > ellipsis_characters ? max_characters - ellipsis_characters : 0;
    std::size_t skip = characters - keep;
    std::size_t start = 0;
    for (std::size_t seen = 0; start < text.size(); ++start) {
        // Stopping only at a byte that begins a character keeps the cut out of the middle of a
        // sequence. If every character is skipped, start reaches text.size() and substr returns an
        // empty string.
        if (!continuation(static_cast<unsigned char>(text[start]))) {
            if (seen == skip) {
                break;
            }
            ++seen;
        }
    }
    return std::string(ellipsis) + std::string(text.substr(start));
}

void put_html_escaped(text_out& out, std::string_view text)
{
    for_each_sequence(text, [&](std::string_view piece, bool valid) {
        if (!valid) {
            text_put(out, REPLACEMENT);
            return;
        }
        // The first byte of a longer sequence is at least 0xC2 and matches no case, so the whole
        // piece goes through the default branch.
        switch (piece[0]) {
        case '&': text_put(out, "&amp;"); break;
        case '<': text_put(out, "&lt;"); break;
        case '>': text_put(out, "&gt;"); break;
        case '"': text_put(out, "&quot;"); break;
        case '\'': text_put(out, "&#39;"); break;
        default: text_put(out, piece);
        }
    });
}

void put_json_escaped(text_out& out, std::string_view text)
{
    for_each_sequence(text, [&](std::string_view piece, bool valid) {
        if (!valid) {
            text_put(out, "\\ufffd");
            return;
        }
        auto c = static_cast<unsigned char>(piece[0]);
        if (piece.size() > 1 || (c >= 0x20 && c != '"' && c != '\\')) {
            text_put(out, piece);
        } else if (c == '"') {
            text_put(out, "\\\"");
        } else if (c == '\\') {
            text_put(out, "\\\\");
        } else if (c == '\n') {
            text_put(out, "\\n");
        } else {
            char escape[] = {'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 15]};
            text_put(out, std::string_view(escape, sizeof escape));
        }
    });
}

void put_csv_field(text_out& out, std::string_view text)
{
    std::string field = valid_utf8(text);
    // A bytewise search is enough: the four characters are ASCII, and no byte of a longer UTF-8
    // sequence is below 0x80.
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        text_put(out, field);
        return;
    }
    text_put(out, '"');
    // Each quote is written twice, so a"b comes out as "a""b".
    for (char c : field) {
        if (c == '"') {
            text_put(out, '"');
        }
        text_put(out, c);
    }
    text_put(out, '"');
}

}  // namespace redtrace
