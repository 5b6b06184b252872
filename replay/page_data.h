// The viewer page's round data: the round as one JSON object, its steps a few bytes per turn.
#pragma once

#include <cstdint>
#include <string>

#include "replay/round_steps.h"
#include "replay/step_text.h"

namespace redtrace {

// The round as the JSON object the page's script reads (docs/trace-replay.md, "The page's data"):
// the sizes, outcome and warriors (each with its source lines when known and the start of its
// queue after the round), the P-space before the round, the initial core as [address, cell,
// owner] entries, the distinct cells as [word, A, B] entries referred to by index, the steps as
// base64 bytes (per turn a head byte, the distance from the warrior's previous address, the
// processes when they change by more than one, an STP's location and value, and per write its
// distance and cell index, a new cell's fields following its index), and the instruction set's names with the word's
// layout. Text from the warriors goes through json_put_string; the result may hold any character JSON allows, so a page
// embedding it escapes what its element cannot hold.
std::string format_page_data(const round_recording& r, const replay_labels& labels, std::uint32_t open_cycle);

}  // namespace redtrace
