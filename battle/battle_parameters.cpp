// Defaults and limits of the tournament parameters.
#include "battle/battle_parameters.h"

#include <string>

namespace redtrace {

namespace {

// Tests the parameters one by one and returns at the first value outside its range, with the range
// in the message. The order matters: core size and max length are checked before min distance,
// which is bounded by both, and min distance before the fixed position.
status out_of_range(const char* name, std::uint64_t value, std::uint64_t low, std::uint64_t high)
{
    return status_error(BATTLE_BAD_PARAMETERS, std::string(name) + " " + std::to_string(value) + " is not in " +
                                                   std::to_string(low) + " .. " + std::to_string(high));
}

}  // namespace

status check_battle_parameters(const battle_parameters& p, bool traced)
{
    const std::uint32_t max_cycles = traced ? BATTLE_MAX_TRACED_CYCLES : BATTLE_MAX_CYCLES;
    if (p.core_size < 1 || p.core_size > BATTLE_MAX_CORE_SIZE) {
        return out_of_range("core size", p.core_size, 1, BATTLE_MAX_CORE_SIZE);
    }
    if (p.cycles < 1 || p.cycles > max_cycles) {
        return out_of_range("cycles", p.cycles, 1, max_cycles);
    }
    if (p.max_processes < 1 || p.max_processes > BATTLE_MAX_PROCESSES) {
        return out_of_range("max processes", p.max_processes, 1, BATTLE_MAX_PROCESSES);
    }
    if (p.rounds < 1 || p.rounds > BATTLE_MAX_ROUNDS) {
        return out_of_range("rounds", p.rounds, 1, BATTLE_MAX_ROUNDS);
    }
    // Only the lower bound is tested here; the next check holds max length to half the core at
    // most.
    if (p.max_length < 1) {
        return out_of_range("max length", p.max_length, 1, BATTLE_MAX_CORE_SIZE);
    }
    // With core size 8000 and max length 100 the range is 100 .. 4000. A core of size 1 always
    // fails, as its half is 0.
    if (p.min_distance < p.max_length || p.min_distance > p.core_size / 2) {
        return out_of_range("min distance", p.min_distance, p.max_length, p.core_size / 2);
    }
    if (p.pspace_size < 1 || p.pspace_size > p.core_size) {
        return out_of_range("P-space size", p.pspace_size, 1, p.core_size);
    }
    // The subtraction can't wrap, since min distance is at most half the core: 100 in 8000 allows
    // 100 .. 7900.
    if (p.fixed_position && (p.position < p.min_distance || p.position > p.core_size - p.min_distance)) {
        return out_of_range("position", p.position, p.min_distance, p.core_size - p.min_distance);
    }
    return status_ok();
}

}  // namespace redtrace
