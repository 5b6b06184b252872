// UTF-8 in text from outside: sequences, repair, counting, shortening.
#include "common/utf8_text.h"

namespace redtrace {

namespace {

// Splits and measures UTF-8 by the bit patterns of its bytes. first_utf8_piece holds the strict
// rules, and utf8_sequence_length and valid_utf8 rely on it, so they agree on what is well formed.
// character_count and shorten_text_keep_end only tell continuation bytes from the others, which is
// right just for valid text; bytes from outside need valid_utf8 first.
bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

}  // namespace

utf8_piece first_utf8_piece(std::string_view text)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads text[0] unchecked, so callers must rule out empty text first.
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, true};
    }
    // The well-formed sequences: the lead byte fixes the length and the range of the second
    // byte (which rules out overlong forms, surrogates and values past U+10FFFF); every later
    // byte is 80..BF.
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        second_low = lead == 0xE0 ? 0xA0 : 0x80;
        second_high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        second_low = lead == 0xF0 ? 0x90 : 0x80;
        second_high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // 80..C1 and F5..FF start no sequence, so the byte is a piece by itself.
        return {1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            // The text ends inside a sequence: a final E2 82 is one invalid piece of length 2.
            return {i, false};
        }
        unsigned char c = byte(i);
        bool in_range = i == 1 ? c >= second_low && c <= second_high : continuation(c);
        if (!in_range) {
            // The offending byte is left out, as it may start a piece of its own: E2 41 gives an
            // invalid E2, then a valid "A". i is at least 1, so a loop over the pieces always
            // advances.
            return {i, false};
        }
    }
    return {length, true};
}

std::size_t utf8_sequence_length(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    utf8_piece piece = first_utf8_piece(text);
    return piece.valid ? piece.length : 0;
}

std::string valid_utf8(std::string_view text)
{
    std::string result;
    // Only a first guess: one bad byte grows to the three bytes of the replacement.
    result.reserve(text.size());
    for_each_utf8_piece(text,
                        [&](std::string_view piece, bool valid) { result.append(valid ? piece : UTF8_REPLACEMENT); });
    return result;
}

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text) {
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
    // The comparison keeps the unsigned subtraction from wrapping when the ellipsis fills the
    // limit.
    std::size_t keep = max_characters > ellipsis_characters ? max_characters - ellipsis_characters : 0;
    std::size_t skip = characters - keep;
    std::size_t start = 0;
    for (std::size_t seen = 0; start < text.size(); ++start) {
        if (!continuation(static_cast<unsigned char>(text[start]))) {
            // Stops on the first byte of the first kept character. For "abcdef", a limit of 4 and
            // a one-character ellipsis, keep and skip are 3 and start lands on "d". With keep 0
            // the loop runs to the end and nothing of the text is left.
            if (seen == skip) {
                break;
            }
            ++seen;
        }
    }
    return std::string(ellipsis) + std::string(text.substr(start));
}

}  // namespace redtrace
