// What a comment line tells the assembler: ;name, ;author or ;assert.
#pragma once

#include <string>
#include <string_view>

namespace redtrace {

enum class directive_kind { none, name, author, assertion };

struct comment_directive {
    directive_kind kind = directive_kind::none;
    // name, author: on one line, control bytes as blanks, trimmed; assertion: the expression as
    // written, trimmed
    std::string text;
};

// Reads `comment`, a trimmed line that starts with ';'. The directive name is followed by a blank
// or the end, case not mattering: ";name" is a directive, ";names" is not.
comment_directive read_comment_directive(std::string_view comment);

}  // namespace redtrace
