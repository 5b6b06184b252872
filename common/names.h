// Name tables of the instruction set: opcodes, modifiers, addressing modes, execution codes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace redtrace {

constexpr unsigned OPCODE_COUNT = 18;   // opcode indices 0..17
constexpr unsigned MODIFIER_COUNT = 7;  // modifier indices 0..6
constexpr unsigned MODE_COUNT = 8;      // mode indices 0..7

// Upper-case opcode names by opcode index; SEQ also stands for CMP.
extern const std::array<std::string_view, OPCODE_COUNT> opcode_names;
// Modifier names by modifier index: F, A, B, AB, BA, X, I.
extern const std::array<std::string_view, MODIFIER_COUNT> modifier_names;
// Mode characters by mode index: $ # @ < > * { }.
extern const std::array<char, MODE_COUNT> mode_chars;

// An execution code names an executed instruction: opcode index * 8 + modifier index.
constexpr unsigned exec_code(unsigned opcode, unsigned modifier) { return opcode * 8 + modifier; }
constexpr unsigned EXEC_CODE_LIMIT = 151;  // codes 0..150 are valid in a trace
constexpr std::uint8_t EXEC_MOV_I = 22;
constexpr std::uint8_t EXEC_DJN_F = 24;

}  // namespace redtrace
