// Instruction listing: instructions back to text, and a numbered listing of a stretch of core.
#pragma once

#include <cstdint>
#include <string>

#include "common/instruction.h"
#include "common/load_file_text.h"  // the load-file text of an instruction, listed beside the core

namespace redtrace {

constexpr unsigned INSTRUCTION_TEXT_SIZE = 35;  // longest format_instruction text (34) plus NUL

// Writes the text of `cell` into `buffer` (at least INSTRUCTION_TEXT_SIZE bytes), NUL-terminated:
// "op.mm AVVVVV , BVVVVV" with lower-case opcode, modifier, modes and each operand shown as a
// signed offset (a value above core_size / 2 is shown less core_size). Every word, whatever its
// bits, has a text; the start flag does not change it. core_size must be positive.
void format_instruction(char* buffer, instruction cell, std::uint32_t core_size);

// Prints one line "%4d    <text>" per address a in [from, to) on standard output, showing the
// cell at a modulo core_size, so a range may start below 0 and wrap past the end. Prints nothing
// when from >= to. `core` holds core_size (positive) cells. Write errors are left in stdout's
// error flag for the caller to check.
void list_core(const instruction* core, std::int32_t from, std::int32_t to, std::int32_t core_size);

}  // namespace redtrace
