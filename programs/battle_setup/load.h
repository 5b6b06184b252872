// Reading the warriors named on the command line of trace-battle and trace-replay, and the
// messages of a load file that fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/battle_parameters.h"
#include "common/redcode_warrior.h"
#include "common/status.h"

namespace redtrace {

// Reads the warrior file at `path` once (a regular file of at most WARRIOR_FILE_MAX_BYTES,
// common/file_bytes.h; anything else fails with load_cannot_open, "PATH: can't open file: WHY")
// and, when `sha256` is given, stores the SHA-256 of those bytes in it. Then parses the same
// bytes for a battle under `p` into `w`: Redcode source through the assembler, which sees
// WARRIORS as 2, the warriors in a round (its warnings go to standard error; its errors are an
// error_code::assembly_errors status), or with `load_file` a load file through the loader, whose
// failure keeps its code and message with "PATH:LINE: " in front (load_file_message); then, when
// the same bytes assemble as Redcode source, `note` (when given) is set to "PATH: note: the file
// reads as Redcode source: drop --load-file to assemble it", else emptied. A warrior that does
// not fit the parameters (longer than p.max_length) fails with its message prefixed by "PATH: ".
status load_battle_warrior(const std::string& path, const battle_parameters& p, bool load_file, redcode_warrior& w,
                           std::string* sha256 = nullptr, std::string* note = nullptr);

// Loads the load-file text `text` (a run's record holds one per warrior) under `p` into `w`,
// checked for the battle; `where` names it in messages as PATH does above.
status load_battle_warrior_text(std::string_view text, const std::string& where, const battle_parameters& p,
                                redcode_warrior& w);

// The loader's message with "FILE:LINE: " in front ("FILE: " when no line was read).
std::string load_file_message(const std::string& file, std::uint32_t line, const std::string& message);

// Whether `bytes`, which failed as a load file, assemble as Redcode source under `p` without an
// error: then the file is source given where a load file was expected.
bool reads_as_source(std::string_view bytes, const std::string& file, const redcode_parameters& p);

// A warrior's name in results: the name it gives itself (;name), else the name of its file
// without folder and extension (a load file has no name).
std::string warrior_name(const redcode_warrior& w, const std::string& file);

}  // namespace redtrace
