// The slow oracle of trace-report.
#include "tests/support/one_by_one.h"

#include <cstdio>
#include <cstdlib>

#include "blockstream/byte_totals.h"
#include "report/analyze.h"
#include "report/html_report.h"
#include "report/tallies.h"
#include "tests/support/fatal_throw.h"

namespace redtrace::test {

// Resets the shared tallies and byte totals, lets analyze_trace_file add one file at a time to
// them, and prints the page from the result.
int report_one_by_one(const std::vector<std::string>& paths)
{
    if (!init_tallies(static_cast<std::uint32_t>(paths.size()))) {
        std::abort();
    }
    reset_byte_totals();
    try {
        for (const std::string& path : paths) {
            if (analyze_trace_file(path.c_str()) != 0) {
                // Output printed before the failure must still reach the caller's capture.
                std::fflush(stdout);
                return 1;
            }
        }
    } catch (const fatal_exit_thrown& thrown) {
        std::fflush(stdout);
        return thrown.status;
    }
    std::vector<const char*> labels;
    for (const std::string& path : paths) {
        // The labels point into the strings of paths, which stay unchanged until the page is
        // printed.
        labels.push_back(path.c_str());
    }
    print_report(labels);
    std::fflush(stdout);
    return 0;
}

}  // namespace redtrace::test
