// Instruction listing: instructions back to text, and a numbered listing of a stretch of core.
#pragma once

#include <cstdint>
#include <string>

#include "common/instruction.h"

namespace redtrace {

constexpr unsigned INSTRUCTION_TEXT_SIZE = 35;  // longest format_instruction text (34) plus NUL

// Writes the text of `cell` into `buffer` (at least INSTRUCTION_TEXT_SIZE bytes), NUL-terminated:
// "op.mm AVVVVV , BVVVVV" with lower-case opcode, modifier, modes and each operand shown as a
// signed offset (a value above core_size / 2 is shown less core_size). Every word, whatever its
// bits, has a text; the start flag does not change it. core_size must be positive.
void format_instruction(char* buffer, instruction cell, std::uint32_t core_size);

// Appends the load-file text of `cell` to `out`: "MOV.I $0, $-1", upper-case opcode and modifier,
// each value a signed offset as format_instruction shows it; the line format_load_file writes
// for an instruction. An opcode above STP shows as "???" and a modifier above I as "?".
void append_load_file_instruction(std::string& out, instruction cell, std::uint32_t core_size);

// Prints one line "%4d    <text>" per address a in [from, to) on standard output, showing the
// cell at a modulo core_size, so a range may start below 0 and wrap past the end. Prints nothing
// when from >= to. `core` holds core_size (positive) cells. Write errors are left in stdout's
// error flag for the caller to check.
void list_core(const instruction* core, std::int32_t from, std::int32_t to, std::int32_t core_size);

}  // namespace redtrace
