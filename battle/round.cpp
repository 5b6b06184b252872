// The round loop: the hot path of the simulator.
#include "battle/round.h"

#include <algorithm>

#include "battle/round_loop.h"
#include "battle/round_threaded.h"

namespace redtrace {

namespace {

// Sets up a round in the core and picks the loop that plays it. The core is cleared, each
// warrior's code is copied in and each queue is reset to a single process, so a core and its sides
// can serve round after round. The sides, code buffers and counters are then reordered from
// warriors a and b to first and second mover, because the loops know only movers, and
// round_outcome_of turns the result back at the end.
void place(battle_core& core, const redcode_warrior& w, std::uint32_t position, battle_side& side)
{
    const std::uint32_t n = core.size;
    for (std::size_t k = 0; k < w.code.size(); ++k) {
        // The index wraps at the end of the core: with 8000 cells and position 7998, the third
        // instruction goes to cell 0.
        core.cells[(position + k) % n] = w.code[k];
    }
    process_queue_clear(side.queue);
    process_queue_push(side.queue, (position + w.start) % n);
}

}  // namespace

void round_start(battle_core& core, battle_side (&sides)[2], const redcode_warrior& a, const redcode_warrior& b,
                 std::uint32_t position_b)
{
    // Must come before both placements, since place writes only the cells its warrior covers.
    std::fill(core.cells.begin(), core.cells.end(), instruction{0, 0, 0});
    place(core, a, 0, sides[0]);
    place(core, b, position_b, sides[1]);
}

round_outcome run_round(battle_core& core, battle_side (&sides)[2], const redcode_warrior& a, const redcode_warrior& b,
                        std::uint32_t position_b, bool b_first, std::uint32_t cycles, std::uint8_t* const (&codes)[2],
                        std::uint32_t* const (&counts)[2])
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
        own[0] = {0, static_cast<std::uint32_t>(a.code.size()), counts[0], a.code.data()};
        // Reduced because count_own compares this address with program counters, which lie below
        // core.size.
        own[1] = {position_b % core.size, static_cast<std::uint32_t>(b.code.size()), counts[1], b.code.data()};
    }
    // Only b can wrap: a lies at 0.
    const bool wraps = counted && std::uint64_t{own[1].first} + own[1].length > core.size;
    std::uint8_t* const first_codes = traced ? codes[first] : nullptr;
    std::uint8_t* const second_codes = traced ? codes[second] : nullptr;
    no_turn_observer plain;
    int result;
    if (!counted) {
        result = traced ? play_turns_threaded<true, counting::none>(core, one, other, first_codes, second_codes, {}, {},
                                                                    cycles, executed)
                        : play_turns_threaded<false, counting::none>(core, one, other, nullptr, nullptr, {}, {}, cycles,
                                                                     executed);
    } else if (!wraps) {
        result = traced ? play_turns_threaded<true, counting::flat>(core, one, other, first_codes, second_codes,
                                                                    own[first], own[second], cycles, executed)
                        : play_turns_threaded<false, counting::flat>(core, one, other, nullptr, nullptr, own[first],
                                                                     own[second], cycles, executed);
    } else {
        // Rare enough to play through the table.
        result = traced ? play_turns<true, counting::wrapping>(core, one, other, first_codes, second_codes, own[first],
                                                               own[second], cycles, executed, plain)
                        : play_turns<false, counting::wrapping>(core, one, other, nullptr, nullptr, own[first],
                                                                own[second], cycles, executed, plain);
    }
    // executed is in moving order here: when b moves first, result 0 means that b won.
    return round_outcome_of(result, b_first, executed);
}

}  // namespace redtrace
