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
    // Shifting out the modes leaves the opcode and modifier, the same number that indexes
    // touching_table.
    return static_cast<std::uint8_t>(core.cells[pc].word >> WORD_MODIFIER_SHIFT);
}

constexpr std::uint32_t MODE_PAIRS = 64;  // the low 6 bits of a word: A mode, then B mode

// Expands to one instantiation of `step` per mode pair, in index order. Index 10, binary 001 010,
// gets A mode 2 and B mode 1.
template <unsigned OPCODE, unsigned MODIFIER, std::size_t... MODES>
constexpr std::array<execute_step, MODE_PAIRS> steps_by_mode(std::index_sequence<MODES...>)
{
    return {{&exec_detail::step<OPCODE, MODIFIER, (MODES & 7u), (MODES >> 3)>...}};
}

// The steps of one opcode and modifier, indexed by the word's modes.
template <unsigned OPCODE, unsigned MODIFIER>
constexpr std::array<execute_step, MODE_PAIRS> steps_of()
{
    // Modifiers that shared_modifier maps to the same value share their instantiations, which
    // keeps the number of generated functions down.
    constexpr unsigned acts_as = exec_detail::shared_modifier(OPCODE, MODIFIER);
    if constexpr (exec_detail::steps_per_mode(OPCODE, acts_as)) {
        return steps_by_mode<OPCODE, acts_as>(std::make_index_sequence<MODE_PAIRS>());
    } else {
        // All 64 slots point to the same function here, so the table lookup has one form whichever
        // way an opcode is built.
        std::array<execute_step, MODE_PAIRS> steps{};
        steps.fill(&exec_detail::step_any_modes<OPCODE, acts_as>);
        return steps;
    }
}

// Entry n belongs to opcode n / MODIFIER_COUNT and modifier n % MODIFIER_COUNT. The lookups in
// make_table and make_touching_table compute n as opcode * MODIFIER_COUNT + modifier, so the three
// must change together.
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
        // `steps` has rows only for real opcodes and modifiers, so this test must come before
        // indexing it. Other words get invalid_step, which leaves no null entry in the table.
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

// Modes are not template arguments here, so one function serves all mode pairs of an opcode and
// modifier and this table needs no mode bits in its index.
template <std::size_t... PAIRS>
constexpr std::array<touching_step, sizeof...(PAIRS)> make_touching_steps(std::index_sequence<PAIRS...>)
{
    return {
        {&exec_detail::step_touching<PAIRS / MODIFIER_COUNT,
                                     exec_detail::shared_modifier(PAIRS / MODIFIER_COUNT, PAIRS % MODIFIER_COUNT)>...}};
}

constexpr std::array<touching_step, TOUCHING_TABLE_SIZE> make_touching_table()
{
    constexpr auto steps = make_touching_steps(std::make_index_sequence<OPCODE_COUNT * MODIFIER_COUNT>());
    std::array<touching_step, TOUCHING_TABLE_SIZE> table{};
    for (std::uint32_t index = 0; index < TOUCHING_TABLE_SIZE; ++index) {
        // The index is a word already shifted down by WORD_MODIFIER_SHIFT, so the opcode starts at
        // the difference of the two shifts.
        const unsigned opcode = index >> (WORD_OPCODE_SHIFT - WORD_MODIFIER_SHIFT);
        const unsigned modifier = index & 7u;
        const bool valid = opcode < OPCODE_COUNT && modifier < MODIFIER_COUNT;
        table[index] = valid ? steps[opcode * MODIFIER_COUNT + modifier] : &invalid_touching_step;
    }
    return table;
}

constexpr std::array<touching_step, TOUCHING_TABLE_SIZE> touching_table = make_touching_table();

}  // namespace

// constinit forces the table to be built at compile time, so it is ready before any dynamic
// initialization runs.
constinit const std::array<execute_step, EXECUTE_TABLE_SIZE> execute_table = make_table();

std::uint8_t execute_instruction(battle_core& core, battle_side& side, std::uint32_t pc)
{
    // The mask drops the bits above the table's index, which works only while EXECUTE_TABLE_SIZE
    // is a power of two. `pc` is not reduced here and must already be a valid cell index.
    return execute_table[core.cells[pc].word & (EXECUTE_TABLE_SIZE - 1)](core, side, pc);
}

std::uint8_t execute_instruction_touching(battle_core& core, battle_side& side, std::uint32_t pc, step_touches& touches)
{
    // Masked before the shift, so the index stays below TOUCHING_TABLE_SIZE.
    const std::uint32_t word = core.cells[pc].word & (EXECUTE_TABLE_SIZE - 1);
    return touching_table[word >> WORD_MODIFIER_SHIFT](core, side, pc, touches);
}

}  // namespace redtrace
