// The trace analysis of a run.
#include "report/analyze.h"

#include <cstdio>
#include <memory>
#include <span>

#include "common/fatal.h"
#include "common/output.h"
#include "report/html_report.h"
#include "report/tallies.h"
#include "report/trace_scan.h"

namespace redtrace {

namespace {

constexpr const char* PROGRAM_NAME = "trace-report";

scan_context& analysis_context()
{
    static std::unique_ptr<scan_context> context = [] {
        auto created = std::make_unique<scan_context>();
        scan_context_init(*created);
        return created;
    }();
    return *context;
}

}  // namespace

int analyze_trace_file(const char* path)
{
    scan_context& context = analysis_context();
    scan_outcome outcome = scan_trace_file(context, path, trace_tallies.warrior_count);
    scan_context_merge(context);
    print_scan_outcome(outcome, path);
    if (outcome.block_code != nullptr) {
        fatal_exit(1);
    }
    return outcome.status;
}

int run_trace_report(int argc, char** argv)
{
    auto n = static_cast<std::uint32_t>(argc > 0 ? argc - 1 : 0);
    if (!init_tallies(n)) {
        std::fprintf(stderr, "%s: cannot allocate the pair matrix for %u warriors\n", PROGRAM_NAME, n);
        return 1;
    }
    std::span<const char* const> paths(argv + 1, n);
    for (const char* path : paths) {
        if (analyze_trace_file(path) != 0) {
            std::fflush(stdout);
            return 1;
        }
    }
    print_report(paths);
    return finish_standard_output(PROGRAM_NAME) ? 0 : 1;
}

}  // namespace redtrace
