// The loop of a round's turns, for plain play and for an observer of every turn.
#pragma once

#include <cstdint>
#include <type_traits>

#include "battle/execute.h"
#include "battle/round.h"

namespace redtrace {

// The observer of plain play: nothing is watched and nothing is paid for.
struct no_turn_observer {};

// Counts the instructions a warrior executes in its own cells, by offset from its first one:
// counts[offset] while the cell holds the word the warrior loaded there (loaded[offset].word),
// counts[length] for any own cell overwritten with another word.
struct own_counter {
    std::uint32_t first = 0;
    std::uint32_t length = 0;
    std::uint32_t* counts = nullptr;  // length + 1 entries
    const instruction* loaded = nullptr;
};

// What a round counts: nothing, or the own cells of warriors that lie whole before the end of
// the core (an address below the first cell then wraps to a large offset, out of range), or of
// warriors of which one wraps past the end (an offset that needs the core size added).
enum class counting { none, flat, wrapping };

namespace round_detail {

template <counting COUNT>
inline void count_own(const own_counter& counter, const instruction* cells, std::uint32_t pc, std::uint32_t core_size)
{
    std::uint32_t offset = pc - counter.first;
    if constexpr (COUNT == counting::wrapping) {
        if (pc < counter.first) {
            offset += core_size;
        }
    }
    if (offset < counter.length) {
        // A select rather than a branch: which of the two is taken follows the play.
        ++counter.counts[cells[pc].word == counter.loaded[offset].word ? offset : counter.length];
    }
}

// One turn of the process at pc. An observer other than no_turn_observer is told of the turn
// after it: observer.turn(mover, cycle, pc, fetched, code, touches, side), mover 0 for the side
// that moves first in every cycle and 1 for the other, touches the cells the step may have written.
template <class OBSERVER>
inline std::uint8_t take_turn(battle_core& core, const instruction* cells, battle_side& side, std::uint32_t pc,
                              unsigned mover, std::uint32_t cycle, OBSERVER& observer)
{
    if constexpr (std::is_same_v<OBSERVER, no_turn_observer>) {
        (void)mover;
        (void)cycle;
        (void)observer;
        return execute_table[cells[pc].word & (EXECUTE_TABLE_SIZE - 1)](core, side, pc);
    } else {
        const instruction fetched = cells[pc];
        step_touches touches;
        const std::uint8_t code = execute_instruction_touching(core, side, pc, touches);
        observer.turn(mover, cycle, pc, fetched, code, touches, side);
        return code;
    }
}

}  // namespace round_detail

// Plays the turns of `first` and `second` alternately from the state round_start leaves. Returns
// 0 when `first` is left alone, 1 when `second` is, ROUND_TIE otherwise; counts[k] gets the
// instructions each executed. TRACED writes each exec_code to first_codes / second_codes; COUNT
// counts own cells through first_own / second_own.
template <bool TRACED, counting COUNT, class OBSERVER = no_turn_observer>
int play_turns(battle_core& core, battle_side& first, battle_side& second, std::uint8_t* first_codes,
               std::uint8_t* second_codes, own_counter first_own, own_counter second_own, std::uint32_t cycles,
               std::uint32_t (&counts)[2], OBSERVER& observer)
{
    const instruction* cells = core.cells.data();
    const std::uint32_t core_size = core.size;
    for (std::uint32_t cycle = 0; cycle < cycles; ++cycle) {
        std::uint32_t pc = process_queue_pop(first.queue);
        if constexpr (COUNT != counting::none) {
            round_detail::count_own<COUNT>(first_own, cells, pc, core_size);
        }
        std::uint8_t code = round_detail::take_turn(core, cells, first, pc, 0, cycle, observer);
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
            round_detail::count_own<COUNT>(second_own, cells, pc, core_size);
        }
        code = round_detail::take_turn(core, cells, second, pc, 1, cycle, observer);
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

// The outcome of sides[0] and sides[1] from play_turns' result and counts.
inline round_outcome round_outcome_of(int result, bool b_first, const std::uint32_t (&counts)[2])
{
    const int first = b_first ? 1 : 0;
    const int second = 1 - first;
    round_outcome outcome;
    outcome.executed[first] = counts[0];
    outcome.executed[second] = counts[1];
    outcome.winner = result == ROUND_TIE ? ROUND_TIE : (result == 0 ? first : second);
    return outcome;
}

// Plays a round that round_start has set up, untraced and uncounted, with `observer` told of
// every turn as take_turn describes; warrior b moves first when `b_first`.
template <class OBSERVER>
round_outcome play_observed_round(battle_core& core, battle_side (&sides)[2], bool b_first, std::uint32_t cycles,
                                  OBSERVER& observer)
{
    std::uint32_t counts[2] = {};
    const int result = play_turns<false, counting::none>(core, sides[b_first ? 1 : 0], sides[b_first ? 0 : 1], nullptr,
                                                         nullptr, {}, {}, cycles, counts, observer);
    return round_outcome_of(result, b_first, counts);
}

}  // namespace redtrace
