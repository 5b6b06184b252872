// Reading the warriors named on trace-battle's command line.
#pragma once

#include <string>

#include "battle/battle_parameters.h"
#include "battle/battle_warrior.h"
#include "common/status.h"

namespace redtrace {

// Loads the warrior file at `path` for a battle under `p` into `w`. A file the loader rejects
// ends the process with the loader's message and exit status 1; a warrior that does not fit
// the parameters (longer than p.max_length) is returned as a failed status.
status load_battle_warrior(const std::string& path, const battle_parameters& p, battle_warrior& w);

}  // namespace redtrace
