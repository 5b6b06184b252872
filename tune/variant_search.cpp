// Grid, random and refining searches over the tuned constants.
#include "tune/variant_search.h"

#include <algorithm>
#include <set>

#include "battle/random.h"

namespace redtrace {

// Turns a search mode and a budget into batches of variants and hands them to the caller's score
// callback, which does the scoring. Grid and random send one batch and ignore its scores. Refine
// feeds the scores back: the best of a random first batch becomes the centre, and later batches
// hold its neighbours.
const char* tune_search_name(tune_search search)
{
    switch (search) {
    case tune_search::random: return "random";
    case tune_search::refine: return "refine";
    case tune_search::grid: break;
    }
    return "grid";
}

// Compares against tune_search_name, so both directions share one spelling; on failure `search` is
// left as it was.
bool tune_search_named(std::string_view name, tune_search& search)
{
    for (tune_search s : {tune_search::grid, tune_search::random, tune_search::refine}) {
        if (name == tune_search_name(s)) {
            search = s;
            return true;
        }
    }
    return false;
}

namespace {

// `count` distinct grid indexes drawn from `seed`, in the order drawn; the whole grid in order
// when it is no larger.
std::vector<std::uint64_t> drawn_indexes(std::uint64_t size, std::uint64_t count, std::uint64_t seed)
{
    std::vector<std::uint64_t> drawn;
    if (count >= size) {
        for (std::uint64_t k = 0; k < size; ++k) {
            drawn.push_back(k);
        }
        return drawn;
    }
    // Its own stream, apart from the placements' generators of the pairings.
    splitmix64 generator = pairing_generator(seed, UINT64_MAX);
    std::set<std::uint64_t> seen;
    // Draws at or above the largest multiple of `size` are redrawn, or the modulo would favour low
    // indexes: for size 10 the limit ends in 610 and the top six values are rejected.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % size;
    // Ends because `count` is below `size` here, so an unseen index always remains.
    while (drawn.size() < count) {
        std::uint64_t x = splitmix64_next(generator);
        if (x >= limit) {
            continue;
        }
        if (seen.insert(x % size).second) {
            drawn.push_back(x % size);
        }
    }
    return drawn;
}

}  // namespace

void run_tune_search(std::span<const tuned_constant> constants, tune_search search, std::uint64_t budget,
                     std::uint64_t seed, const score_batch& score)
{
    const std::uint64_t size = grid_size(constants);
    if (search == tune_search::grid) {
        std::vector<variant_values> batch;
        for (std::uint64_t k = 0; k < size && k < budget; ++k) {
            batch.push_back(grid_variant(constants, k));
        }
        score(batch);
        return;
    }
    // Refine draws at least one point to start from: budget 1 gives 1, budget 9 gives 4.
    const std::uint64_t first = search == tune_search::random ? budget : std::max<std::uint64_t>(1, budget / 2);
    std::vector<variant_values> batch;
    for (std::uint64_t index : drawn_indexes(size, std::min(first, budget), seed)) {
        batch.push_back(grid_variant(constants, index));
    }
    std::vector<double> scores = score(batch);
    // A budget of 0 leaves the batch empty, and there would be no best element to read below.
    if (search == tune_search::random || batch.empty()) {
        return;
    }
    std::set<variant_values> seen(batch.begin(), batch.end());
    std::uint64_t spent = batch.size();
    std::size_t best_at = static_cast<std::size_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
    variant_values best = batch[best_at];
    double best_score = scores[best_at];
    // Steps in units of each constant's STEP.
    std::vector<std::int64_t> steps;
    for (const tuned_constant& c : constants) {
        // 21 values give steps of 5, then 2, then 1; 3 values start at 1 rather than 0.
        steps.push_back(std::max<std::int64_t>(1, constant_value_count(c) / 4));
    }
    while (spent < budget) {
        std::vector<variant_values> neighbours;
        for (std::size_t k = 0; k < constants.size(); ++k) {
            for (std::int64_t sign : {-1, 1}) {
                variant_values v = best;
                const std::int64_t moved = v[k] + sign * steps[k] * constants[k].step;
                // Near an end the move is cut short: from 90 by 20 with high 100 it lands on 100.
                v[k] = std::clamp(moved, constants[k].low, constants[k].high);
                // `seen` also drops a move clamped back onto the best itself.
                if (on_grid(constants, v) && seen.insert(v).second && spent + neighbours.size() < budget) {
                    neighbours.push_back(v);
                }
            }
        }
        bool moved = false;
        if (!neighbours.empty()) {
            scores = score(neighbours);
            spent += neighbours.size();
            for (std::size_t k = 0; k < neighbours.size(); ++k) {
                // Strictly greater, so equal scores never move the centre.
                if (scores[k] > best_score) {
                    best_score = scores[k];
                    best = neighbours[k];
                    moved = true;
                }
            }
        }
        if (!moved) {
            // Steps shrink together, also when no new neighbour was left to score.
            if (std::all_of(steps.begin(), steps.end(), [](std::int64_t s) { return s == 1; })) {
                return;
            }
            for (std::int64_t& s : steps) {
                s = std::max<std::int64_t>(1, s / 2);
            }
        }
    }
}

}  // namespace redtrace
