// The dispatch table of execute_instruction: every opcode, modifier and pair of modes compiled apart.
#include <array>
#include <utility>

#include "battle/execute.h"
#include "battle/execute_steps.h"
#include "common/names.h"

namespace redtrace {

namespace {

// Not reachable from checked warriors: the process dies and the word's code is reported.
std::uint8_t invalid_step(battle_core& core, battle_side&, std::uint32_t pc)
{
    return static_cast<std::uint8_t>(core.cells[pc].word >> WORD_MODIFIER_SHIFT);
}

// Modifiers that act alike share one compiled step (the step reports the word's own code):
// the modifier is ignored by DAT, SPL, JMP and NOP; .I acts as .F in arithmetic, DIV, MOD and
// SLT; JMZ, JMN and DJN test the A field under .A and .BA, the B field under .B and .AB, both
// under .F, .X and .I; LDP and STP act under .F, .X and .I as under .B.
constexpr unsigned shared_modifier(unsigned opcode, unsigned modifier)
{
    using namespace exec_detail;
    switch (opcode) {
    case OP_DAT: case OP_SPL: case OP_JMP: case OP_NOP:
        return MOD_F;
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_SLT:
        return modifier == MOD_I ? MOD_F : modifier;
    case OP_JMZ: case OP_JMN: case OP_DJN:
        return modifier == MOD_BA ? MOD_A : modifier == MOD_AB ? MOD_B : (modifier == MOD_X || modifier == MOD_I) ? MOD_F : modifier;
    case OP_LDP: case OP_STP:
        return (modifier == MOD_F || modifier == MOD_X || modifier == MOD_I) ? MOD_B : modifier;
    default:
        return modifier;
    }
}

template <std::size_t WORD>
constexpr execute_step step_for()
{
    constexpr unsigned opcode = WORD >> WORD_OPCODE_SHIFT & 31u;
    constexpr unsigned modifier = WORD >> WORD_MODIFIER_SHIFT & 7u;
    constexpr unsigned a_mode = WORD >> WORD_A_MODE_SHIFT & 7u;
    constexpr unsigned b_mode = WORD >> WORD_B_MODE_SHIFT & 7u;
    if constexpr (opcode < OPCODE_COUNT && modifier < MODIFIER_COUNT) {
        return &exec_detail::step<opcode, shared_modifier(opcode, modifier), a_mode, b_mode>;
    } else {
        return &invalid_step;
    }
}

template <std::size_t... WORDS>
constexpr std::array<execute_step, sizeof...(WORDS)> make_table(std::index_sequence<WORDS...>)
{
    return {{step_for<WORDS>()...}};
}

}  // namespace

constinit const std::array<execute_step, EXECUTE_TABLE_SIZE> execute_table =
    make_table(std::make_index_sequence<EXECUTE_TABLE_SIZE>());

std::uint8_t execute_instruction(battle_core& core, battle_side& side, std::uint32_t pc)
{
    return execute_table[core.cells[pc].word & (EXECUTE_TABLE_SIZE - 1)](core, side, pc);
}

}  // namespace redtrace
