// Argument parsing of trace-merge.
#include "programs/trace_merge/options.h"

namespace redtrace {

// Describes trace-merge's command line as data: the help text, a table of options and a function
// that takes the operands, joined in TRACE_MERGE_COMMAND. Parsing and the option docs both start
// from that one definition, so a row added to TABLE reaches both. The option setter and the
// operand function store values in the merge_command and report a usage error by returning its
// message.
const command_text TRACE_MERGE_TEXT = {
    .name = "trace-merge",
    .summary = "put the shards of a trace-battle run together",
    .synopsis = "trace-merge [OPTIONS] OUT SHARD_DIR...",
    .description =
        "Reads the folders that trace-battle --shard K/M --out SHARD_DIR wrote for K = 0 .. M - 1 (each\n"
        "once, in any order) and writes into OUT the trace files, rounds.csv and battle.json that\n"
        "trace-battle --out OUT would have written for the whole run, byte for byte. Trace records\n"
        "are copied, not decompressed.\n",
    .footer =
        "OUT/rounds.csv gets the whole run's rounds log from the logs the shards' folders keep. With\n"
        "--rounds-log FILE, FILE gets it too; a shard folder written before folders kept their log\n"
        "is read from SHARD_DIR/rounds.csv (written with --rounds-log SHARD_DIR/rounds.csv).\n",
    .exit_status =
        "0 when the whole run was written, 1 when the folders are not the shards of one run, each\n"
        "once, or a file cannot be read, is damaged or cannot be written (files already under\n"
        "OUT and FILE stay as they were), 2 after a usage error, 128 + N when signal N (SIGINT,\n"
        "SIGTERM, SIGHUP) stopped the merge, which then says so and leaves OUT as it was.\n",
    .help_column = 21,
};

namespace {

using command = merge_command;

std::string set_rounds_log(command& record, const option_value& value)
{
    // The flag is kept apart from the path because main asks the flag, not the text, whether a
    // second log is wanted.
    record.has_rounds_log = true;
    record.rounds_log = value.text;
    return record.rounds_log.empty() ? "option '--rounds-log' needs a file" : "";
}

constexpr option_row<command> TABLE[] = {
    {{"--rounds-log", 0, value_kind::text, "FILE", 0, 0, "write the whole run's rounds log to FILE too"},
     set_rounds_log},
};

// The operands: OUT and the shard folders, none empty.
std::string finish_merge_command(command& record, std::span<const char* const> operands)
{
    // A single operand is taken as OUT, so only the shard folder is reported missing. One shard
    // folder is enough here; whether the shards make up a whole run can be told only after their
    // records are read.
    if (operands.size() < 2) {
        return operands.empty() ? "missing OUT and SHARD_DIR" : "missing SHARD_DIR";
    }
    record.out_dir = operands[0];
    for (std::size_t k = 1; k < operands.size(); ++k) {
        record.shard_dirs.emplace_back(operands[k]);
    }
    // An empty word can come from a quoted shell variable that is not set. Shard folders are
    // checked before OUT, so their message wins when both are empty.
    for (const std::string& word : record.shard_dirs) {
        if (word.empty()) {
            return "an empty SHARD_DIR";
        }
    }
    return record.out_dir.empty() ? "an empty OUT" : "";
}

}  // namespace

const command_definition<merge_command> TRACE_MERGE_COMMAND = {TRACE_MERGE_TEXT, TABLE, finish_merge_command};

std::vector<option_doc> trace_merge_option_docs()
{
    return command_option_docs(TRACE_MERGE_COMMAND);
}

command_start parse_merge_command(int argc, char** argv, merge_command& command)
{
    return start_command(argc, argv, TRACE_MERGE_COMMAND, command);
}

}  // namespace redtrace
