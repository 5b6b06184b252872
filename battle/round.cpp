// The round loop: the hot path of the simulator.
#include "battle/round.h"

#include <algorithm>

namespace redtrace {

namespace {

void place(battle_core& core, const redcode_warrior& w, std::uint32_t position, battle_side& side)
{
    const std::uint32_t n = core.size;
    for (std::size_t k = 0; k < w.code.size(); ++k) {
        core.cells[(position + k) % n] = w.code[k];
    }
    process_queue_clear(side.queue);
    process_queue_push(side.queue, (position + w.start) % n);
}

// Plays the turns of `first` and `second` alternately. Returns 0 when `first` is left alone,
// 1 when `second` is, ROUND_TIE otherwise; counts[k] gets the instructions each executed.
template <bool TRACED>
int play(battle_core& core, battle_side& first, battle_side& second, std::uint8_t* first_codes,
         std::uint8_t* second_codes, std::uint32_t cycles, std::uint32_t (&counts)[2])
{
    const instruction* cells = core.cells.data();
    for (std::uint32_t cycle = 0; cycle < cycles; ++cycle) {
        std::uint32_t pc = process_queue_pop(first.queue);
        std::uint8_t code = execute_table[cells[pc].word & (EXECUTE_TABLE_SIZE - 1)](core, first, pc);
        if constexpr (TRACED) {
            first_codes[cycle] = code;
        }
        if (first.queue.count == 0) {
            counts[0] = cycle + 1;
            counts[1] = cycle;
            return 1;
        }
        pc = process_queue_pop(second.queue);
        code = execute_table[cells[pc].word & (EXECUTE_TABLE_SIZE - 1)](core, second, pc);
        if constexpr (TRACED) {
            second_codes[cycle] = code;
        }
        if (second.queue.count == 0) {
            counts[0] = cycle + 1;
            counts[1] = cycle + 1;
            return 0;
        }
    }
    counts[0] = cycles;
    counts[1] = cycles;
    return ROUND_TIE;
}

}  // namespace

void round_start(battle_core& core, battle_side (&sides)[2], const redcode_warrior& a, const redcode_warrior& b,
                 std::uint32_t position_b)
{
    std::fill(core.cells.begin(), core.cells.end(), instruction{0, 0, 0});
    place(core, a, 0, sides[0]);
    place(core, b, position_b, sides[1]);
}

round_outcome run_round(battle_core& core, battle_side (&sides)[2], const redcode_warrior& a,
                        const redcode_warrior& b, std::uint32_t position_b, bool b_first, std::uint32_t cycles,
                        std::uint8_t* const (&codes)[2])
{
    round_start(core, sides, a, b, position_b);

    const int first = b_first ? 1 : 0;
    const int second = 1 - first;
    std::uint32_t counts[2] = {};
    int result;
    if (codes[0] != nullptr && codes[1] != nullptr) {
        result = play<true>(core, sides[first], sides[second], codes[first], codes[second], cycles, counts);
    } else {
        result = play<false>(core, sides[first], sides[second], nullptr, nullptr, cycles, counts);
    }
    round_outcome outcome;
    outcome.executed[first] = counts[0];
    outcome.executed[second] = counts[1];
    outcome.winner = result == ROUND_TIE ? ROUND_TIE : (result == 0 ? first : second);
    return outcome;
}

}  // namespace redtrace
