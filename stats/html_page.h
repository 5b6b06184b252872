// The tallies of a run as one self-contained HTML page of pictures: inline SVG and CSS only.
#pragma once

#include <vector>

#include "report/trace_run.h"
#include "stats/text_out.h"
#include "stats/warrior_rows.h"

namespace redtrace {

// The totals, the DJN.F and MOV.I heat maps of the pair matrix (ids "heat-djn-f" and
// "heat-mov-i"), the executed instructions by opcode and modifier ("opcode-bars") and the
// per-warrior columns ("warrior-bars"). No script, nothing fetched; labels escaped.
void write_html_page(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows);

}  // namespace redtrace
