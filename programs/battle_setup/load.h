// Reading the warriors named on the command line of trace-battle and trace-replay.
#pragma once

#include <string>

#include "common/battle_parameters.h"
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

// A warrior's name in results: the name it gives itself (;name), else the name of its file
// without folder and extension (a load file has no name).
std::string warrior_name(const redcode_warrior& w, const std::string& file);

}  // namespace redtrace
