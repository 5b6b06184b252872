// The HTML page printed after a clean run.
#pragma once

#include <span>

namespace redtrace {

struct trace_run;

// Prints the page of four tables for the counters and byte totals of `run` on standard output.
// labels[r] names pair-matrix row and column r; there are run.warrior_count of them. Labels are
// HTML-escaped. Write failures show in ferror(stdout) afterwards.
void print_trace_page(const trace_run& run, std::span<const char* const> labels);

// The same page for trace_tallies and the byte totals on standard output.
// labels[r] names pair-matrix row and column r; there are trace_tallies.warrior_count of them.
// Labels are HTML-escaped. Write failures show in ferror(stdout) afterwards.
void print_report(std::span<const char* const> labels);

}  // namespace redtrace
