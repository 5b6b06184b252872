// An assembled warrior as the loader takes it: its record, and the text of a load file.
#pragma once

#include <string>

#include "assembler/assemble.h"
#include "common/status.h"
#include "loader/warrior.h"

namespace redtrace {

constexpr int STATUS_TOO_LONG_FOR_LOADER = 1;  // the warrior holds more than MAX_WARRIOR_LENGTH

// Fills `out` (code, length, start, has_pin, pin; number is left alone). Fails with
// STATUS_TOO_LONG_FOR_LOADER, `out` untouched, when the warrior is longer than the record holds.
status to_loader_warrior(const assembled_warrior& in, warrior* out);

// The load-file text of `w`: ";redcode-94", ";name" and ";author" lines when they are not empty,
// "ORG start", "PIN pin" when it has one, one "OPC.MOD Mv, Mv" line per instruction with each
// value shown as a signed offset (above core_size / 2 it is shown less core_size), then "END".
// The loader reads it back, with the same core_size, into the same record.
std::string format_load_file(const assembled_warrior& w, std::int64_t core_size);

}  // namespace redtrace
