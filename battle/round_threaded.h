// The round loop with the hot steps' code inside it, for plain, traced and counted play.
#pragma once

#include <cstdint>

#include "battle/execute.h"
#include "battle/round_loop.h"

namespace redtrace {

// Plays exactly as play_turns<TRACED, COUNT> with no observer: the same turns, codes, counts and
// result. The code of the steps that execute.cpp
// compiles per pair of modes lies inside the loop, each reached by a jump through a table of
// its labels' addresses, with the core and both queues in locals across turns; the other
// instructions go through execute_table. Where the compiler takes no label addresses it is
// play_turns itself. Compiled for COUNT none and flat, traced and untraced; a round that counts a
// warrior wrapping past the end of the core, which few do, plays through play_turns.
template <bool TRACED, counting COUNT>
int play_turns_threaded(battle_core& core, battle_side& first, battle_side& second, std::uint8_t* first_codes,
                        std::uint8_t* second_codes, own_counter first_own, own_counter second_own, std::uint32_t cycles,
                        std::uint32_t (&counts)[2]);

}  // namespace redtrace
