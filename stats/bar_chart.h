// Bar charts of a run in SVG: the executed instructions by name, and per-warrior columns.
#pragma once

#include <vector>

#include "report/trace_run.h"
#include "stats/text_out.h"
#include "stats/warrior_rows.h"

namespace redtrace {

// <svg id="opcode-bars">: one horizontal <rect class="bar"> per executed named code (in code
// order) and one for the unnamed codes when there are any, each with its count and share as a
// <title> and in text beside it. The axis is logarithmic when the counts span LOG_SCALE_SPAN.
void write_opcode_bars(text_out& out, const trace_run& run);

// <svg id="warrior-bars">: three strips, instructions, DJN.F and MOV.I, with one column
// (<rect class="bar">) per warrior in index order, each with its label and exact count as a
// <title>; labels under the last strip are thinned to fit. Each strip has its own scale.
void write_warrior_bars(text_out& out, const std::vector<warrior_row>& rows);

}  // namespace redtrace
