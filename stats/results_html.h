// A battle run's results as a part of the HTML page: the ranked table and the score matrix.
#pragma once

#include "runrecord/run_record.h"
#include "stats/text_out.h"

namespace redtrace {

// <h2>Results</h2>, a <table id="results"> of the warriors in rank order (rank, name, author,
// wins, losses, ties, score, rounds, % of max), and an <svg id="score-matrix" class="score">:
// rows and columns in rank order, each cell (a <rect class="cell ...">) coloured by the row's
// score against the column as a percentage of 3 x their rounds on a linear scale (class "cn",
// grey, where they did not meet), its <title> giving both names, the score, the rounds and the
// percentage; the percentage is also written in cells large enough for it. Beyond
// HEAT_MAP_MAX_SIDE warriors a cell sums a block of rank-consecutive warriors. Every name and
// author is escaped as text. Needs the colour classes of put_color_classes in the page's style.
// A benchmark record (challengers > 0) starts with a table per challenger (<table id="benchmark-C">)
// of its lines per 100 rounds against each opponent and its average; the results rank the
// challengers only, and the matrix has the challengers by rank as rows and the opponents as columns.
void write_results_html(text_out& out, const run_record& record);

// The <svg id="score-matrix"> of write_results_html alone, in its <figure>.
void write_score_matrix_html(text_out& out, const run_record& record);

// The CSS rules the results need beside the page's own.
extern const std::string_view RESULTS_STYLE;

}  // namespace redtrace
