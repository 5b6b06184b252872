// The tallies of a run as one self-contained HTML page of pictures: inline SVG and CSS only.
#pragma once

#include <vector>

#include "report/trace_run.h"
#include "runrecord/run_record.h"
#include "stats/round_losses.h"
#include "stats/text_out.h"
#include "stats/warrior_rows.h"

namespace redtrace {

// The totals, the DJN.F and MOV.I heat maps of the pair matrix (ids "heat-djn-f" and
// "heat-mov-i"), the executed instructions by opcode and modifier ("opcode-bars") and the
// per-warrior columns ("warrior-bars"). With a run's `record` the results come first (the
// table "results" and the score matrix "score-matrix", see results_html.h) and the warriors'
// annotated listings last (listings.h); with `losses` too, the rounds lost per pairing come
// after the results (round_losses.h). No script, nothing fetched; labels, names and authors
// escaped.
void write_html_page(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows,
                     const run_record* record = nullptr, const run_losses* losses = nullptr);

}  // namespace redtrace
