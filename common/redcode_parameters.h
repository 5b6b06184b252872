// The parameters of a Redcode battle, their defaults and limits, and the one check of them.
#pragma once

#include <cstdint>

#include "common/status.h"

namespace redtrace {

constexpr std::int64_t LARGEST_CORE_SIZE = 65536;           // operands are 16-bit values below it
constexpr std::int64_t LARGEST_CYCLES = 2147483647;         // 2^31 - 1
constexpr std::int64_t LARGEST_TRACED_CYCLES = 80000;       // a trace record holds at most this many codes
constexpr std::int64_t LARGEST_PLAYED_PROCESSES = 1 << 24;  // bounds a process queue to 32 MiB
constexpr std::int64_t LARGEST_ROUNDS = 2147483647;

constexpr std::int64_t DEFAULT_CORE_SIZE = 8000;
constexpr std::int64_t DEFAULT_CYCLES = 80000;
constexpr std::int64_t DEFAULT_MAX_PROCESSES = 8000;
constexpr std::int64_t DEFAULT_MAX_LENGTH = 100;
constexpr std::int64_t DEFAULT_MIN_DISTANCE = 100;
constexpr std::int64_t DEFAULT_ROUNDS = 1;
constexpr std::int64_t DEFAULT_WARRIORS = 2;

// Wide signed fields: a Redcode source reads each one as a number, and the assembler allows
// values the simulator does not play.
struct redcode_parameters {
    std::int64_t core_size = DEFAULT_CORE_SIZE;
    std::int64_t cycles = DEFAULT_CYCLES;                // turns of each warrior before a tie
    std::int64_t max_processes = DEFAULT_MAX_PROCESSES;  // per warrior
    std::int64_t max_length = DEFAULT_MAX_LENGTH;        // instructions per warrior
    std::int64_t min_distance = DEFAULT_MIN_DISTANCE;    // between two warriors' first cells
    std::int64_t pspace_size = 0;                        // 0: default_pspace_size(core_size)
    std::int64_t rounds = DEFAULT_ROUNDS;                // per pairing
    std::int64_t warriors = DEFAULT_WARRIORS;            // in the battle
};

// Which limits apply: those a source may be assembled under, or those the simulator plays
// (with at most LARGEST_TRACED_CYCLES when every round is traced).
enum class parameter_use { source, battle, traced_battle };

// The P-space size of `p`: pspace_size, or when it is 0 the size players expect for the core.
// A core size outside its limits gives 1.
std::int64_t effective_pspace_size(const redcode_parameters& p);

// Checks every limit of `use` and fails with error_code::bad_parameters, the message naming the
// first broken one. For a source: core size 1 .. 65536, processes >= 1, cycles 1 .. 2^31 - 1,
// max length 1 .. 65536, min distance >= 0, P-space size 0 or 1 .. core size, rounds >= 1,
// warriors >= 1 ("core size 0 is outside 1 .. 65536", "rounds 0 is below 1"). For a battle:
// core size 1 .. 65536, cycles 1 .. 2^31 - 1 (1 .. 80000 traced), processes 1 .. 2^24, rounds
// 1 .. 2^31 - 1, max length >= 1, min distance max length .. core size / 2, P-space size (0 for
// the default) 1 .. core size; warriors is not checked. For a battle, the limits one value puts
// on another (traced cycles, max length and min distance against the core size and each other,
// P-space against the core) are sentences naming the command-line option to change ("core size
// 50 has no room for two warriors 30 cells apart: give --min-distance 25 or less").
status check_parameters(const redcode_parameters& p, parameter_use use);

}  // namespace redtrace
