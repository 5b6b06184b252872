// One round: both warriors loaded into a cleared core, turns taken until one is left or time is up.
#pragma once

#include <cstdint>

#include "battle/battle_warrior.h"
#include "battle/execute.h"

namespace redtrace {

constexpr int ROUND_TIE = -1;  // round_outcome::winner when both live after the last cycle

struct round_outcome {
    int winner = ROUND_TIE;          // 0 warrior a, 1 warrior b, or ROUND_TIE
    std::uint32_t executed[2] = {};  // instructions each warrior executed
};

// Clears the core, places `a` at 0 and `b` at `position_b` (both mod core.size) and gives each
// one process at its start: the state before a round's first turn.
void round_start(battle_core& core, battle_side (&sides)[2], const redcode_warrior& a, const redcode_warrior& b,
                 std::uint32_t position_b);

// Clears the core, places `a` at 0 and `b` at `position_b` (both mod core.size), gives each one
// process at its start and plays up to `cycles` cycles; warrior b moves first when `b_first`.
// sides[0] plays a and sides[1] b; their P-space pointers and results are used as they stand.
// When codes[0] and codes[1] are not null, codes[k] receives the exec_code of every instruction
// warrior k executed, in order (room for `cycles` codes each); both null plays untraced. When
// counts[0] and counts[1] are not null (one entry per instruction of the warrior and one more),
// every instruction warrior k executes at an address whose offset from its first cell,
// (address - first) mod core.size, is below its length increments counts[k][offset] when the
// cell holds the word the warrior loaded there and counts[k][length] when it holds another;
// both null counts nothing. Tracing and counting each have their own instantiation of the loop: a round that
// neither traces nor counts pays for neither. Warriors must have passed check_battle_warrior.
round_outcome run_round(battle_core& core, battle_side (&sides)[2], const redcode_warrior& a, const redcode_warrior& b,
                        std::uint32_t position_b, bool b_first, std::uint32_t cycles, std::uint8_t* const (&codes)[2],
                        std::uint32_t* const (&counts)[2]);

}  // namespace redtrace
