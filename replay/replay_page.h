// The viewer page of a recorded round: one self-contained HTML file.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "replay/round_steps.h"
#include "replay/step_text.h"

namespace redtrace {

// The page: the core as a grid coloured by the warrior that last wrote each cell, a slider over
// the cycles with play, pause, step and speed, both warriors' process counts as a chart, the cell
// under the pointer, the names and the outcome. It opens at `open_cycle`, or at the cycle its URL
// names with "#cycle=C". The round's data is embedded as JSON (every '<', '>' and '&' written as
// \u00XX) holding the steps as a base64 string of varints; everything from the warriors is data,
// escaped where it is written.
std::string format_replay_page(const round_recording& r, const replay_labels& labels, std::uint32_t open_cycle);

}  // namespace redtrace
