// The search over a grid of constants: every point, random points, or random points and then a
// local search around the best with shrinking steps.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "tune/tuned_constant.h"

namespace redtrace {

enum class tune_search { grid, random, refine };

// "grid", "random", "refine"; the reverse fails on any other text.
const char* tune_search_name(tune_search search);
bool tune_search_named(std::string_view name, tune_search& search);

// Scores a batch of variants, in order; a variant that cannot be played scores below any other.
using score_batch = std::function<std::vector<double>(const std::vector<variant_values>& batch)>;

// Runs the search, handing `score` its batches; at most `budget` variants in all, each once.
// grid: every point in grid order (the caller checks it fits the budget); random: `budget`
// distinct points (the whole grid when it is no larger) drawn from `seed`; refine: half the
// budget drawn so, then from the best point steps of a quarter of each range and smaller, to
// its neighbours one constant at a time, moving to a better one, halving the steps when none is,
// until the steps are one and no neighbour is better or the budget is spent. Deterministic.
void run_tune_search(std::span<const tuned_constant> constants, tune_search search, std::uint64_t budget,
                     std::uint64_t seed, const score_batch& score);

}  // namespace redtrace
