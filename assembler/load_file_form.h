// An assembled warrior as the text of a load file.
#pragma once

#include <cstdint>
#include <string>

#include "common/redcode_warrior.h"

namespace redtrace {

// The load-file text of `w`: ";redcode-94", ";name" and ";author" lines when they are not empty,
// "ORG start", "PIN pin" when it has one, one "OPC.MOD Mv, Mv" line per instruction with each
// value shown as a signed offset (above core_size / 2 it is shown less core_size), then "END".
// The loader reads it back, with the same core_size, into the same instructions, start and PIN.
std::string format_load_file(const redcode_warrior& w, std::int64_t core_size);

// One instruction's line of that text, without the newline: "OPC.MOD Mv, Mv".
std::string format_load_file_instruction(const instruction& cell, std::int64_t core_size);

}  // namespace redtrace
