// A battle run's results from its record: each warrior's totals, its rank, and the score matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "runrecord/run_record.h"

namespace redtrace {

constexpr int RESULT_PERCENT_DECIMALS = 1;  // decimals of every percentage of the results

// One meeting of two warriors, summed over every pairing between them, seen from the row's side.
struct score_cell {
    std::uint64_t rounds = 0;  // rounds played between the two (0: they did not meet)
    std::uint64_t score = 0;   // 3 x the row's wins + ties in those rounds
    std::uint64_t wins = 0;    // the row's
    std::uint64_t losses = 0;  // the row's
    std::uint64_t ties = 0;
};

// A line of a benchmark's table: per 100 rounds, the challenger's wins, losses and ties and its
// score (of 300).
struct per_100_rounds {
    double wins = 0;
    double losses = 0;
    double ties = 0;
    double score = 0;
};

struct run_results {
    std::size_t warriors = 0;  // n, as many as the record's warriors
    bool benchmark = false;    // the record's challengers > 0: they are ranked among themselves only
    // Warrior indices, best score first, equal scores by index. A benchmark ranks its challengers
    // by score per round (they may have played other numbers of rounds in a shard) and lists its
    // opponents after them by index, unranked.
    std::vector<std::uint32_t> ranked;
    std::vector<std::uint32_t> rank;    // by warrior index: 1 for the best; equal scores share one; 0 unranked
    std::vector<std::uint64_t> rounds;  // by warrior index: rounds it played in all its pairings
    std::vector<score_cell> matrix;     // n x n, [row * n + column], the row's score against the column
    // The score matrix as shown: rows and columns the ranked warriors; a benchmark's rows its
    // challengers by rank, its columns its opponents by index.
    std::vector<std::uint32_t> rows;
    std::vector<std::uint32_t> columns;
};

// The ranks, rounds and matrix of a record (its pairings name only its warriors, as
// parse_run_record checks; a pairing naming another is skipped). The totals stay the record's.
run_results make_run_results(const run_record& record);

// A benchmark's cell per 100 rounds (all 0 when they did not meet).
per_100_rounds cell_per_100_rounds(const score_cell& cell);

// A challenger's average of its lines against the opponents it met (all 0 when none).
per_100_rounds challenger_average(const run_results& results, std::uint32_t challenger);

// 100 x score / (3 x rounds): the share of the most the score could have been; none without rounds.
std::optional<double> score_percent(std::uint64_t score, std::uint64_t rounds);

}  // namespace redtrace
