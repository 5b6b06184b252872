// The trace-report command.
#pragma once

namespace redtrace {

// argv[1 .. argc) are the trace files, one per warrior. Prints the page, or the diagnostic of
// the first failing file in argument order (and nothing for any file after it). Returns the
// exit status, 0 or 1.
int run_trace_report(int argc, char** argv);

}  // namespace redtrace
