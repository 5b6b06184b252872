// The parameters of a tournament: the Redcode parameters, placement and seed, with their checks.
#pragma once

#include <cstdint>

#include "common/redcode_parameters.h"
#include "common/status.h"

namespace redtrace {

constexpr std::uint64_t BATTLE_DEFAULT_SEED = 20261216;

// The Redcode parameters (warriors is not read: the tournament counts its warriors) and how
// warriors are placed.
struct battle_parameters : redcode_parameters {
    std::uint64_t seed = BATTLE_DEFAULT_SEED;
    bool fixed_position = false;  // when set, the second warrior is always at `position`
    std::uint32_t position = 0;
};

// check_parameters for a battle (parameter_use::traced_battle when `traced`), then a fixed
// position from min distance to core size - min distance. Fails with error_code::bad_parameters,
// the message naming the first broken limit ("position 10 is not in 100 .. 7900").
status check_battle_parameters(const battle_parameters& p, bool traced);

}  // namespace redtrace
