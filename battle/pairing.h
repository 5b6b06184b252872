// A pairing: R rounds of two warriors in order, with their P-space kept from round to round.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "battle/battle_warrior.h"
#include "battle/execute.h"
#include "battle/random.h"
#include "battle/round.h"
#include "common/battle_parameters.h"
#include "common/pairing_result.h"
#include "common/warrior_profile.h"

namespace redtrace {

// What one worker reuses from pairing to pairing: nothing is allocated per round once the
// buffers have reached their sizes.
struct pairing_workspace {
    battle_core core;
    battle_side sides[2];
    std::vector<std::uint16_t> pspace[2];
    std::vector<std::uint8_t> codes[2];
    std::vector<std::uint32_t> own_counts[2];  // per-offset counts of a profiled round
};

// Called after each round with its index, its outcome and the executed codes of a and b.
using round_observer =
    std::function<void(std::uint32_t round, const round_outcome& outcome, std::span<const std::uint8_t> codes_a,
                       std::span<const std::uint8_t> codes_b)>;

// The position of the second warrior in `round`: the fixed one, the round's place under a
// position rule (nothing drawn), or a uniform draw from min_distance .. core_size - min_distance.
std::uint32_t next_position(const battle_parameters& p, splitmix64& generator, std::uint32_t round);

// P-space location 0 of each side after a round with `outcome`: 0 for a warrior that died,
// else the number of warriors alive at the end (mod the core size).
void set_round_results(battle_side (&sides)[2], const round_outcome& outcome, std::uint32_t core_size);

// Plays p.rounds rounds of `a` (index a_index) against `b` (index b_index): in round r, b is
// placed by next_position with the generator of `pairing_index`, a moves first when r is even.
// P-space starts at 0, shared when both have the same PIN; location 0 is N - 1 before round 0
// and then 0 for a warrior that died, else the number of warriors alive at the end (mod N).
// The observer, when given, sees every round's codes; `rounds`, when given, gets one record per
// round appended; `profiles`, when given, gets what a (profiles[0]) and b (profiles[1]) executed
// where added (see warrior_profile.h; an `own` of another size than the warriors' is
// set to zeroes of its size).
// Parameters and warriors must be checked.
pairing_result run_pairing(pairing_workspace& ws, const battle_parameters& p, const redcode_warrior& a,
                           std::uint32_t a_index, const redcode_warrior& b, std::uint32_t b_index,
                           std::uint64_t pairing_index, const round_observer* observer,
                           std::vector<round_record>* rounds = nullptr, warrior_profile* profiles = nullptr);

}  // namespace redtrace
