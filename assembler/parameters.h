// The battle parameters a warrior's source can read, with their defaults and limits.
#pragma once

#include <cstdint>
#include <string>

namespace redtrace {

constexpr std::int64_t DEFAULT_CORE_SIZE = 8000;
constexpr std::int64_t DEFAULT_MAX_PROCESSES = 8000;
constexpr std::int64_t DEFAULT_CYCLES = 80000;
constexpr std::int64_t DEFAULT_MAX_LENGTH = 100;
constexpr std::int64_t DEFAULT_MIN_DISTANCE = 100;
constexpr std::int64_t DEFAULT_ROUNDS = 1;
constexpr std::int64_t DEFAULT_WARRIORS = 2;
constexpr std::int64_t LARGEST_CORE_SIZE = 65536;     // operands are 16-bit values below it
constexpr std::int64_t LARGEST_CYCLES = 2147483647;   // 2^31 - 1
constexpr std::int64_t LANGUAGE_VERSION = 94;         // what VERSION reads

struct assembly_parameters {
    std::int64_t core_size = DEFAULT_CORE_SIZE;          // 1 .. 65536
    std::int64_t max_processes = DEFAULT_MAX_PROCESSES;  // >= 1
    std::int64_t cycles = DEFAULT_CYCLES;                // 1 .. 2^31 - 1
    std::int64_t max_length = DEFAULT_MAX_LENGTH;        // 1 .. 65536
    std::int64_t min_distance = DEFAULT_MIN_DISTANCE;    // >= 0
    std::int64_t pspace_size = 0;                        // 1 .. core_size; 0 means the default for core_size
    std::int64_t rounds = DEFAULT_ROUNDS;                // >= 1
    std::int64_t warriors = DEFAULT_WARRIORS;            // >= 1
};

// The P-space size of `parameters`; 0 there stands for the size players expect for the core:
// core_size / 16 when 16 divides it, else core_size / d for the smallest divisor d of core_size
// above 16 (1 when there is none).
std::int64_t effective_pspace_size(const assembly_parameters& parameters);

// An empty string when every parameter is within its limits, else one line naming the first
// that is not ("core size 0 is outside 1 .. 65536").
std::string check_parameters(const assembly_parameters& parameters);

}  // namespace redtrace
