// The benchmark's yardstick: a plain switch-on-opcode interpreter of the same rules of play.
#pragma once

#include <cstdint>

#include "battle/battle_warrior.h"
#include "battle/pairing.h"
#include "common/battle_parameters.h"

namespace redtrace::bench {

// Plays the pairing as run_pairing does (same placements, first movers and P-space), with a
// straightforward interpreter: a deque per warrior, % for every wrap, a switch on the opcode and
// one on the modifier. Untraced; fills wins, ties and executed.
pairing_result plain_pairing(const battle_parameters& p, const redcode_warrior& a, const redcode_warrior& b,
                             std::uint64_t pairing_index);

}  // namespace redtrace::bench
