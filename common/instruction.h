// The instruction record shared by the loader and the listing, and the fields of its word.
#pragma once

#include <cstdint>

namespace redtrace {

// One core cell or warrior line. Operand values are already reduced into 0 .. core_size - 1.
struct instruction {
    std::uint16_t word;
    std::uint16_t a_value;
    std::uint16_t b_value;
    // Makes a cell 8 bytes, so that the simulator reaches a cell with one scaled index rather
    // than a multiply by 6 on each of a turn's chained loads. Always zero.
    std::uint16_t unused = 0;
};

// Layout of an instruction word: bits 0-2 A mode, 3-5 B mode, 6-8 modifier, 9-13 opcode,
// bit 14 the start flag (set only between the statement parser and the loader), bit 15 zero.
constexpr unsigned WORD_A_MODE_SHIFT = 0;
constexpr unsigned WORD_B_MODE_SHIFT = 3;
constexpr unsigned WORD_MODIFIER_SHIFT = 6;
constexpr unsigned WORD_OPCODE_SHIFT = 9;
constexpr std::uint16_t WORD_START_FLAG = 1u << 14;

constexpr unsigned word_a_mode(std::uint16_t word)
{
    return (unsigned{word} >> WORD_A_MODE_SHIFT) & 7u;
}
constexpr unsigned word_b_mode(std::uint16_t word)
{
    return (unsigned{word} >> WORD_B_MODE_SHIFT) & 7u;
}
constexpr unsigned word_modifier(std::uint16_t word)
{
    return (unsigned{word} >> WORD_MODIFIER_SHIFT) & 7u;
}
constexpr unsigned word_opcode(std::uint16_t word)
{
    return (unsigned{word} >> WORD_OPCODE_SHIFT) & 31u;
}

constexpr std::uint16_t make_word(unsigned opcode, unsigned modifier, unsigned a_mode, unsigned b_mode)
{
    return static_cast<std::uint16_t>(a_mode << WORD_A_MODE_SHIFT | b_mode << WORD_B_MODE_SHIFT |
                                      modifier << WORD_MODIFIER_SHIFT | opcode << WORD_OPCODE_SHIFT);
}

}  // namespace redtrace
