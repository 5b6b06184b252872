// The command line of trace-stats: the output chosen and the trace files.
#pragma once

#include <string>
#include <vector>

#include "programs/support/option_table.h"
#include "stats/stats_csv.h"

namespace redtrace {

extern const command_text TRACE_STATS_TEXT;

enum class stats_format { summary, json, csv, html };

struct stats_options {
    stats_format format = stats_format::summary;
    csv_table table = csv_table::pairs;  // for stats_format::csv
    bool listings = false;  // the text summary of a run's folder ends with each warrior's annotated listing
    bool help = false;
    bool version = false;
    std::vector<const char*> files;
};

std::vector<option_doc> trace_stats_option_docs();

// Fills `options` from argv; returns an empty string, or what is wrong for a usage error.
// --help and --version win over a missing file.
std::string parse_stats_options(int argc, char** argv, stats_options& options);

}  // namespace redtrace
