// Synthetic execution codes shaped like a running warrior.
#include "bench/trace_pattern.h"

#include "common/names.h"

namespace redtrace::bench {

// Generates a repeatable stream of execution codes from a seed and a shape. pattern_start draws a
// loop body and a branch tail, then pattern_fill hands out one pass of the loop after another,
// slipping in random noise codes. All draws advance the single generator held in the state, so
// their order is part of the result: adding or moving one changes every later code.
std::uint64_t rng_next(pattern_rng& rng)
{
    rng.state += 0x9e3779b97f4a7c15u;
    std::uint64_t z = rng.state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

std::uint32_t rng_below(pattern_rng& rng, std::uint32_t bound)
{
    // multiply-shift: no modulo bias worth noticing at these bounds, and no division
    return static_cast<std::uint32_t>(((rng_next(rng) >> 32) * bound) >> 32);
}

std::uint32_t rng_between(pattern_rng& rng, std::uint32_t low, std::uint32_t high)
{
    // Both ends are included: 3 to 10 gives a bound of 8, hence 3 + 0 to 3 + 7.
    return low + rng_below(rng, high - low + 1);
}

namespace {

std::uint64_t draw_gap(pattern_rng& rng, std::uint32_t mean)
{
    // Starts at 1 because pattern_fill decrements before it tests for zero; a gap of 0 would wrap
    // to a huge count.
    return rng_between(rng, 1, 2 * mean);
}

// Loops are mostly copies and decrement-jumps, as in most warriors, among other instructions.
std::uint8_t draw_loop_code(pattern_rng& rng)
{
    std::uint32_t pick = rng_below(rng, 100);
    if (pick < 30) {
        return EXEC_MOV_I;
    }
    if (pick < 50) {
        return EXEC_DJN_F;
    }
    return static_cast<std::uint8_t>(exec_code(rng_below(rng, OPCODE_COUNT), rng_below(rng, MODIFIER_COUNT)));
}

void change_phase(pattern_state& state)
{
    state.body_length = rng_between(state.rng, state.shape.loop_min, state.shape.loop_max);
    for (std::uint32_t i = 0; i < state.body_length; ++i) {
        state.body[i] = draw_loop_code(state.rng);
    }
    state.tail_length = rng_between(state.rng, 1, PATTERN_TAIL_MAX);
    for (std::uint32_t i = 0; i < state.tail_length; ++i) {
        state.tail[i] = draw_loop_code(state.rng);
    }
    state.until_phase_change = draw_gap(state.rng, state.shape.phase_mean);
}

void start_iteration(pattern_state& state)
{
    std::uint32_t length = state.body_length;
    for (std::uint32_t i = 0; i < state.body_length; ++i) {
        state.iteration[i] = state.body[i];
    }
    // The choice is made anew for each pass. The longest body and tail together just fill the
    // iteration array.
    if (rng_below(state.rng, 1000) < state.shape.branch_per_mille) {
        for (std::uint32_t i = 0; i < state.tail_length; ++i) {
            state.iteration[length + i] = state.tail[i];
        }
        length += state.tail_length;
    }
    state.iteration_length = length;
    state.iteration_position = 0;
}

}  // namespace

pattern_state pattern_start(std::uint64_t seed, const pattern_shape& shape)
{
    pattern_state state{};
    state.rng.state = seed;
    state.shape = shape;
    change_phase(state);
    start_iteration(state);
    state.until_noise = draw_gap(state.rng, shape.noise_mean);
    return state;
}

void pattern_fill(pattern_state& state, std::span<std::uint8_t> out)
{
    for (std::uint8_t& code : out) {
        // Noise is inserted, not substituted: the loop position stays put, so A B C with noise
        // after A reads A N B C.
        if (--state.until_noise == 0) {
            code = static_cast<std::uint8_t>(rng_below(state.rng, PATTERN_CODE_LIMIT));
            state.until_noise = draw_gap(state.rng, state.shape.noise_mean);
            continue;
        }
        if (state.iteration_position == state.iteration_length) {
            // The phase countdown drops by whole passes, so a body is never cut short, and noise
            // codes do not count. With 25 left and passes of 10 it goes 25, 15, 5, and the change
            // comes after the third pass.
            if (state.until_phase_change <= state.iteration_length) {
                change_phase(state);
            } else {
                state.until_phase_change -= state.iteration_length;
            }
            start_iteration(state);
        }
        code = state.iteration[state.iteration_position++];
    }
}

std::uint64_t pattern_seed(std::uint32_t variant, std::uint32_t index)
{
    // Variant and index occupy separate halves of the word, so different pairs start from
    // different states.
    pattern_rng mix{0x7265647472616365u ^ (std::uint64_t{variant} << 32 | index)};
    return rng_next(mix);
}

pattern_shape default_shape(std::uint32_t index)
{
    // mean gaps between noise codes, from a nearly clean loop to a noisy one
    constexpr std::uint32_t noise_means[] = {4000, 2500, 1000, 500, 250, 120, 70, 40};
    constexpr std::uint32_t branch_per_mille[] = {12, 15, 25, 30, 30, 40, 40, 50};
    constexpr std::uint32_t count = sizeof noise_means / sizeof noise_means[0];
    // Indexes beyond the table start over: index 9 takes entry 1, a noise mean of 2500 and a
    // branch chance of 15 per mille.
    return pattern_shape{3, 10, 20000, noise_means[index % count], branch_per_mille[index % count]};
}

pattern_shape less_compressible_shape(std::uint32_t index)
{
    constexpr std::uint32_t noise_means[] = {22, 19, 17, 15, 13, 12, 11, 10};
    constexpr std::uint32_t count = sizeof noise_means / sizeof noise_means[0];
    return pattern_shape{10, PATTERN_LOOP_MAX, 3000, noise_means[index % count], 400};
}

}  // namespace redtrace::bench
