// The one scanner of names that EQU and FOR substitution share.
#include "assembler/source_words.h"

#include "assembler/source_token.h"

namespace redtrace {

source_word next_source_word(std::string_view text, std::size_t from)
{
    char previous = '\0';                      // the last byte before `i` that is neither a blank nor a tab
    std::size_t lone_ampersand = text.size();  // where a '&' that is not half of "&&" stands
    for (std::size_t i = from; i < text.size();) {
        const char c = text[i];
        if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            previous = '&';
            i += 2;
            continue;
        }
        if (is_word_start(c) && (i == 0 || !is_word_char(text[i - 1]))) {
            std::size_t end = i + 1;
            while (end < text.size() && is_word_char(text[end])) {
                ++end;
            }
            return {i, end, previous == '.', lone_ampersand + 1 == i};
        }
        if (c == '&') {
            lone_ampersand = i;
        }
        if (c != ' ' && c != '\t') {
            previous = c;
        }
        ++i;
    }
    return {text.size(), text.size(), false, false};
}

}  // namespace redtrace
