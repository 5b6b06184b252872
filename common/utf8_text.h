// UTF-8 in text from outside (file names are any bytes): sequences, repair, counting, shortening.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace redtrace {

constexpr std::string_view UTF8_REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// The first piece of a non-empty `text`: a well-formed UTF-8 sequence (valid, 1 to 4 bytes), or
// the maximal subpart of an ill-formed one (not valid, 1 to 3 bytes): the longest prefix that
// starts some well-formed sequence, or the one byte that starts none. Each such subpart stands
// for one U+FFFD, as Unicode recommends and as Python's "replace" decoding does. Overlong forms,
// surrogates and values past U+10FFFF start no well-formed sequence.
struct utf8_piece {
    std::size_t length = 0;
    bool valid = false;
};
utf8_piece first_utf8_piece(std::string_view text);

// Calls emit(piece_bytes, valid) for each piece of `text` in order.
template <typename Emit>
void for_each_utf8_piece(std::string_view text, Emit&& emit)
{
    while (!text.empty()) {
        utf8_piece piece = first_utf8_piece(text);
        emit(text.substr(0, piece.length), piece.valid);
        text.remove_prefix(piece.length);
    }
}

// Length of the well-formed sequence that starts `text` (1 to 4), or 0 when none does.
std::size_t utf8_sequence_length(std::string_view text);

// `text` as valid UTF-8: each maximal subpart of an ill-formed sequence becomes U+FFFD.
std::string valid_utf8(std::string_view text);

// Code points in the valid UTF-8 `text`.
std::size_t character_count(std::string_view text);

// At most `max_characters` code points of the valid UTF-8 `text`. A longer text keeps its end
// (where a path holds its file name), cut at a character boundary, after `ellipsis` (counted in
// the limit as one character each of its own).
std::string shorten_text_keep_end(std::string_view text, std::size_t max_characters, std::string_view ellipsis);

}  // namespace redtrace
