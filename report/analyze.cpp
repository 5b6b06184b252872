// The trace analysis of one file at a time.
#include "report/analyze.h"
#include "blockstream/block_format.h"

#include <memory>

#include "common/fatal.h"
#include "report/run.h"
#include "report/tallies.h"
#include "report/trace_scan.h"

namespace redtrace {

namespace {

// Scans one trace file at a time into the process-wide tallies, reusing a single context created
// on the first call.
scan_context& analysis_context()
{
    static std::unique_ptr<scan_context> context = std::make_unique<scan_context>();
    return *context;
}

}  // namespace

int analyze_trace_file(const char* path)
{
    scan_context& context = analysis_context();
    scan_outcome outcome = scan_trace_file(context, path, trace_tallies.warrior_count, trace_tallies.pair_matrix);
    // Runs before the error check, so a failed scan is merged too.
    scan_context_merge(context);
    if (!outcome.error) {
        return TRACE_OK;
    }
    print_trace_failure(*outcome.error, path);
    // Block failures end the process, after the diagnostic is printed; other errors return a
    // status.
    if (block_failure_code(outcome.error->code) != nullptr) {
        fatal_exit(1);
    }
    return trace_status_of(outcome.error->code);
}

}  // namespace redtrace
