// The names in a line of source as EQU and FOR substitution see them: one scanner for both.
#pragma once

#include <cstddef>
#include <string_view>

namespace redtrace {

struct source_word {
    std::size_t begin;     // offset of the name in the text; the text's size when none is left
    std::size_t end;       // just past the name
    bool after_dot;        // '.' stands before it, blanks between: a modifier, which stays as written
    bool after_ampersand;  // a lone '&' stands right before it (not the end of "&&"): FOR pastes there
};

// The next name at or after `from`, where `from` is 0 or the end of the name found before. A name
// is a run of word characters that starts a word: the "abc" of "1abc" is none.
source_word next_source_word(std::string_view text, std::size_t from);

}  // namespace redtrace
