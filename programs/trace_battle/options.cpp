// Argument parsing of trace-battle.
#include "programs/trace_battle/options.h"

#include <cstdint>
#include <thread>

namespace redtrace {

// Describes trace-battle's command line: its help text, its option rows and the setters that store
// each value in a battle_command. TRACE_BATTLE_COMMAND ties these to finish_battle_command, which
// makes the checks that need more than one option. parse_battle_command puts the default thread
// count in the record and then hands everything to start_command, so an option given on the line
// replaces the default.
const command_text TRACE_BATTLE_TEXT = {
    .name = "trace-battle",
    .summary = "play Redcode warriors against each other and write their traces",
    .synopsis = "trace-battle [OPTIONS] WARRIOR...",
    .description = "Plays every pairing of two or more warriors (Redcode source files) and prints the scores.\n",
    .footer =
        "Presets (core size / cycles / max processes / max length / min distance); options given\n"
        "with --preset win over it, wherever they are on the line:\n",
    .exit_status =
        "0 when every pairing was played and the results written, 1 when a warrior could not be\n"
        "read or a trace file or the results could not be written (files already under DIR stay\n"
        "as they were), 2 after a usage error, 128 + N when signal N (SIGINT, SIGTERM, SIGHUP)\n"
        "stopped the run, which then says so and leaves its files as they were.\n",
    .help_column = 23,
    .footer_table = [] { return hill_preset_help_table(true); },
};

namespace {

using command = battle_command;

// An empty value, as in "--out=", is stored but refused by the returned message. An option given
// twice keeps its last value.
std::string set_out(command& record, const option_value& value)
{
    record.has_out = true;
    record.out_dir = value.text;
    return record.out_dir.empty() ? "option '--out' needs a directory" : "";
}

// "--rounds-log=" is refused in the same way. The path is only recorded here; main later compares
// it with the folder's log.
std::string set_rounds_log(command& record, const option_value& value)
{
    record.has_rounds_log = true;
    record.rounds_log = value.text;
    return record.rounds_log.empty() ? "option '--rounds-log' needs a file" : "";
}

// K/M with 0 <= K < M: two decimal numbers and a slash, nothing else.
std::string set_shard(command& record, const option_value& value)
{
    const std::string text = value.text;
    // Built before parsing because two exits return it.
    const std::string bad = "option '--shard': '" + text + "' is not K/M with 0 <= K < M";
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        return bad;
    }
    std::int64_t index = 0;
    std::int64_t count = 0;
    // "2/4" gives index 2 and count 4. "4/4" fails because the index must be below the count,
    // "0/0" because the count must be at least 1, and "1/2/3" because "2/3" after the first slash
    // is not a whole number. The lower bounds also rule out negatives, so the unsigned conversions
    // below keep the values.
    if (!parse_integer(text.substr(0, slash).c_str(), 0, INT64_MAX, &index) ||
        !parse_integer(text.substr(slash + 1).c_str(), 1, INT64_MAX, &count) || index >= count) {
        return bad;
    }
    record.has_shard = true;
    record.shard = {static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(count)};
    return {};
}

using shared = battle_option_rows<command>;

// format_help prints rows in the order it is given them, so related options stand together. The
// two zeros in a text or flag row are unused range fields; apply_options checks a range only for
// numbers, such as the 1 to 1024 of --threads, before the setter stores it.
constexpr option_row<command> TABLE[] = {
    {{"--out", 0, value_kind::text, "DIR", 0, 0, "write DIR/K-NAME.trc per warrior, DIR/rounds.csv, DIR/battle.json"},
     set_out},
    shared::preset,
    {{"--rounds-log", 0, value_kind::text, "FILE", 0, 0, "write one CSV line per round to FILE (as DIR/rounds.csv)"},
     set_rounds_log},
    shared::challenger,
    shared::rounds,
    shared::core_size,
    shared::cycles,
    shared::max_processes,
    shared::max_length,
    shared::min_distance,
    shared::pspace_size,
    shared::seed,
    shared::position,
    shared::positions,
    {{"--shard", 0, value_kind::text, "K/M", 0, 0,
      "play only the pairings whose number is K mod M (a shard of\nthe run, for trace-merge)"},
     set_shard},
    {{"--threads", 0, value_kind::number, "N", 1, 1024, "pairings played at once (all cores)"},
     store_number<&command::threads>},
    shared::load_file,
    {{"--json", 0, value_kind::none, "", 0, 0, "print the results as one JSON object"}, store_true<&command::json>},
    {{"--profile", 0, value_kind::none, "", 0, 0, "with --json: each warrior's listing and where it executed"},
     store_true<&command::profile>},
    {{"--quiet", 0, value_kind::none, "", 0, 0, "no progress line on standard error"}, store_true<&command::quiet>},
};

// After the whole line: the checks across options, then the battle's setup with the operands.
std::string finish_battle_command(command& record, std::span<const char* const> operands)
{
    // Neither option's setter could check this, since the other one may come later on the line.
    if (record.profile && !record.json) {
        return "--profile goes with --json";
    }
    return finish_battle_setup(record, operands, record.has_out);
}

}  // namespace

// Has to follow the text and the table, as objects in one source file are initialized in the order
// of their definitions.
const command_definition<battle_command> TRACE_BATTLE_COMMAND = {TRACE_BATTLE_TEXT, TABLE, finish_battle_command};

std::vector<option_doc> trace_battle_option_docs()
{
    return command_option_docs(TRACE_BATTLE_COMMAND);
}

command_start parse_battle_command(int argc, char** argv, battle_command& command)
{
    // hardware_concurrency may return 0 when the count is unknown, and the command then starts
    // with one thread. This has to precede start_command, or it would overwrite the value from
    // --threads.
    const unsigned hardware = std::thread::hardware_concurrency();
    command.threads = hardware == 0 ? 1 : hardware;
    return start_command(argc, argv, TRACE_BATTLE_COMMAND, command);
}

}  // namespace redtrace
