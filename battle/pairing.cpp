// Rounds of one pairing: placement, first mover, P-space and the tally.
#include "battle/pairing.h"

#include <algorithm>

#include "battle/random.h"

namespace redtrace {

// Plays a pairing round by round. run_pairing readies the workspace once, then for each round
// takes a position from next_position, hands it to run_round, tallies the outcome and lets
// set_round_results write each side's location 0 for the following round. P-space is zeroed only
// before the first round, so what a warrior stores carries over. Random placement advances one
// generator, so a round's position depends on the draws before it.
std::uint32_t next_position(const battle_parameters& p, splitmix64& generator, std::uint32_t round)
{
    if (p.fixed_position) {
        return p.position;
    }
    if (p.positions != position_rule::random) {
        return spread_position(p, round);
    }
    // check_battle_parameters keeps both within 0 .. 65536.
    return draw_uniform(generator, static_cast<std::uint32_t>(p.min_distance),
                        static_cast<std::uint32_t>(p.core_size - p.min_distance));
}

void set_round_results(battle_side (&sides)[2], const round_outcome& outcome, std::uint32_t core_size)
{
    for (int k = 0; k < 2; ++k) {
        // A tie gives both sides 2, a win gives 1 and 0. The modulo keeps the value below the core
        // size: in a core of 2 cells a tie's 2 becomes 0.
        std::uint32_t alive = outcome.winner == ROUND_TIE ? 2 : (outcome.winner == k ? 1 : 0);
        sides[k].result = static_cast<std::uint16_t>(alive % core_size);
    }
}

pairing_result run_pairing(pairing_workspace& ws, const battle_parameters& p, const redcode_warrior& a,
                           std::uint32_t a_index, const redcode_warrior& b, std::uint32_t b_index,
                           std::uint64_t pairing_index, const round_observer* observer,
                           std::vector<round_record>* rounds, warrior_profile* profiles)
{
    // check_battle_parameters keeps every value within 32 bits.
    const auto core_size = static_cast<std::uint32_t>(p.core_size);
    const auto cycles = static_cast<std::uint32_t>(p.cycles);
    battle_core& core = ws.core;
    core.size = core_size;
    core.max_processes = static_cast<std::uint32_t>(p.max_processes);
    core.pspace_size = static_cast<std::uint32_t>(effective_pspace_size(p));
    core.cells.resize(core_size);
    // Clears what the previous pairing left. The data pointers are taken below, after this,
    // because assign may reallocate.
    for (auto& space : ws.pspace) {
        space.assign(core.pspace_size, 0);
    }
    const bool shared = a.has_pin && b.has_pin && a.pin == b.pin;
    ws.sides[0].pspace = ws.pspace[0].data();
    // With a common PIN both sides use the first buffer, so one reads what the other stored;
    // `result` stays separate for each.
    ws.sides[1].pspace = shared ? ws.pspace[0].data() : ws.pspace[1].data();
    ws.sides[0].result = static_cast<std::uint16_t>(core_size - 1);
    ws.sides[1].result = static_cast<std::uint16_t>(core_size - 1);

    std::uint8_t* codes[2] = {nullptr, nullptr};
    if (observer != nullptr) {
        for (int k = 0; k < 2; ++k) {
            ws.codes[k].resize(cycles);
            codes[k] = ws.codes[k].data();
        }
    }

    std::uint32_t* own_counts[2] = {nullptr, nullptr};
    const redcode_warrior* sides[2] = {&a, &b};
    if (profiles != nullptr) {
        for (int k = 0; k < 2; ++k) {
            ws.own_counts[k].assign(sides[k]->code.size() + 1, 0);
            own_counts[k] = ws.own_counts[k].data();
            // A profile that already has the right size keeps its counts, so several pairings can
            // add up in it.
            if (profiles[k].own.size() != sides[k]->code.size()) {
                profiles[k].own.assign(sides[k]->code.size(), 0);
            }
        }
    }

    splitmix64 generator = pairing_generator(p.seed, pairing_index);
    pairing_result result;
    result.a = a_index;
    result.b = b_index;
    result.number = pairing_index;
    for (std::uint32_t round = 0; round < p.rounds; ++round) {
        std::uint32_t position = next_position(p, generator, round);
        round_outcome outcome = run_round(core, ws.sides, a, b, position, round % 2 == 1, cycles, codes, own_counts);
        if (profiles != nullptr) {
            add_round_profile(profiles[0], own_counts[0], outcome.executed[0]);
            add_round_profile(profiles[1], own_counts[1], outcome.executed[1]);
        }
        // Widened before the addition, so the sum is made in 64 bits.
        result.executed += std::uint64_t{outcome.executed[0]} + outcome.executed[1];
        if (outcome.winner == ROUND_TIE) {
            ++result.ties;
        } else if (outcome.winner == 0) {
            ++result.wins_a;
        } else {
            ++result.wins_b;
        }
        // Has to follow run_round and precede the next one, where LDP from location 0 reads this
        // value.
        set_round_results(ws.sides, outcome, core_size);
        if (rounds != nullptr) {
            rounds->push_back(
                {position, static_cast<int>(round % 2), outcome.winner, {outcome.executed[0], outcome.executed[1]}});
        }
        // The spans cover just the executed entries and point into ws.codes, which the next round
        // reuses, so an observer must copy what it keeps.
        if (observer != nullptr) {
            (*observer)(round, outcome, std::span<const std::uint8_t>(codes[0], outcome.executed[0]),
                        std::span<const std::uint8_t>(codes[1], outcome.executed[1]));
        }
    }
    return result;
}

}  // namespace redtrace
