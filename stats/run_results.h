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
};

struct run_results {
    std::size_t warriors = 0;           // n, as many as the record's warriors
    std::vector<std::uint32_t> ranked;  // warrior indices, best score first, equal scores by index
    std::vector<std::uint32_t> rank;    // by warrior index: 1 for the best; equal scores share one
    std::vector<std::uint64_t> rounds;  // by warrior index: rounds it played in all its pairings
    std::vector<score_cell> matrix;     // n x n, [row * n + column], the row's score against the column
};

// The ranks, rounds and matrix of a record (its pairings name only its warriors, as
// parse_run_record checks; a pairing naming another is skipped). The totals stay the record's.
run_results make_run_results(const run_record& record);

// 100 x score / (3 x rounds): the share of the most the score could have been; none without rounds.
std::optional<double> score_percent(std::uint64_t score, std::uint64_t rounds);

}  // namespace redtrace
