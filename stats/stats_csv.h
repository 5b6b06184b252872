// The tallies of a run as CSV tables (RFC 4180: quoted fields, CRLF line ends, a header row).
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "report/trace_run.h"
#include "stats/text_out.h"
#include "stats/warrior_rows.h"

namespace redtrace {

enum class csv_table {
    pairs,     // warrior,peer,djn_f,mov_i: one row per pair-matrix cell that is not zero
    opcodes,   // opcode,modifier,count: one row per executed named code, then "unnamed"
    warriors,  // warrior,djn_f,mov_i,instructions: one row per warrior index
};

// "pairs", "opcodes" or "warriors"; nothing for any other name.
std::optional<csv_table> csv_table_named(std::string_view name);

// Warriors are written as their row labels. The opcodes table ends with a row
// "unnamed,,COUNT" when codes without a name were executed.
void write_stats_csv(text_out& out, csv_table table, const trace_run& run,
                     const std::vector<warrior_row>& rows);

}  // namespace redtrace
