// Comment lines that carry a warrior's name, author and assertions.
#include "assembler/comment_directive.h"

#include "assembler/source_token.h"
#include "common/names.h"

namespace redtrace {

namespace {

bool starts_directive(std::string_view comment, std::string_view name, std::string_view* rest)
{
    if (comment.size() < name.size() || !equal_ignoring_case(comment.substr(0, name.size()), name)) {
        return false;
    }
    if (comment.size() > name.size() && is_word_char(comment[name.size()])) {
        return false;
    }
    *rest = trim_blanks(comment.substr(name.size()));
    return true;
}

// A name or author as it can stand on one comment line: control bytes become blanks, and the
// blanks around it go.
std::string one_line_text(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return std::string(trim_blanks(line));
}

}  // namespace

comment_directive read_comment_directive(std::string_view comment)
{
    // Most comments are none of these: their second letter tells.
    const char second = comment.size() > 1 ? comment[1] : '\0';
    if (second != 'n' && second != 'N' && second != 'a' && second != 'A') {
        return {};
    }
    std::string_view rest;
    if (starts_directive(comment, ";name", &rest)) {
        return {directive_kind::name, one_line_text(rest)};
    }
    if (starts_directive(comment, ";author", &rest)) {
        return {directive_kind::author, one_line_text(rest)};
    }
    if (starts_directive(comment, ";assert", &rest)) {
        return {directive_kind::assertion, std::string(rest)};
    }
    return {};
}

}  // namespace redtrace
