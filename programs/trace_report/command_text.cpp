// What trace-report's man page says.
#include "programs/trace_report/command_text.h"

namespace redtrace {

// Supplies the wording of trace-report's man page, from the synopsis to the exit statuses. It has
// no effect on what the command does, so a change in its arguments, diagnostics or exit status has
// to be repeated here by hand.
const command_text TRACE_REPORT_TEXT = {
    .name = "trace-report",
    .summary = "the HTML report of a run's trace files",
    .synopsis = "trace-report TRACE_FILE...",
    .description =
        "Reads the trace files of a run, one per warrior, and prints the run's HTML report on\n"
        "standard output. Every argument is a trace file: the command takes no options. The\n"
        "first file that fails, in argument order, ends the run with its diagnostic.\n",
    .footer = "",
    .exit_status =
        "0 when the page was written, 1 when a trace file is bad (its diagnostic on standard output,\n"
        "or on standard error for a bad compressed block) or the page could not be written.\n",
    .help_column = 0,
};

}  // namespace redtrace
