// The trace-report command.
#pragma once

namespace redtrace {

struct trace_read_error;

// argv[1 .. argc) are the trace files, one per warrior. Prints the page, or the diagnostic of
// the first failing file in argument order (and nothing for any file after it). Returns the
// exit status, 0 or 1. After a clean run trace_tallies and the byte totals hold its counts.
int run_trace_report(int argc, char** argv);

// Prints a failure as trace-report does: "PATH: x3\n", "x6", "read: G != L: x11", ... on
// standard output, or a block failure on standard error (zlib's "Z_ERROR: ..." line first for d3).
void print_trace_failure(const trace_read_error& failure, const char* path);

}  // namespace redtrace
