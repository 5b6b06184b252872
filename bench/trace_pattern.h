// Synthetic execution codes shaped like a running warrior: loops, phase changes and rare noise.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace redtrace::bench {

constexpr std::uint32_t PATTERN_LOOP_MAX = 48;     // longest loop body a shape may ask for
constexpr std::uint32_t PATTERN_TAIL_MAX = 4;      // longest branch tail appended to an iteration
constexpr std::uint32_t PATTERN_CODE_LIMIT = 151;  // noise draws codes 0..150

// splitmix64 with a fixed seed: the same corpus on every platform and standard library.
struct pattern_rng {
    std::uint64_t state;
};

std::uint64_t rng_next(pattern_rng& rng);
// Uniform in [0, bound); bound must be positive.
std::uint32_t rng_below(pattern_rng& rng, std::uint32_t bound);
// Uniform in [low, high].
std::uint32_t rng_between(pattern_rng& rng, std::uint32_t low, std::uint32_t high);

// How one warrior executes. Gaps are drawn uniformly in [1, 2 * mean], so mean is the average.
struct pattern_shape {
    std::uint32_t loop_min;          // shortest loop body, in codes (at least 1)
    std::uint32_t loop_max;          // longest loop body (at most PATTERN_LOOP_MAX)
    std::uint32_t phase_mean;        // mean number of codes before the loop body changes
    std::uint32_t noise_mean;        // mean number of codes between two random codes
    std::uint32_t branch_per_mille;  // chance that an iteration takes the phase's branch tail
};

struct pattern_state {
    pattern_rng rng;
    pattern_shape shape;
    std::array<std::uint8_t, PATTERN_LOOP_MAX> body;
    std::array<std::uint8_t, PATTERN_TAIL_MAX> tail;
    std::uint32_t body_length;
    std::uint32_t tail_length;
    std::array<std::uint8_t, PATTERN_LOOP_MAX + PATTERN_TAIL_MAX> iteration;  // codes of the running pass
    std::uint32_t iteration_length;
    std::uint32_t iteration_position;
    std::uint64_t until_phase_change;
    std::uint64_t until_noise;
};

// A fresh stream; the same seed and shape always give the same codes.
pattern_state pattern_start(std::uint64_t seed, const pattern_shape& shape);

// Fills `out` with the next codes of the stream.
void pattern_fill(pattern_state& state, std::span<std::uint8_t> out);

// The seed of warrior `index` of a corpus variant, independent of the number of warriors.
std::uint64_t pattern_seed(std::uint32_t variant, std::uint32_t index);

// The shape of warrior `index`: the default corpus spreads warriors between very regular and
// fairly noisy (zlib ratios of roughly 10x to 80x); the less compressible variant has longer,
// branchier loops and much more noise.
pattern_shape default_shape(std::uint32_t index);
pattern_shape less_compressible_shape(std::uint32_t index);

}  // namespace redtrace::bench
