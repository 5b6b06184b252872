// The instruction-set table: opcode, modifier and mode names, execution codes, default modifiers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace redtrace {

constexpr unsigned OPCODE_COUNT = 18;   // opcode indices 0..17
constexpr unsigned MODIFIER_COUNT = 7;  // modifier indices 0..6
constexpr unsigned MODE_COUNT = 8;      // mode indices 0..7

// Opcode indices as they stand in an instruction word.
enum opcode_index : unsigned {
    OP_DAT,
    OP_SPL,
    OP_MOV,
    OP_DJN,
    OP_ADD,
    OP_JMZ,
    OP_SUB,
    OP_SEQ,
    OP_SNE,
    OP_SLT,
    OP_JMN,
    OP_JMP,
    OP_NOP,
    OP_MUL,
    OP_MOD,
    OP_DIV,
    OP_LDP,
    OP_STP,
};

// Modifier indices as they stand in an instruction word.
enum modifier_index : unsigned { MOD_F, MOD_A, MOD_B, MOD_AB, MOD_BA, MOD_X, MOD_I };

// Mode indices as they stand in an instruction word.
enum mode_index : unsigned {
    MODE_DIRECT,
    MODE_IMMEDIATE,
    MODE_B_INDIRECT,
    MODE_B_PREDECREMENT,
    MODE_B_POSTINCREMENT,
    MODE_A_INDIRECT,
    MODE_A_PREDECREMENT,
    MODE_A_POSTINCREMENT,
};

// Upper-case opcode names by opcode index; SEQ also stands for CMP.
inline constexpr std::array<std::string_view, OPCODE_COUNT> opcode_names = {
    "DAT", "SPL", "MOV", "DJN", "ADD", "JMZ", "SUB", "SEQ", "SNE",
    "SLT", "JMN", "JMP", "NOP", "MUL", "MOD", "DIV", "LDP", "STP",
};
// The other spelling of SEQ.
inline constexpr std::string_view OPCODE_ALIAS_CMP = "CMP";

// Upper-case modifier names by modifier index.
inline constexpr std::array<std::string_view, MODIFIER_COUNT> modifier_names = {"F", "A", "B", "AB", "BA", "X", "I"};

// Mode characters in mode-index order.
inline constexpr std::string_view MODE_CHARACTERS = "$#@<>*{}";
inline constexpr std::array<char, MODE_COUNT> mode_chars = [] {
    std::array<char, MODE_COUNT> chars{};
    for (std::size_t i = 0; i < MODE_COUNT; ++i) {
        chars[i] = MODE_CHARACTERS[i];
    }
    return chars;
}();

namespace detail {

constexpr char lower_case(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The names of `upper` in lower case, each NUL-terminated in a fixed field of Width bytes.
template <std::size_t Width, std::size_t Count>
constexpr std::array<std::array<char, Width>, Count> lower_case_names(const std::array<std::string_view, Count>& upper)
{
    std::array<std::array<char, Width>, Count> lower{};
    for (std::size_t i = 0; i < Count; ++i) {
        for (std::size_t k = 0; k < upper[i].size() && k + 1 < Width; ++k) {
            lower[i][k] = lower_case(upper[i][k]);
        }
    }
    return lower;
}

}  // namespace detail

// Lower-case names as C strings, for text that shows instructions in lower case.
inline constexpr auto opcode_lower_names = detail::lower_case_names<4>(opcode_names);
inline constexpr auto modifier_lower_names = detail::lower_case_names<3>(modifier_names);

// Letters compared without regard to case (ASCII only; no locale).
constexpr bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (detail::lower_case(a[i]) != detail::lower_case(b[i])) {
            return false;
        }
    }
    return true;
}

// The opcode index named by `word` in any letter case (CMP gives SEQ), or -1.
constexpr int find_opcode(std::string_view word)
{
    if (equal_ignoring_case(word, OPCODE_ALIAS_CMP)) {
        return OP_SEQ;
    }
    for (std::size_t i = 0; i < opcode_names.size(); ++i) {
        if (equal_ignoring_case(word, opcode_names[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The modifier index named by `word` in any letter case, or -1.
constexpr int find_modifier(std::string_view word)
{
    for (std::size_t i = 0; i < modifier_names.size(); ++i) {
        if (equal_ignoring_case(word, modifier_names[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The mode index of character `c`, or -1.
constexpr int find_mode(char c)
{
    const std::size_t at = MODE_CHARACTERS.find(c);
    return at == std::string_view::npos || c == '\0' ? -1 : static_cast<int>(at);
}

// The modifier an instruction gets when its source names none: it depends on the opcode and on
// whether the A mode, or else the B mode, is immediate.
constexpr unsigned default_modifier(unsigned opcode, unsigned a_mode, unsigned b_mode)
{
    const bool a_immediate = a_mode == MODE_IMMEDIATE;
    const bool b_immediate = b_mode == MODE_IMMEDIATE;
    switch (opcode) {
    case OP_DAT:
    case OP_NOP: return MOD_F;
    case OP_MOV:
    case OP_SEQ:
    case OP_SNE: return a_immediate ? MOD_AB : b_immediate ? MOD_B : MOD_I;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD: return a_immediate ? MOD_AB : b_immediate ? MOD_B : MOD_F;
    case OP_SLT:
    case OP_LDP:
    case OP_STP: return a_immediate ? MOD_AB : MOD_B;
    default:  // JMP, JMZ, JMN, DJN, SPL
        return MOD_B;
    }
}

// An execution code names an executed instruction: opcode index * 8 + modifier index.
constexpr unsigned exec_code(unsigned opcode, unsigned modifier)
{
    return opcode * 8 + modifier;
}
constexpr unsigned EXEC_CODE_LIMIT = 151;  // codes 0..150 are valid in a trace
constexpr std::uint8_t EXEC_MOV_I = 22;
constexpr std::uint8_t EXEC_DJN_F = 24;

static_assert(exec_code(OP_MOV, MOD_I) == EXEC_MOV_I);
static_assert(exec_code(OP_DJN, MOD_F) == EXEC_DJN_F);
static_assert(MODE_CHARACTERS.size() == MODE_COUNT);

}  // namespace redtrace
