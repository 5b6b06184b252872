// The pseudo-random generator of placements: splitmix64, one stream per pairing.
#pragma once

#include <cstdint>

namespace redtrace {

constexpr std::uint64_t SPLITMIX64_GAMMA = 0x9E3779B97F4A7C15ull;

// The splitmix64 output function of a state.
constexpr std::uint64_t splitmix64_mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct splitmix64 {
    std::uint64_t state = 0;
};

inline std::uint64_t splitmix64_next(splitmix64& g)
{
    g.state += SPLITMIX64_GAMMA;
    return splitmix64_mix(g.state);
}

// The generator of pairing `pairing_index` (0, 1, ... in play order) under `seed`: its state
// starts at seed XOR mix(pairing_index + GAMMA), so each pairing's draws depend only on the
// seed and the pairing, never on the order in which pairings run.
constexpr splitmix64 pairing_generator(std::uint64_t seed, std::uint64_t pairing_index)
{
    return splitmix64{seed ^ splitmix64_mix(pairing_index + SPLITMIX64_GAMMA)};
}

// A uniform draw from low .. high (low <= high, span at most 2^32): draws below the largest
// multiple of the span are kept, others drawn again, so no value is favoured.
inline std::uint32_t draw_uniform(splitmix64& g, std::uint32_t low, std::uint32_t high)
{
    const std::uint64_t span = static_cast<std::uint64_t>(high) - low + 1;
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x;
    do {
        x = splitmix64_next(g);
    } while (x >= limit);
    return static_cast<std::uint32_t>(low + x % span);
}

}  // namespace redtrace
