// Source text into numbered lines, cut to the ;redcode section.
#include "assembler/source_lines.h"

#include <algorithm>

#include "common/names.h"

namespace redtrace {

namespace {

// Splits the source at newlines, numbers the lines from 1, then cuts the list to one section. The
// section opens with the first line whose first eight characters are ;redcode in any case, so
// ";redcode-94" counts too, and stops before the second such line. Cutting after numbering keeps
// the numbers those of the whole file.
bool is_redcode_line(std::string_view text)
{
    return text.size() >= 8 && text[0] == ';' && (text[1] == 'r' || text[1] == 'R') &&
           equal_ignoring_case(text.substr(0, 8), ";redcode");
}

}  // namespace

std::vector<source_line> split_lines(std::string_view source)
{
    std::vector<source_line> lines;
    int number = 0;
    for (std::size_t at = 0; at < source.size();) {
        std::size_t end = source.find('\n', at);
        if (end == std::string_view::npos) {
            end = source.size();
        }
        std::string_view text = source.substr(at, end - at);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        lines.push_back({text, ++number});
        // At the end of the source this becomes size + 1 and ends the loop, so "a\n" gives one
        // line, not a second empty one.
        at = end + 1;
    }
    const auto first =
        std::find_if(lines.begin(), lines.end(), [](const source_line& l) { return is_redcode_line(l.text); });
    if (first == lines.end()) {
        return lines;
    }
    const auto next =
        std::find_if(first + 1, lines.end(), [](const source_line& l) { return is_redcode_line(l.text); });
    return std::vector<source_line>(first, next);
}

}  // namespace redtrace
