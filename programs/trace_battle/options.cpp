// Argument parsing of trace-battle.
#include "programs/trace_battle/options.h"

#include <cstdint>
#include <thread>

#include "programs/support/command_line.h"

namespace redtrace {

const command_text TRACE_BATTLE_TEXT = {
    .name = "trace-battle",
    .summary = "play Redcode warriors against each other and write their traces",
    .synopsis = "trace-battle [OPTIONS] WARRIOR...",
    .description = "Plays every pairing of two or more warriors (Redcode source files) and prints the scores.\n",
    .footer = "Presets (core size / cycles / max processes / max length / min distance); options given\n"
              "with --preset win over it, wherever they are on the line:\n"
              "  standard  8000 / 80000 / 8000 / 100 / 100 (the defaults)\n"
              "  nano      80 / 800 / 80 / 5 / 5\n"
              "  tiny      800 / 8000 / 800 / 20 / 20\n"
              "  lp        8000 / 80000 / 8 / 200 / 200 (limited processes)\n"
              "  large     55440 / 500000 / 10000 / 200 / 200 (traced only with --cycles 80000 or less)\n",
    .exit_status = "0 when every pairing was played and the results written, 1 when a warrior could not be\n"
                   "read or a trace file or the results could not be written (files already under DIR stay\n"
                   "as they were), 2 after a usage error.\n",
    .help_column = 23,
};

namespace {

constexpr char PROGRAM[] = "trace-battle";

using command = battle_command;
using parameters = battle_parameters;

std::string set_out(command& record, const option_value& value)
{
    record.has_out = true;
    record.out_dir = value.text;
    return record.out_dir.empty() ? "option '--out' needs a directory" : "";
}

// A parameter given on the command line, which a preset then leaves alone.
template <std::int64_t redcode_parameters::*field, bool given_parameters::*given>
std::string store_parameter(command& record, const option_value& value)
{
    record.parameters.*field = value.number;
    record.given.*given = true;
    return {};
}

std::string set_preset(command& record, const option_value& value)
{
    record.preset = find_hill_preset(value.text);
    if (record.preset == nullptr) {
        return "unknown preset '" + std::string(value.text) + "': the presets are " + hill_preset_names();
    }
    return {};
}

// The preset's values for every parameter not given on the command line.
void apply_preset(const hill_preset& preset, const given_parameters& given, battle_parameters& p)
{
    p.core_size = given.core_size ? p.core_size : preset.core_size;
    p.cycles = given.cycles ? p.cycles : preset.cycles;
    p.max_processes = given.max_processes ? p.max_processes : preset.max_processes;
    p.max_length = given.max_length ? p.max_length : preset.max_length;
    p.min_distance = given.min_distance ? p.min_distance : preset.min_distance;
}

std::string set_rounds_log(command& record, const option_value& value)
{
    record.has_rounds_log = true;
    record.rounds_log = value.text;
    return record.rounds_log.empty() ? "option '--rounds-log' needs a file" : "";
}

std::string add_challenger(command& record, const option_value& value)
{
    record.challenger_files.emplace_back(value.text);
    return record.challenger_files.back().empty() ? "option '--challenger' needs a file" : "";
}

std::string set_pspace_size(command& record, const option_value& value)
{
    record.parameters.pspace_size = static_cast<std::uint32_t>(value.number);
    record.pspace_given = true;
    return {};
}

std::string set_position(command& record, const option_value& value)
{
    record.parameters.position = static_cast<std::uint32_t>(value.number);
    record.parameters.fixed_position = true;
    return {};
}

constexpr option_row<command> TABLE[] = {
    {{"--out", 0, value_kind::text, "DIR", 0, 0, "write warrior k's trace to DIR/K-NAME.trc (DIR is created)"},
     set_out},
    {{"--preset", 0, value_kind::text, "NAME", 0, 0,
      "core size, cycles, max processes, max length and min distance\nof a hill: standard, nano, tiny, lp or large"},
     set_preset},
    {{"--rounds-log", 0, value_kind::text, "FILE", 0, 0, "write one CSV line per round to FILE"}, set_rounds_log},
    {{"--challenger", 0, value_kind::text, "FILE", 0, 0,
      "play only FILE (repeatable) against each WARRIOR"},
     add_challenger},
    {{"--rounds", 0, value_kind::number, "N", 1, LARGEST_ROUNDS, "rounds per pairing (1)"},
     store_number<&command::parameters, &parameters::rounds>},
    {{"--core-size", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE, "cells in the core, 1 .. 65536 (8000)"},
     store_parameter<&parameters::core_size, &given_parameters::core_size>},
    {{"--cycles", 0, value_kind::number, "N", 1, LARGEST_CYCLES,
      "turns of each warrior before a tie (80000; at most 80000 with --out)"},
     store_parameter<&parameters::cycles, &given_parameters::cycles>},
    {{"--max-processes", 0, value_kind::number, "N", 1, LARGEST_PLAYED_PROCESSES, "processes per warrior (8000)"},
     store_parameter<&parameters::max_processes, &given_parameters::max_processes>},
    {{"--max-length", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE, "instructions per warrior (100)"},
     store_parameter<&parameters::max_length, &given_parameters::max_length>},
    {{"--min-distance", 0, value_kind::number, "N", 0, LARGEST_CORE_SIZE,
      "least distance between the warriors' first cells (the max length)"},
     store_parameter<&parameters::min_distance, &given_parameters::min_distance>},
    {{"--pspace-size", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
      "P-space values per warrior (core size / 16 when 16 divides it)"},
     set_pspace_size},
    {{"--seed", 0, value_kind::number, "N", 0, INT64_MAX, "seed of the placements (20261216)"},
     store_number<&command::parameters, &parameters::seed>},
    {{"--position", 0, value_kind::number, "D", 0, LARGEST_CORE_SIZE,
      "place the second warrior at D in every round"},
     set_position},
    {{"--threads", 0, value_kind::number, "N", 1, 1024, "pairings played at once (all cores)"},
     store_number<&command::threads>},
    {{"--load-file", 0, value_kind::none, "", 0, 0, "the warriors are load files, read by the loader"},
     store_true<&command::load_file>},
    {{"--json", 0, value_kind::none, "", 0, 0, "print the results as one JSON object"}, store_true<&command::json>},
    {{"--profile", 0, value_kind::none, "", 0, 0,
      "with --json: each warrior's listing and where it executed"},
     store_true<&command::profile>},
    {{"--quiet", 0, value_kind::none, "", 0, 0, "no progress line on standard error"}, store_true<&command::quiet>},
    {{"--help", 'h', value_kind::none, "", 0, 0, "print this help"}, store_true<&command::help>},
    {{"--version", 0, value_kind::none, "", 0, 0, "print the version"}, store_true<&command::version>},
};

}  // namespace

std::vector<option_doc> trace_battle_option_docs()
{
    return option_docs<command>(TABLE);
}

int parse_battle_command(int argc, char** argv, battle_command& command)
{
    const std::string usage = format_help(TRACE_BATTLE_TEXT, trace_battle_option_docs());
    const unsigned hardware = std::thread::hardware_concurrency();
    command.threads = hardware == 0 ? 1 : hardware;
    const option_operands operands = parse_options<battle_command>(argc, argv, TABLE, command);
    if (!operands.error.empty()) {
        return usage_error(PROGRAM, operands.error, usage);
    }
    if (command.help) {
        return print_help(PROGRAM, usage);
    }
    if (command.version) {
        return print_version(PROGRAM);
    }
    battle_parameters& p = command.parameters;
    if (command.preset != nullptr) {
        apply_preset(*command.preset, command.given, p);
    }
    if (!command.given.min_distance) {
        p.min_distance = p.max_length;  // the closest two warriors can be without overlapping
    }
    if (!command.pspace_given) {
        p.pspace_size = effective_pspace_size(p);
    }
    if (command.profile && !command.json) {
        return usage_error(PROGRAM, "--profile goes with --json", usage);
    }
    if (!command.challenger_files.empty() && operands.words.empty()) {
        return usage_error(PROGRAM, "at least one opponent is needed", usage);
    }
    if (command.challenger_files.empty() && operands.words.size() < 2) {
        return usage_error(PROGRAM, "at least two warriors are needed", usage);
    }
    // Challengers come first: their indexes are 0 .. C - 1, the opponents' C .. N - 1.
    command.warrior_files = command.challenger_files;
    for (const char* operand : operands.words) {
        command.warrior_files.emplace_back(operand);
    }
    status st = check_battle_parameters(p, command.has_out);
    if (!st.ok()) {
        return usage_error(PROGRAM, st.message, usage);
    }
    return 0;
}

}  // namespace redtrace
