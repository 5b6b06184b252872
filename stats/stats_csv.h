// The tallies of a run as CSV tables (RFC 4180: quoted fields, CRLF line ends, a header row).
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "report/trace_run.h"
#include "runrecord/run_record.h"
#include "stats/text_out.h"
#include "stats/warrior_rows.h"

namespace redtrace {

enum class csv_table {
    pairs,     // warrior,peer,djn_f,mov_i: one row per pair-matrix cell that is not zero
    opcodes,   // opcode,modifier,count: one row per executed named code, then "unnamed"
    warriors,  // warrior,djn_f,mov_i,instructions: one row per warrior index
    // Only for a run's folder (they read its record):
    results,  // rank,warrior,author,wins,losses,ties,score,rounds,percent: one row per warrior in rank order
    matrix,   // warrior,opponent,rounds,score,percent: one row per ordered pair that met, in index order
              // (a benchmark: the challengers' rows only)
    // challenger,opponent,rounds,wins,losses,ties,score: a benchmark's lines per 100 rounds, each
    // challenger's ending with its average (opponent empty); only the header for a round robin
    benchmark,
};

// Whether the table is made from a run's record rather than from trace files alone.
bool csv_table_needs_record(csv_table table);

// "pairs", "opcodes", "warriors", "results", "matrix" or "benchmark"; nothing for any other name.
std::optional<csv_table> csv_table_named(std::string_view name);

// Warriors are written as their row labels. The opcodes table ends with a row
// "unnamed,,COUNT" when codes without a name were executed. The results and matrix tables name
// warriors by their names and need `record` (without one they are written empty but for the
// header); percentages have RESULT_PERCENT_DECIMALS decimals.
void write_stats_csv(text_out& out, csv_table table, const trace_run& run, const std::vector<warrior_row>& rows,
                     const run_record* record = nullptr);

}  // namespace redtrace
