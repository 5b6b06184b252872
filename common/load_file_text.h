// An instruction as a line of a load file ("MOV.I $0, $-1"): the one text the assembler's load files, the listing and
// the run's record share.
#pragma once

#include <cstdint>
#include <string>

#include "common/instruction.h"

namespace redtrace {

// The operand as a signed offset: a value above core_size / 2 (rounded down) counts back from
// core_size. core_size must be positive.
std::int32_t signed_offset(std::uint16_t value, std::uint32_t core_size);

// Appends the load-file text of `cell` to `out`: "MOV.I $0, $-1", upper-case opcode and modifier,
// each value a signed_offset. Every word has a text: an opcode above STP shows as "???" and a
// modifier above I as "?", so no field indexes past the name tables.
void append_load_file_instruction(std::string& out, instruction cell, std::uint32_t core_size);

}  // namespace redtrace
