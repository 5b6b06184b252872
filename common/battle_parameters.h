// The parameters of a tournament: the Redcode parameters, placement and seed, with their checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/redcode_parameters.h"
#include "common/status.h"

namespace redtrace {

constexpr std::uint64_t BATTLE_DEFAULT_SEED = 20261216;

// How the second warrior is placed when no position is fixed: drawn from the pairing's
// generator, or laid out in order over the legal positions so that two runs of different
// warriors meet the same placements. `all` is `spread` with one round per legal position.
enum class position_rule : std::uint8_t { random, all, spread };

// The Redcode parameters (warriors is not read: the tournament counts its warriors) and how
// warriors are placed.
struct battle_parameters : redcode_parameters {
    std::uint64_t seed = BATTLE_DEFAULT_SEED;
    bool fixed_position = false;  // when set, the second warrior is always at `position`
    std::uint32_t position = 0;
    position_rule positions = position_rule::random;  // with fixed_position, only random
    // Under all or spread, each round takes the middle of its share of the legal positions
    // rather than its start: half a step away from the positions of the same rounds without it,
    // which is how a replay of the same rounds meets other placements.
    bool spread_midpoints = false;
};

// The positions a second warrior may take: min distance .. core size - min distance (the
// parameters checked).
std::int64_t legal_position_count(const redcode_parameters& p);

// The second warrior's position in `round` under position_rule::all or ::spread: min distance +
// floor(round * L / rounds), L the legal positions; with spread_midpoints, min distance +
// floor((2 * round + 1) * L / (2 * rounds)).
std::uint32_t spread_position(const battle_parameters& p, std::uint64_t round);

// "random", "all" or "spread"; the reverse fails on any other text.
const char* position_rule_name(position_rule rule);
bool position_rule_named(std::string_view name, position_rule& rule);

// Appends the parameters' lines of a run's identifying text ("rounds=N\n" ... "seed=N\n",
// "position=N|random\n", and "positions=RULE\n" only under a position rule, so that the texts of
// runs without one stay as they always were; "spread=midpoints\n" after it when set).
void append_parameter_identity(const battle_parameters& p, std::string& text);

// check_parameters for a battle (parameter_use::traced_battle when `traced`), then a fixed
// position from min distance to core size - min distance, no position rule beside a fixed
// position and one round per legal position under position_rule::all. Fails with error_code::bad_parameters,
// the message naming the first broken limit ("position 10 is not in 100 .. 7900").
status check_battle_parameters(const battle_parameters& p, bool traced);

}  // namespace redtrace
