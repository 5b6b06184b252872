// The command line of trace-stats.
#include "programs/trace_stats/stats_options.h"

namespace redtrace {

// Describes trace-stats' options and turns its arguments into a stats_options. The three format
// options all go through choose, which lets only one of them take effect, while --listings and
// --rounds merely set flags. After the whole line, finish_stats_options checks those flags against
// the format and requires at least one file. Whether an operand is a run folder is not examined
// here; the caller does that and applies the checks that depend on it.
const command_text TRACE_STATS_TEXT = {
    .name = "trace-stats",
    .summary = "tallies of a run's trace files as a summary, JSON, CSV or an HTML page",
    .synopsis = "trace-stats [--json | --csv TABLE | --html | --listings] [--rounds] [--] TRACE_FILE... | RUN_FOLDER",
    .description =
        "Reads and checks the trace files as trace-report does and writes their tallies:\n"
        "  (default)    a short plain-text summary\n",
    .footer =
        "A RUN_FOLDER (trace-battle --out) is read through its battle.json: the traces it names,\n"
        "warriors labelled by name, and the run's results (wins, losses, ties, score, the score\n"
        "matrix) added to every output.\n",
    .exit_status =
        "0 when the tallies were written, 1 when a trace file is bad (the file, the offset and\n"
        "what is wrong on standard error), a run folder's battle.json is missing or bad or names\n"
        "a missing trace, or the output could not be written, 2 after a usage error.\n",
    .help_column = 15,
    .help_line = "show this help",
    .version_line = "show the version",
};

namespace {

// At most one output besides the summary.
std::string choose(stats_options& options, stats_format format)
{
    // The summary format doubles as the mark for nothing chosen yet. A repeated option is
    // therefore refused as well: the second --json finds the format already set to json.
    if (options.format != stats_format::summary) {
        return "only one of --json, --csv and --html may be given";
    }
    options.format = format;
    return {};
}

std::string set_json(stats_options& options, const option_value&)
{
    return choose(options, stats_format::json);
}

std::string set_html(stats_options& options, const option_value&)
{
    return choose(options, stats_format::html);
}

std::string set_csv(stats_options& options, const option_value& value)
{
    // The format is claimed before the table name is looked up, so --json --csv with an unknown
    // table is reported as two outputs, not as a bad name.
    std::string error = choose(options, stats_format::csv);
    if (!error.empty()) {
        return error;
    }
    std::optional<csv_table> table = csv_table_named(value.text);
    if (!table) {
        return "unknown CSV table '" + std::string(value.text) +
               "' (pairs, opcodes, warriors, results, matrix or benchmark)";
    }
    options.table = *table;
    return {};
}

// Text that breaks over two lines in the help carries its own newline. The table names given for
// --csv also appear in set_csv's error message, so a new table has to be added in both.
constexpr option_row<stats_options> TABLE[] = {
    {{"--json", 0, value_kind::none, "", 0, 0, "one JSON document"}, set_json},
    {{"--csv", 0, value_kind::text, "TABLE", 0, 0,
      "one CSV table: pairs, opcodes, warriors; results, matrix,\nbenchmark (of a run folder)"},
     set_csv},
    {{"--html", 0, value_kind::none, "", 0, 0, "one self-contained HTML page of pictures"}, set_html},
    {{"--listings", 0, value_kind::none, "", 0, 0,
      "the summary of a run folder ends with each warrior's listing\n"
      "annotated with where it executed"},
     store_true<&stats_options::listings>},
    {{"--rounds", 0, value_kind::none, "", 0, 0,
      "the summary or HTML page of a run folder lists the rounds each\n"
      "side of each pairing lost, with the trace-replay command of each"},
     store_true<&stats_options::rounds>},
};

// The checks across options and the files.
std::string finish_stats_options(stats_options& record, std::span<const char* const> operands)
{
    // Copies the pointers, not the text, so the argument strings must outlive the options.
    record.files.assign(operands.begin(), operands.end());
    // Checked after the whole line, so that --listings --json and --json --listings get the same
    // answer.
    if (record.listings && record.format != stats_format::summary) {
        return "--listings goes with the summary only (the HTML page always has the listings)";
    }
    if (record.rounds && record.format != stats_format::summary && record.format != stats_format::html) {
        return "--rounds goes with the summary or --html";
    }
    // Comes last, so a conflict between options is reported first even when no file is given.
    if (record.files.empty()) {
        return "no trace files given";
    }
    return {};
}

}  // namespace

const command_definition<stats_options> TRACE_STATS_COMMAND = {TRACE_STATS_TEXT, TABLE, finish_stats_options};

std::vector<option_doc> trace_stats_option_docs()
{
    return command_option_docs(TRACE_STATS_COMMAND);
}

}  // namespace redtrace
