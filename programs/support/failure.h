// A library's failed status as a command's diagnostic and exit status.
#pragma once

#include <string_view>

#include "common/status.h"

namespace redtrace {

// Prints the failure `s` on standard error and returns the command's exit status for it.
// Assembly errors are the assembler's own "FILE:LINE: what" lines and are printed as they
// stand; every other failure is one "<program>: <message>" line. Either is made printable.
// Every failure exits with 1.
int report_failure(std::string_view program, const status& s);

}  // namespace redtrace
