// The trace analysis: every trace file of a run, in order, into the tallies.
#pragma once

namespace redtrace {

// Reads the trace file at `path` into trace_tallies and the byte totals; init_tallies must
// have run. Returns 0, or a trace_status after printing its diagnostic on standard output.
// A malformed block ends the process with its message on standard error and exit status 1.
int analyze_trace_file(const char* path);

// The trace-report command: argv[1 .. argc) are the trace files, one per warrior. Prints the
// page, or the first failing file's diagnostic. Returns the exit status, 0 or 1.
int run_trace_report(int argc, char** argv);

}  // namespace redtrace
