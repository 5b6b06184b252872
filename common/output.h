// Checked standard output: a command's output that could not be written whole is a failure.
#pragma once

namespace redtrace {

// Flushes standard output and reports whether every write to it so far succeeded. On failure
// prints one line "<program>: error writing standard output: <reason>" on standard error and
// returns false.
bool finish_standard_output(const char* program);

}  // namespace redtrace
