// The slow oracle of trace-report: the files read one after another through analyze_trace_file, then print_report.
#pragma once

#include <string>
#include <vector>

namespace redtrace::test {

// Prints what trace-report must print for `paths` and returns its exit status: the files in
// argument order through analyze_trace_file into freshly set-up tallies and byte totals,
// stopping at the first failure (a block failure's fatal exit is caught, so the throwing fatal
// handler must be installed), then the page through print_report. The caller captures the output.
int report_one_by_one(const std::vector<std::string>& paths);

}  // namespace redtrace::test
