// The parameters of a tournament: core, limits, rounds, placement and seed, with their checks.
#pragma once

#include <cstdint>

#include "common/pspace.h"
#include "common/status.h"

namespace redtrace {

constexpr std::uint32_t BATTLE_MAX_CORE_SIZE = 65536;
constexpr std::uint32_t BATTLE_MAX_TRACED_CYCLES = 80000;   // a trace record holds at most this many codes
constexpr std::uint32_t BATTLE_MAX_CYCLES = 2147483647;     // untraced
constexpr std::uint32_t BATTLE_MAX_PROCESSES = 1u << 24;    // bounds a process queue to 32 MiB
constexpr std::uint32_t BATTLE_MAX_ROUNDS = 2147483647;
constexpr std::uint64_t BATTLE_DEFAULT_SEED = 20261216;

struct battle_parameters {
    std::uint32_t core_size = 8000;
    std::uint32_t cycles = 80000;         // turns of each warrior before a tie
    std::uint32_t max_processes = 8000;   // per warrior
    std::uint32_t max_length = 100;       // instructions per warrior
    std::uint32_t min_distance = 100;     // between the two warriors' first cells
    std::uint32_t pspace_size = 500;      // default_pspace_size(core_size)
    std::uint32_t rounds = 1;             // per pairing
    std::uint64_t seed = BATTLE_DEFAULT_SEED;
    bool fixed_position = false;          // when set, the second warrior is always at `position`
    std::uint32_t position = 0;
};

// Error code of check_battle_parameters.
constexpr int BATTLE_BAD_PARAMETERS = 21;

// Checks every limit: core size 1 .. 65536, cycles 1 .. BATTLE_MAX_CYCLES (1 .. 80000 when
// `traced`), processes 1 .. BATTLE_MAX_PROCESSES, rounds >= 1, max length >= 1, min distance
// from max length to core size / 2, P-space size 1 .. core size, a fixed position from min
// distance to core size - min distance. The message names the first broken limit.
status check_battle_parameters(const battle_parameters& p, bool traced);

}  // namespace redtrace
