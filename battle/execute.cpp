// The dispatch table of execute_instruction: which instructions get a step per pair of modes.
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
    case OP_DAT:
    case OP_SPL:
    case OP_JMP:
    case OP_NOP: return MOD_F;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_SLT: return modifier == MOD_I ? MOD_F : modifier;
    case OP_JMZ:
    case OP_JMN:
    case OP_DJN:
        return modifier == MOD_BA                         ? MOD_A
               : modifier == MOD_AB                       ? MOD_B
               : (modifier == MOD_X || modifier == MOD_I) ? MOD_F
                                                          : modifier;
    case OP_LDP:
    case OP_STP: return (modifier == MOD_F || modifier == MOD_X || modifier == MOD_I) ? MOD_B : modifier;
    default: return modifier;
    }
}

// The instructions warriors spend most of their turns in (by the modifier they act under) get
// a step compiled for each pair of modes; the rest read their modes at run time. Compiling all
// of them per pair of modes makes this file too slow to build for what the rare ones gain.
constexpr bool steps_per_mode(unsigned opcode, unsigned modifier)
{
    using namespace exec_detail;
    switch (opcode) {
    case OP_DAT:
    case OP_SPL:
    case OP_JMP: return true;
    case OP_MOV: return modifier == MOD_I || modifier == MOD_AB;
    case OP_ADD: return modifier == MOD_AB || modifier == MOD_F;
    case OP_DJN: return modifier == MOD_B || modifier == MOD_F;
    case OP_SEQ:
    case OP_SNE: return modifier == MOD_I;
    default: return false;
    }
}

constexpr std::uint32_t MODE_PAIRS = 64;  // the low 6 bits of a word: A mode, then B mode

template <unsigned OPCODE, unsigned MODIFIER, std::size_t... MODES>
constexpr std::array<execute_step, MODE_PAIRS> steps_by_mode(std::index_sequence<MODES...>)
{
    return {{&exec_detail::step<OPCODE, MODIFIER, (MODES & 7u), (MODES >> 3)>...}};
}

// The steps of one opcode and modifier, indexed by the word's modes.
template <unsigned OPCODE, unsigned MODIFIER>
constexpr std::array<execute_step, MODE_PAIRS> steps_of()
{
    constexpr unsigned acts_as = shared_modifier(OPCODE, MODIFIER);
    if constexpr (steps_per_mode(OPCODE, acts_as)) {
        return steps_by_mode<OPCODE, acts_as>(std::make_index_sequence<MODE_PAIRS>());
    } else {
        std::array<execute_step, MODE_PAIRS> steps{};
        steps.fill(&exec_detail::step_any_modes<OPCODE, acts_as>);
        return steps;
    }
}

template <std::size_t... PAIRS>
constexpr std::array<std::array<execute_step, MODE_PAIRS>, sizeof...(PAIRS)> make_steps(std::index_sequence<PAIRS...>)
{
    return {{steps_of<PAIRS / MODIFIER_COUNT, PAIRS % MODIFIER_COUNT>()...}};
}

constexpr std::array<execute_step, EXECUTE_TABLE_SIZE> make_table()
{
    constexpr auto steps = make_steps(std::make_index_sequence<OPCODE_COUNT * MODIFIER_COUNT>());
    std::array<execute_step, EXECUTE_TABLE_SIZE> table{};
    for (std::uint32_t word = 0; word < EXECUTE_TABLE_SIZE; ++word) {
        const unsigned opcode = word >> WORD_OPCODE_SHIFT & 31u;
        const unsigned modifier = word >> WORD_MODIFIER_SHIFT & 7u;
        const bool valid = opcode < OPCODE_COUNT && modifier < MODIFIER_COUNT;
        table[word] = valid ? steps[opcode * MODIFIER_COUNT + modifier][word % MODE_PAIRS] : &invalid_step;
    }
    return table;
}

using touching_step = std::uint8_t (*)(battle_core& core, battle_side& side, std::uint32_t pc, step_touches& touches);
constexpr std::uint32_t TOUCHING_TABLE_SIZE = EXECUTE_TABLE_SIZE >> WORD_MODIFIER_SHIFT;  // opcode and modifier

std::uint8_t invalid_touching_step(battle_core& core, battle_side& side, std::uint32_t pc, step_touches&)
{
    return invalid_step(core, side, pc);
}

template <std::size_t... PAIRS>
constexpr std::array<touching_step, sizeof...(PAIRS)> make_touching_steps(std::index_sequence<PAIRS...>)
{
    return {{&exec_detail::step_touching<PAIRS / MODIFIER_COUNT,
                                         shared_modifier(PAIRS / MODIFIER_COUNT, PAIRS % MODIFIER_COUNT)>...}};
}

constexpr std::array<touching_step, TOUCHING_TABLE_SIZE> make_touching_table()
{
    constexpr auto steps = make_touching_steps(std::make_index_sequence<OPCODE_COUNT * MODIFIER_COUNT>());
    std::array<touching_step, TOUCHING_TABLE_SIZE> table{};
    for (std::uint32_t index = 0; index < TOUCHING_TABLE_SIZE; ++index) {
        const unsigned opcode = index >> (WORD_OPCODE_SHIFT - WORD_MODIFIER_SHIFT);
        const unsigned modifier = index & 7u;
        const bool valid = opcode < OPCODE_COUNT && modifier < MODIFIER_COUNT;
        table[index] = valid ? steps[opcode * MODIFIER_COUNT + modifier] : &invalid_touching_step;
    }
    return table;
}

constexpr std::array<touching_step, TOUCHING_TABLE_SIZE> touching_table = make_touching_table();

}  // namespace

constinit const std::array<execute_step, EXECUTE_TABLE_SIZE> execute_table = make_table();

std::uint8_t execute_instruction(battle_core& core, battle_side& side, std::uint32_t pc)
{
    return execute_table[core.cells[pc].word & (EXECUTE_TABLE_SIZE - 1)](core, side, pc);
}

std::uint8_t execute_instruction_touching(battle_core& core, battle_side& side, std::uint32_t pc, step_touches& touches)
{
    const std::uint32_t word = core.cells[pc].word & (EXECUTE_TABLE_SIZE - 1);
    return touching_table[word >> WORD_MODIFIER_SHIFT](core, side, pc, touches);
}

}  // namespace redtrace
