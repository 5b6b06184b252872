// Reading the warriors named on trace-battle's command line.
#pragma once

#include <cstddef>
#include <string>

#include "battle/battle_parameters.h"
#include "battle/battle_warrior.h"
#include "common/status.h"

namespace redtrace {

// Status code of load_battle_warrior when the message holds the assembler's "FILE:LINE: what"
// lines, one per line, to be shown as they stand.
constexpr int LOAD_ASSEMBLY_FAILED = 1;

// Loads the warrior file at `path` for a battle of `warrior_count` warriors under `p` into `w`:
// Redcode source through the assembler (its warnings go to standard error), or with
// `load_file` a load file through the loader, which ends the process with its own message and
// exit status 1 on a file it rejects. A warrior that does not fit the parameters (longer than
// p.max_length) is a failed status with another code.
status load_battle_warrior(const std::string& path, const battle_parameters& p, std::size_t warrior_count,
                           bool load_file, battle_warrior& w);

}  // namespace redtrace
