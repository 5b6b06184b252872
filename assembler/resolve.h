// Resolution: the first pass's statements, labels now known, into the warrior and its messages.
#pragma once

#include <string_view>

#include "assembler/assemble.h"
#include "assembler/first_pass.h"

namespace redtrace {

// Evaluates every operand, the start, PIN and the assertions of `pass` and words its errors as
// "FILE:LINE: message" lines; `file_name` only prefixes them.
assembly_result resolve(first_pass& pass, std::string_view file_name, const redcode_parameters& parameters);

}  // namespace redtrace
