// The tallies of a run as a short plain-text summary for a terminal.
#pragma once

#include <span>
#include <vector>

#include "report/trace_run.h"
#include "stats/text_out.h"
#include "stats/warrior_rows.h"

namespace redtrace {

constexpr std::size_t SUMMARY_TOP_COUNT = 10;    // most executed instructions listed
constexpr std::size_t SUMMARY_LABEL_WIDTH = 40;  // longest warrior label shown whole

// Totals (instructions, checksum, byte totals and their compression ratio), the
// SUMMARY_TOP_COUNT most executed instructions with their share of all, and per warrior its
// DJN.F and MOV.I sums and its instructions. Labels are shown with printable(); one longer than
// SUMMARY_LABEL_WIDTH keeps its end (where a path has its file name) after "...".
void write_text_summary(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows);

}  // namespace redtrace
