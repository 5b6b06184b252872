// How outside text (file names are any bytes) is made safe for each output: UTF-8 and escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "stats/text_out.h"

namespace redtrace {

// Length of the valid UTF-8 sequence that starts `text` (1 to 4), or 0 when its first byte
// does not start one (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t utf8_sequence_length(std::string_view text);

// `text` as valid UTF-8: every byte that starts no valid sequence becomes U+FFFD.
std::string valid_utf8(std::string_view text);

// For one line of a terminal: valid UTF-8, control characters as \n, \t, \r, \\ and \xHH (so a
// hostile name can neither break the line nor send escape sequences).
std::string printable(std::string_view text);

// At most `max_characters` code points of the valid UTF-8 `text`. A longer text keeps its end
// (where a path holds its file name), cut at a character boundary, after `ellipsis` (counted in
// the limit as one character each of its own).
std::string shorten_text_keep_end(std::string_view text, std::size_t max_characters, std::string_view ellipsis);

// Code points in the valid UTF-8 `text`.
std::size_t character_count(std::string_view text);

// For HTML text and attribute values: valid UTF-8 with & < > " ' as character references.
void put_html_escaped(text_out& out, std::string_view text);

// The body of a JSON string (no quotes): valid UTF-8 with " \ and control characters escaped.
void put_json_escaped(text_out& out, std::string_view text);

// One CSV field after RFC 4180: quoted (quotes doubled) when it holds a comma, a quote, CR or
// LF; written as it is otherwise. Made valid UTF-8 first.
void put_csv_field(text_out& out, std::string_view text);

}  // namespace redtrace
