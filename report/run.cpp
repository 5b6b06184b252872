// The trace-report command: the run over every trace file as a value, then the page.
#include "report/run.h"
#include "blockstream/block_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "blockstream/block_codec.h"
#include "blockstream/byte_totals.h"
#include "common/output.h"
#include "common/terminal_text.h"
#include "report/html_report.h"
#include "report/tallies.h"
#include "report/trace_run.h"
#include "tracefile/trace_format.h"

namespace redtrace {

namespace {

constexpr const char* PROGRAM_NAME = "trace-report";

// The last run of the command: the process-wide tallies point into its pair matrix.
trace_run& command_run()
{
    static trace_run run;
    return run;
}

// The process-wide tallies and byte totals, for the callers that read them after a run.
bool fill_tallies(trace_run& run)
{
    if (!share_pair_matrix(run.warrior_count, run.pair_matrix.data())) {
        return false;
    }
    std::copy(run.histogram.begin(), run.histogram.end(), trace_tallies.histogram.begin());
    trace_tallies.instruction_count = run.instruction_count;
    trace_tallies.checksum = run.checksum;
    block_byte_totals.physical_bytes += run.physical_bytes;
    block_byte_totals.logical_bytes += run.logical_bytes;
    return true;
}

}  // namespace

void print_trace_failure(const trace_read_error& failure, const char* path)
{
    if (const char* block_code = block_failure_code(failure.code)) {
        if (failure.zlib_status != Z_OK) {
            print_zlib_error(failure.zlib_status);
        }
        print_block_failure(block_code);
        return;
    }
    const trace_status status = trace_status_of(failure.code);
    switch (status) {
    case TRACE_OK: break;
    case TRACE_CANNOT_OPEN:
        // The path as given, unless it holds what a terminal would act on.
        std::printf("%s: x3\n", without_terminal_controls(path).c_str());
        break;
    case TRACE_BAD_CODE:
        std::printf("%i = %i x7", static_cast<int>(failure.first), static_cast<int>(failure.second));
        break;
    case TRACE_LENGTH_MISMATCH: std::printf("read: %u != %u: x11", failure.first, failure.second); break;
    default: std::printf("x%d", static_cast<int>(status)); break;
    }
}

int run_trace_report(int argc, char** argv)
{
    auto n = static_cast<std::uint32_t>(argc > 0 ? argc - 1 : 0);
    std::span<const char* const> paths(argv + 1, n);
    // The tallies may point into the last run, which is about to be replaced.
    init_tallies(0);
    trace_run& run = command_run();
    if (!run_trace_files(paths, run).ok()) {
        std::fprintf(stderr, "%s: cannot allocate the pair matrix for %u warriors\n", PROGRAM_NAME, n);
        return 1;
    }
    if (run.failure) {
        print_trace_failure(run.failure->error, paths[run.failure->file_index]);
        std::fflush(stdout);
        return 1;
    }
    if (!fill_tallies(run)) {
        std::fprintf(stderr, "%s: cannot allocate the pair matrix for %u warriors\n", PROGRAM_NAME, n);
        return 1;
    }
    print_trace_page(run, paths);
    return finish_standard_output(PROGRAM_NAME) ? 0 : 1;
}

}  // namespace redtrace
