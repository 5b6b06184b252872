// Statement parser: one load-file line into an instruction or a directive.
#pragma once

#include <cstdint>

#include "common/instruction.h"
#include "common/redcode_parameters.h"
#include "common/status.h"

namespace redtrace {

// Results of parse_statement and what each leaves in the slot.
constexpr int STMT_INSTRUCTION = 1;  // word, a_value and b_value written
constexpr int STMT_NONE = 0;         // empty line, comment, PROGRAM line or ORG START; slot untouched
constexpr int STMT_END = -1;         // END: the warrior ends here; slot untouched
constexpr int STMT_ORG = -2;         // the number's low 16 bits in a_value only
constexpr int STMT_PIN = -3;         // the number's low 16 bits in a_value only

// Largest core_size an operand is reduced by.
constexpr std::int32_t MAX_CORE_SIZE = static_cast<std::int32_t>(LARGEST_CORE_SIZE);

// Parses the NUL-terminated `line` (its newline is whitespace) into *slot. The accepted
// instruction form is: [START] opcode . modifier mode number , mode number — anything after
// a complete statement is ignored. core_size (1 .. MAX_CORE_SIZE) reduces the operands into
// 0 .. core_size - 1. An instruction read after START has WORD_START_FLAG set in its word.
// On success stores the result (one of the STMT_ values) in *result. A syntax error returns
// error_code::load_syntax with the message "token '<token>' not <expected>"; *result
// is then untouched, and the slot may hold operands stored before the error.
status parse_statement_result(const char* line, instruction* slot, std::int32_t core_size, int* result);

// The same, returning the result; a syntax error prints its message and a newline on standard
// error and ends the process with exit status 1 through fatal_error.
int parse_statement(const char* line, instruction* slot, std::int32_t core_size);

}  // namespace redtrace
