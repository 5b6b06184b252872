// The tallies of a run as one JSON document.
#pragma once

#include <span>
#include <vector>

#include "report/trace_run.h"
#include "runrecord/run_record.h"
#include "stats/text_out.h"
#include "stats/warrior_rows.h"

namespace redtrace {

// One object with the members
//   "warriors": [{"index": r, "files": [path, ...]}, ...] for r = 0 .. n-1,
//   "files": [{"path": p, "warrior_index": w, "instruction_count": c}, ...] in argument order,
//   "histogram": {"OPCODE.MODIFIER": count, ..., "unnamed": count} (executed named codes),
//   "pair_matrix": {"djn_f": n x n, "mov_i": n x n} (rows are warriors, cells peers),
//   "instruction_count", "checksum", "physical_bytes", "logical_bytes".
// With a run's `record` (trace-stats DIR) the last member is
//   "results": {"run": id or null, "warriors": [{"name", "author" (null when none), "file",
//   "rank", "wins", "losses", "ties", "score", "rounds", "percent"}, ...] by index,
//   "ranked": [indices, best first], "matrix": n x n percentages of 3 x the rounds between row
//   and column (null where they did not meet), "matrix_rounds": n x n those rounds}.
// A benchmark record (challengers > 0) ranks its challengers only ("rank" null for an opponent,
// "ranked" the challengers), its "matrix" and "matrix_rounds" have the challengers as rows and the
// opponents as columns, by index, and "benchmark": {"challengers": [...], "opponents": [...],
// "table": per challenger [{"opponent", "rounds", "wins", "losses", "ties", "score"}, ...] per 100
// rounds, "average": [{"challenger", "wins", "losses", "ties", "score"}, ...]} comes before them.
// Percentages have RESULT_PERCENT_DECIMALS decimals.
// Integers are written in full (64 bits); strings are valid UTF-8 (bytes of a path that are not
// become U+FFFD). Ends with a newline.
void write_stats_json(text_out& out, const trace_run& run, std::span<const char* const> paths,
                      const std::vector<warrior_row>& rows, const run_record* record = nullptr);

}  // namespace redtrace
