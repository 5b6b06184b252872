// Argument parsing of trace-merge.
#include "programs/trace_merge/options.h"

#include "programs/support/command_line.h"

namespace redtrace {

const command_text TRACE_MERGE_TEXT = {
    .name = "trace-merge",
    .summary = "put the shards of a trace-battle run together",
    .synopsis = "trace-merge [OPTIONS] OUT SHARD_DIR...",
    .description =
        "Reads the folders that trace-battle --shard K/M --out SHARD_DIR wrote for K = 0 .. M - 1 (each\n"
        "once, in any order) and writes into OUT the trace files and battle.json that trace-battle\n"
        "--out OUT would have written for the whole run, byte for byte. Trace records are copied,\n"
        "not decompressed.\n",
    .footer = "With --rounds-log FILE each shard's rounds log is read from SHARD_DIR/rounds.csv (give the\n"
              "shards --rounds-log SHARD_DIR/rounds.csv); FILE gets the whole run's log.\n",
    .exit_status = "0 when the whole run was written, 1 when the folders are not the shards of one run, each\n"
                   "once, or a file cannot be read, is damaged or cannot be written (files already under\n"
                   "OUT and FILE stay as they were), 2 after a usage error.\n",
    .help_column = 21,
};

namespace {

constexpr char PROGRAM[] = "trace-merge";

using command = merge_command;

std::string set_rounds_log(command& record, const option_value& value)
{
    record.has_rounds_log = true;
    record.rounds_log = value.text;
    return record.rounds_log.empty() ? "option '--rounds-log' needs a file" : "";
}

constexpr option_row<command> TABLE[] = {
    {{"--rounds-log", 0, value_kind::text, "FILE", 0, 0,
      "merge the shards' SHARD_DIR/rounds.csv into FILE"},
     set_rounds_log},
    {{"--help", 'h', value_kind::none, "", 0, 0, "print this help"}, store_true<&command::help>},
    {{"--version", 0, value_kind::none, "", 0, 0, "print the version"}, store_true<&command::version>},
};

}  // namespace

std::vector<option_doc> trace_merge_option_docs()
{
    return option_docs<command>(TABLE);
}

int parse_merge_command(int argc, char** argv, merge_command& command)
{
    const std::string usage = format_help(TRACE_MERGE_TEXT, trace_merge_option_docs());
    const option_operands operands = parse_options<merge_command>(argc, argv, TABLE, command);
    if (!operands.error.empty()) {
        return usage_error(PROGRAM, operands.error, usage);
    }
    if (command.help) {
        return print_help(PROGRAM, usage);
    }
    if (command.version) {
        return print_version(PROGRAM);
    }
    if (operands.words.size() < 2) {
        return usage_error(PROGRAM, operands.words.empty() ? "missing OUT and SHARD_DIR" : "missing SHARD_DIR", usage);
    }
    command.out_dir = operands.words[0];
    for (std::size_t k = 1; k < operands.words.size(); ++k) {
        command.shard_dirs.emplace_back(operands.words[k]);
    }
    for (const std::string& word : command.shard_dirs) {
        if (word.empty()) {
            return usage_error(PROGRAM, "an empty SHARD_DIR", usage);
        }
    }
    return command.out_dir.empty() ? usage_error(PROGRAM, "an empty OUT", usage) : 0;
}

}  // namespace redtrace
