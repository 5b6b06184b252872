// Reading the warriors named on trace-battle's command line.
#pragma once

#include <string>

#include "battle/battle_parameters.h"
#include "common/redcode_warrior.h"
#include "common/status.h"

namespace redtrace {

// Loads the warrior file at `path` for a battle under `p` into `w`: Redcode source through the
// assembler, which sees WARRIORS as 2, the warriors in a round (its warnings go to standard
// error; its errors are an error_code::assembly_errors status), or with `load_file` a load file
// through the loader, whose failure keeps its code with the message prefixed by "<path>: ". A
// warrior that does not fit the parameters (longer than p.max_length) fails with its message
// prefixed by "<path>: " too.
status load_battle_warrior(const std::string& path, const battle_parameters& p, bool load_file, redcode_warrior& w);

}  // namespace redtrace
