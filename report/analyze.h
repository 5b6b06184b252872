// The trace analysis of one file at a time, into the process-wide tallies.
#pragma once

namespace redtrace {

// Reads the trace file at `path` into trace_tallies and the byte totals; init_tallies must
// have run. Returns 0, or a trace_status after printing its diagnostic on standard output.
// A malformed block ends the process with its message on standard error and exit status 1.
int analyze_trace_file(const char* path);

}  // namespace redtrace
