// One statement of Redcode (a line after EQU and FOR substitution) read into a value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/names.h"

namespace redtrace {

enum class keyword_kind { none, opcode, org, end, pin, equ, for_, rof };

// What `word` names: an opcode, a pseudo-op, or neither; case does not matter.
keyword_kind keyword_of(std::string_view word);

// An operand as written: its mode and the text of its expression.
struct operand_text {
    unsigned mode = MODE_DIRECT;
    std::string expression;
};

enum class statement_kind {
    none,            // labels alone, or nothing
    instruction,     // an opcode with its modifier and operands
    unknown_opcode,  // labels, then a value: `word` stood where the opcode goes
    org,             // `expression` sets the start
    end,             // ends the source; `expression`, when not empty, sets the start
    pin,             // `expression` is the P-space identity
    for_,            // `count` is the text after FOR, read once the labels before it are known
    error,           // `error` only: the labels are dropped
};

struct statement {
    statement_kind kind = statement_kind::none;
    std::vector<std::string> labels;  // in order; for FOR, the last one names the counter
    unsigned opcode = 0;
    int modifier = -1;  // -1: the default for the opcode and modes
    operand_text a;
    operand_text b;
    std::string expression;  // ORG, END, PIN: checked for syntax, trimmed
    std::string count;       // FOR
    std::string word;        // unknown_opcode
    std::string error;       // what is wrong, reported after the labels are taken; for
                             // ORG, END and PIN `expression` is then empty, and an
                             // instruction assembles nothing but holds its index
};

// Reads `text` as one statement.
statement parse_statement(std::string_view text);

}  // namespace redtrace
