// An assembled warrior as the text of a load file.
#pragma once

#include <cstdint>
#include <string>

#include "common/redcode_warrior.h"

namespace redtrace {

// The load-file text of `w`: ";redcode-94", ";name" and ";author" lines when they are not empty,
// "ORG start", "PIN pin" when it has one, one line per instruction (append_load_file_instruction,
// common/load_file_text.h), then "END". core_size is positive.
// The loader reads it back, with the same core_size, into the same instructions, start and PIN.
std::string format_load_file(const redcode_warrior& w, std::int64_t core_size);

}  // namespace redtrace
