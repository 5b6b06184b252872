// The HTML page of a tuning run: the score over one constant's values with its error band, a heat
// map over two, or the best variants and each constant's best score over its values.
#pragma once

#include <span>
#include <string>

#include "tune/tune_report.h"

namespace redtrace {

// One self-contained page (inline SVG, no script): the run's parameters and opponents, the chart
// for the number of constants, and the ten best variants as `ranked` orders them.
std::string format_tune_page(const tune_setup& setup, std::span<const std::string> opponent_names,
                             const tune_results& results, std::span<const std::size_t> ranked);

}  // namespace redtrace
