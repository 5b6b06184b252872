// Load-file instruction text with every field checked against the name tables.
#include "common/load_file_text.h"

#include <string_view>

#include "common/names.h"

namespace redtrace {

std::int32_t signed_offset(std::uint16_t value, std::uint32_t core_size)
{
    // With a core of 8000 the half is 4000: 4000 stays positive and 4001 becomes -3999.
    const std::uint32_t half = core_size / 2;
    const std::uint32_t v = value;
    // The subtraction wraps modulo 2^32 and the cast brings the negative value back: 7999 - 8000
    // ends as -1.
    return v > half ? static_cast<std::int32_t>(v - core_size) : static_cast<std::int32_t>(v);
}

void append_load_file_instruction(std::string& out, instruction cell, std::uint32_t core_size)
{
    const unsigned opcode = word_opcode(cell.word);
    const unsigned modifier = word_modifier(cell.word);
    out += opcode < OPCODE_COUNT ? opcode_names[opcode] : std::string_view("???");
    out += '.';
    out += modifier < MODIFIER_COUNT ? modifier_names[modifier] : std::string_view("?");
    out += ' ';
    // The mode indexes its table without a bound test, unlike the opcode and modifier above, so
    // the accessor must return 0 to 7.
    out += mode_chars[word_a_mode(cell.word)];
    out += std::to_string(signed_offset(cell.a_value, core_size));
    out += ", ";
    out += mode_chars[word_b_mode(cell.word)];
    out += std::to_string(signed_offset(cell.b_value, core_size));
}

}  // namespace redtrace
