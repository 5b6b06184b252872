// Text from outside made fit for one line of a terminal.
#pragma once

#include <string>
#include <string_view>

namespace redtrace {

// `text` (any bytes) as valid UTF-8 (each maximal subpart of an ill-formed sequence as U+FFFD)
// with control characters as \n, \t, \r, \\ and \xHH, so that a hostile name can neither break
// the line nor send escape sequences.
std::string printable(std::string_view text);

}  // namespace redtrace
