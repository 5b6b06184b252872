// trace-stats: the tallies of a run over trace files as a summary, JSON, CSV or an HTML page.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/output.h"
#include "programs/support/command_line.h"
#include "programs/support/failure.h"
#include "programs/trace_stats/stats_options.h"
#include "report/trace_run.h"
#include "stats/html_page.h"
#include "stats/listings.h"
#include "stats/results_text.h"
#include "stats/round_losses.h"
#include "stats/run_folder.h"
#include "stats/stats_csv.h"
#include "stats/stats_json.h"
#include "stats/text_summary.h"
#include "stats/warrior_rows.h"

namespace {

// Tallies a run's trace files, given one by one or through a run folder, and writes them in one
// chosen format. Requests that depend on a folder's record are refused before any trace is read.
// The record and, if asked for, the rounds log are loaded next, then the traces are run and
// compared with the record. Rows are built and written only once all of that has succeeded, so a
// run that fails a check yields no tallies.
constexpr const char* PROGRAM_NAME = "trace-stats";

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    stats_options options;
    if (const command_start start = start_command(argc, argv, TRACE_STATS_COMMAND, options); !start.run()) {
        return start.exit_status;
    }

    // One argument that is a folder: the run recorded there.
    std::error_code not_a_folder;
    // Only a lone argument can be a folder. With the error code, a path that cannot be examined is
    // treated as a trace file instead of raising an exception.
    const bool folder_given =
        options.files.size() == 1 && std::filesystem::is_directory(options.files[0], not_a_folder);
    // These three checks are made here because finish_stats_options sees only the words of the
    // command line, not whether one of them is a directory.
    if (!folder_given && options.format == stats_format::csv && csv_table_needs_record(options.table)) {
        return command_usage_error(TRACE_STATS_COMMAND, "the results, matrix and benchmark tables need a run's folder");
    }
    if (!folder_given && options.listings) {
        return command_usage_error(TRACE_STATS_COMMAND, "--listings needs a run's folder");
    }
    if (!folder_given && options.rounds) {
        return command_usage_error(TRACE_STATS_COMMAND, "--rounds needs a run's folder");
    }
    run_folder folder;
    std::vector<const char*> paths = options.files;
    if (folder_given) {
        status read = read_run_folder(options.files[0], folder);
        if (!read.ok()) {
            print_diagnostic(PROGRAM_NAME, read.message);
            return 1;
        }
        // The pointers refer to strings owned by folder.trace_paths, so folder must stay alive and
        // unchanged until the output is written.
        paths.clear();
        for (const std::string& path : folder.trace_paths) {
            paths.push_back(path.c_str());
        }
    }
    const run_record* record = folder_given ? &folder.record : nullptr;
    run_losses losses;
    // --rounds without a folder was refused above, so files[0] is the folder and its record has
    // been read.
    if (options.rounds) {
        if (status read = read_round_losses(folder, options.files[0], losses); !read.ok()) {
            print_diagnostic(PROGRAM_NAME, read.message);
            return 1;
        }
    }

    trace_run run;
    status result = run_trace_files(paths, run);
    if (!result.ok()) {
        return report_failure(PROGRAM_NAME, result);
    }
    // An ok status does not mean that every trace was good: a bad file is reported in run.failure.
    // Its file_index counts in paths, which must therefore keep the order it was passed in.
    if (run.failure) {
        // One line whatever the path holds: print_diagnostic makes it printable.
        const trace_failure& failure = *run.failure;
        print_diagnostic(PROGRAM_NAME, std::string(paths[failure.file_index]) + ": offset " +
                                           std::to_string(failure.error.offset) + ": " + failure.error.message);
        return 1;
    }
    if (folder_given) {
        // Needs the finished tallies, and has to precede the rows, which take their labels from
        // the record.
        status matched = check_run_folder_traces(folder, run);
        if (!matched.ok()) {
            print_diagnostic(PROGRAM_NAME, matched.message);
            return 1;
        }
    }

    std::vector<warrior_row> rows = make_warrior_rows(run, paths);
    if (record != nullptr) {
        label_rows_by_name(*record, rows);
    }
    text_out out;
    out.file = stdout;
    switch (options.format) {
    case stats_format::summary:
        write_text_summary(out, run, rows);
        if (record != nullptr) {
            write_results_text(out, *record);
        }
        // losses was filled above exactly when options.rounds is set, so the flag guards its use
        // here.
        if (record != nullptr && options.rounds) {
            write_round_losses_text(out, *record, losses);
        }
        if (record != nullptr && options.listings) {
            write_listings_text(out, *record);
        }
        break;
    case stats_format::json: write_stats_json(out, run, paths, rows, record); break;
    case stats_format::csv: write_stats_csv(out, options.table, run, rows, record); break;
    // A null pointer stands for --rounds not given, which keeps that case distinct from a run
    // whose losses are empty.
    case stats_format::html: write_html_page(out, run, rows, record, options.rounds ? &losses : nullptr); break;
    }
    // Text still held by out has to reach stdout before finish_standard_output decides the exit
    // status.
    text_flush(out);
    return finish_standard_output(PROGRAM_NAME) ? 0 : 1;
}
