// A battle run's results as plain text: the ranked table and the score matrix.
#pragma once

#include "runrecord/run_record.h"
#include "stats/text_out.h"

namespace redtrace {

// "results": one line per warrior in rank order (rank, name, wins, losses, ties, score and the
// score as a percentage of 3 x its rounds), then "score matrix": rows in rank order labelled
// "RANK NAME", columns by rank, each cell the row's score against the column as a percentage of
// 3 x the rounds between them, "-" where they did not meet. Names are shown with printable(),
// a long one keeps its end after "...". A benchmark record (challengers > 0) starts with
// "benchmark": per challenger by rank, its wins, losses, ties and score per 100 rounds against each
// opponent and their average; its results rank the challengers only ("-" for the opponents after
// them) and its matrix has the challengers as rows and the opponents (numbered in a list) as columns.
void write_results_text(text_out& out, const run_record& record);

}  // namespace redtrace
