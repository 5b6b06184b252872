// trace-stats: the tallies of a run over trace files as a summary, JSON, CSV or an HTML page.
#include <cstdio>
#include <string>

#include "common/output.h"
#include "common/terminal_text.h"
#include "programs/support/command_line.h"
#include "programs/support/failure.h"
#include "programs/trace_stats/stats_options.h"
#include "report/trace_run.h"
#include "stats/html_page.h"
#include "stats/stats_csv.h"
#include "stats/stats_json.h"
#include "stats/text_summary.h"
#include "stats/warrior_rows.h"

namespace {

constexpr const char* PROGRAM_NAME = "trace-stats";

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    const std::string usage = format_help(TRACE_STATS_TEXT, trace_stats_option_docs());
    stats_options options;
    std::string error = parse_stats_options(argc, argv, options);
    if (!error.empty()) {
        return usage_error(PROGRAM_NAME, error, usage);
    }
    if (options.help) {
        return print_help(PROGRAM_NAME, usage);
    }
    if (options.version) {
        return print_version(PROGRAM_NAME);
    }

    trace_run run;
    status result = run_trace_files(options.files, run);
    if (!result.ok()) {
        return report_failure(PROGRAM_NAME, result);
    }
    if (run.failure) {
        // One line whatever the path holds: printable() escapes control characters.
        const trace_failure& failure = *run.failure;
        print_diagnostic(PROGRAM_NAME, printable(options.files[failure.file_index]) + ": offset " +
                                           std::to_string(failure.offset) + ": " + failure.message);
        return 1;
    }

    std::vector<warrior_row> rows = make_warrior_rows(run, options.files);
    text_out out;
    out.file = stdout;
    switch (options.format) {
    case stats_format::summary: write_text_summary(out, run, rows); break;
    case stats_format::json: write_stats_json(out, run, options.files, rows); break;
    case stats_format::csv: write_stats_csv(out, options.table, run, rows); break;
    case stats_format::html: write_html_page(out, run, rows); break;
    }
    text_flush(out);
    return finish_standard_output(PROGRAM_NAME) ? 0 : 1;
}
