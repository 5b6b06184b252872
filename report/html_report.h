// The HTML page printed after a clean run.
#pragma once

#include <span>

namespace redtrace {

// Prints the page of four tables for trace_tallies and the byte totals on standard output.
// labels[r] names pair-matrix row and column r; there are trace_tallies.warrior_count of them.
// Labels are HTML-escaped. Write failures show in ferror(stdout) afterwards.
void print_report(std::span<const char* const> labels);

}  // namespace redtrace
