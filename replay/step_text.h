// A recorded round as text: the step log for people, JSON Lines, and the core's non-empty cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/instruction.h"
#include "common/redcode_warrior.h"
#include "replay/round_steps.h"

namespace redtrace {

// Who played a recorded round, as the run knows them.
struct replay_warrior {
    std::uint32_t index = 0;  // the run's warrior index
    std::string name;         // its ;name, else its file name without folder and extension
    std::string author;
    std::string file;
    std::vector<instruction_source> source;  // per instruction its source line, when it came from source
};

struct replay_labels {
    replay_warrior warriors[2];  // a, then b
};

// One line per step: "cycle C  [W] NAME  @X  INSTRUCTION  wrote @Y NEW, @Z NEW  stored V at
// P-space I  processes P" ("loaded V from P-space I" for LDP), then, when `pspace`, the lines of
// format_pspace_text, then the outcome line. Names pass through printable(); instructions are in
// load-file form.
std::string format_step_log(const round_recording& r, const replay_labels& labels, bool pspace = false);

// One JSON object per step, {"cycle","warrior","address","instruction","processes","writes"} and
// "pspace":{"index","value"} for LDP and STP, then, when `pspace`, the line of
// format_pspace_json, then {"end":true,"winner":W or null,"cycles":C,"executed":[a,b]}, one per
// line.
std::string format_step_json(const round_recording& r, const replay_labels& labels, bool pspace = false);

// "P-space of [W] NAME before the round: V0 V1 ..." for a then b, then the same after the round.
std::string format_pspace_text(const round_recording& r, const replay_labels& labels);

// {"pspace":{"before":[[a's],[b's]],"after":[[a's],[b's]]}} and a newline.
std::string format_pspace_json(const round_recording& r);

// One line "ADDRESS INSTRUCTION" per cell that is not DAT.F $0, $0, in address order.
std::string format_core(const std::vector<instruction>& core, std::uint32_t core_size);

// The load-file text of one cell.
std::string instruction_text(instruction cell, std::uint32_t core_size);

}  // namespace redtrace
