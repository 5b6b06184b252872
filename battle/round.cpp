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

// Counts the instructions a warrior executes in its own cells, by offset from its first one.
struct own_counter {
    std::uint32_t first = 0;
    std::uint32_t length = 0;
    std::uint32_t* counts = nullptr;
};

// What a round counts: nothing, or the own cells of warriors that lie whole before the end of
// the core (an address below the first cell then wraps to a large offset, out of range), or of
// warriors of which one wraps past the end (an offset that needs the core size added).
enum class counting { none, flat, wrapping };

template <counting COUNT>
inline void count_own(const own_counter& counter, std::uint32_t pc, std::uint32_t core_size)
{
    std::uint32_t offset = pc - counter.first;
    if constexpr (COUNT == counting::wrapping) {
        if (pc < counter.first) {
            offset += core_size;
        }
    }
    if (offset < counter.length) {
        ++counter.counts[offset];
    }
}

// Plays the turns of `first` and `second` alternately. Returns 0 when `first` is left alone,
// 1 when `second` is, ROUND_TIE otherwise; counts[k] gets the instructions each executed.
template <bool TRACED, counting COUNT>
int play(battle_core& core, battle_side& first, battle_side& second, std::uint8_t* first_codes,
         std::uint8_t* second_codes, own_counter first_own, own_counter second_own, std::uint32_t cycles,
         std::uint32_t (&counts)[2])
{
    const instruction* cells = core.cells.data();
    const std::uint32_t core_size = core.size;
    for (std::uint32_t cycle = 0; cycle < cycles; ++cycle) {
        std::uint32_t pc = process_queue_pop(first.queue);
        if constexpr (COUNT != counting::none) {
            count_own<COUNT>(first_own, pc, core_size);
        }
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
        if constexpr (COUNT != counting::none) {
            count_own<COUNT>(second_own, pc, core_size);
        }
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
                        std::uint8_t* const (&codes)[2], std::uint32_t* const (&counts)[2])
{
    round_start(core, sides, a, b, position_b);

    const int first = b_first ? 1 : 0;
    const int second = 1 - first;
    std::uint32_t executed[2] = {};
    const bool traced = codes[0] != nullptr && codes[1] != nullptr;
    const bool counted = counts[0] != nullptr && counts[1] != nullptr;
    battle_side& one = sides[first];
    battle_side& other = sides[second];
    own_counter own[2];
    if (counted) {
        own[0] = {0, static_cast<std::uint32_t>(a.code.size()), counts[0]};
        own[1] = {position_b % core.size, static_cast<std::uint32_t>(b.code.size()), counts[1]};
    }
    // Only b can wrap: a lies at 0.
    const bool wraps = counted && std::uint64_t{own[1].first} + own[1].length > core.size;
    std::uint8_t* const first_codes = traced ? codes[first] : nullptr;
    std::uint8_t* const second_codes = traced ? codes[second] : nullptr;
    int result;
    if (!counted) {
        result = traced ? play<true, counting::none>(core, one, other, first_codes, second_codes, {}, {}, cycles,
                                                     executed)
                        : play<false, counting::none>(core, one, other, nullptr, nullptr, {}, {}, cycles, executed);
    } else if (!wraps) {
        result = traced ? play<true, counting::flat>(core, one, other, first_codes, second_codes, own[first],
                                                     own[second], cycles, executed)
                        : play<false, counting::flat>(core, one, other, nullptr, nullptr, own[first], own[second],
                                                      cycles, executed);
    } else {
        result = traced ? play<true, counting::wrapping>(core, one, other, first_codes, second_codes, own[first],
                                                         own[second], cycles, executed)
                        : play<false, counting::wrapping>(core, one, other, nullptr, nullptr, own[first],
                                                          own[second], cycles, executed);
    }
    round_outcome outcome;
    outcome.executed[first] = executed[0];
    outcome.executed[second] = executed[1];
    outcome.winner = result == ROUND_TIE ? ROUND_TIE : (result == 0 ? first : second);
    return outcome;
}

}  // namespace redtrace
