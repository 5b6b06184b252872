// The command line of trace-stats: the output chosen and the trace files.
#pragma once

#include <string>
#include <vector>

#include "programs/support/command_entry.h"
#include "stats/stats_csv.h"

namespace redtrace {

extern const command_text TRACE_STATS_TEXT;

enum class stats_format { summary, json, csv, html };

struct stats_options {
    stats_format format = stats_format::summary;
    csv_table table = csv_table::pairs;  // for stats_format::csv
    bool listings = false;  // the text summary of a run's folder ends with each warrior's annotated listing
    bool rounds = false;    // the summary or page of a run's folder lists the rounds each side lost
    std::vector<const char*> files;
};

extern const command_definition<stats_options> TRACE_STATS_COMMAND;

std::vector<option_doc> trace_stats_option_docs();

}  // namespace redtrace
