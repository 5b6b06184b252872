// Name tables of the instruction set.
#include "common/names.h"

namespace redtrace {

const std::array<std::string_view, OPCODE_COUNT> opcode_names = {
    "DAT", "SPL", "MOV", "DJN", "ADD", "JMZ", "SUB", "SEQ", "SNE",
    "SLT", "JMN", "JMP", "NOP", "MUL", "MOD", "DIV", "LDP", "STP",
};

const std::array<std::string_view, MODIFIER_COUNT> modifier_names = {"F", "A", "B", "AB", "BA", "X", "I"};

const std::array<char, MODE_COUNT> mode_chars = {'$', '#', '@', '<', '>', '*', '{', '}'};

static_assert(exec_code(2, 6) == EXEC_MOV_I);
static_assert(exec_code(3, 0) == EXEC_DJN_F);

}  // namespace redtrace
