// The command line of trace-stats: the output chosen and the trace files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stats/stats_csv.h"

namespace redtrace {

constexpr std::string_view TRACE_STATS_USAGE =
    "usage: trace-stats [--json | --csv TABLE | --html] [--] TRACE_FILE...\n"
    "Reads and checks the trace files as trace-report does and writes their tallies:\n"
    "  (default)    a short plain-text summary\n"
    "  --json       one JSON document\n"
    "  --csv TABLE  one CSV table: pairs, opcodes or warriors\n"
    "  --html       one self-contained HTML page of pictures\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n";

enum class stats_format { summary, json, csv, html };

struct stats_options {
    stats_format format = stats_format::summary;
    csv_table table = csv_table::pairs;  // for stats_format::csv
    bool help = false;
    bool version = false;
    std::vector<const char*> files;
};

// Fills `options` from argv; returns an empty string, or what is wrong for a usage error.
// --help and --version win over everything else that parses.
std::string parse_stats_options(int argc, char** argv, stats_options& options);

}  // namespace redtrace
