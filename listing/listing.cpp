// Instruction listing: lower-case names, two-column modifiers and signed operand offsets.
#include "listing/listing.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/names.h"

namespace redtrace {

namespace {

constexpr const char* UNKNOWN_OPCODE = "???";
constexpr const char* UNKNOWN_MODIFIER = "?";

// Modifier texts padded to two columns, by modifier index.
constexpr std::array<std::array<char, 3>, MODIFIER_COUNT> LISTING_MODIFIERS = [] {
    std::array<std::array<char, 3>, MODIFIER_COUNT> padded{};
    for (std::size_t i = 0; i < MODIFIER_COUNT; ++i) {
        padded[i] = modifier_lower_names[i];
        if (padded[i][1] == '\0') {
            padded[i][1] = ' ';
        }
    }
    return padded;
}();

// The 5-bit opcode field's values 18..31 show as "???", the modifier field's 7 as "?".
const char* opcode_text(unsigned opcode)
{
    return opcode < OPCODE_COUNT ? opcode_lower_names[opcode].data() : UNKNOWN_OPCODE;
}
const char* modifier_text(unsigned modifier)
{
    return modifier < MODIFIER_COUNT ? LISTING_MODIFIERS[modifier].data() : UNKNOWN_MODIFIER;
}

}  // namespace

void format_instruction(char* buffer, instruction cell, std::uint32_t core_size)
{
    const unsigned opcode = word_opcode(cell.word);
    std::snprintf(buffer, INSTRUCTION_TEXT_SIZE, "%s.%s %c%5d , %c%5d", opcode_text(opcode),
                  modifier_text(word_modifier(cell.word)), mode_chars[word_a_mode(cell.word)],
                  static_cast<int>(signed_offset(cell.a_value, core_size)), mode_chars[word_b_mode(cell.word)],
                  static_cast<int>(signed_offset(cell.b_value, core_size)));
}

void list_core(const instruction* core, std::int32_t from, std::int32_t to, std::int32_t core_size)
{
    char text[INSTRUCTION_TEXT_SIZE];
    // 64-bit so that `to` at the top of the 32-bit range ends the loop.
    for (std::int64_t address = from; address < to; ++address) {
        std::int64_t cell = address % core_size;
        if (cell < 0) {
            cell += core_size;
        }
        format_instruction(text, core[cell], static_cast<std::uint32_t>(core_size));
        std::printf("%4d    %s\n", static_cast<int>(address), text);
    }
}

}  // namespace redtrace
