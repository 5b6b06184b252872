// A recorded round as text: the step log for people, JSON Lines, and the core's non-empty cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/instruction.h"
#include "replay/round_steps.h"

namespace redtrace {

// Who played a recorded round, as the run knows them.
struct replay_warrior {
    std::uint32_t index = 0;  // the run's warrior index
    std::string name;         // its ;name, else its file name without folder and extension
    std::string author;
    std::string file;
};

struct replay_labels {
    replay_warrior warriors[2];  // a, then b
};

// One line per step: "cycle C  [W] NAME  @X  INSTRUCTION  wrote @Y NEW, @Z NEW  processes P",
// then the outcome line. Names pass through printable(); instructions are in load-file form.
std::string format_step_log(const round_recording& r, const replay_labels& labels);

// One JSON object per step, {"cycle","warrior","address","instruction","processes","writes"},
// then {"end":true,"winner":W or null,"cycles":C,"executed":[a,b]}, one per line.
std::string format_step_json(const round_recording& r, const replay_labels& labels);

// One line "ADDRESS INSTRUCTION" per cell that is not DAT.F $0, $0, in address order.
std::string format_core(const std::vector<instruction>& core, std::uint32_t core_size);

// The load-file text of one cell.
std::string instruction_text(instruction cell, std::uint32_t core_size);

}  // namespace redtrace
