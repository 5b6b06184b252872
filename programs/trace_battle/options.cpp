// Argument parsing of trace-battle.
#include "programs/trace_battle/options.h"

#include <cstdio>
#include <string_view>
#include <thread>

#include "common/output.h"
#include "programs/support/command_line.h"

namespace redtrace {

const char TRACE_BATTLE_USAGE[] =
    "usage: trace-battle [OPTIONS] WARRIOR...\n"
    "Plays every pairing of two or more warriors (Redcode source files) and prints the scores.\n"
    "  --out DIR            write warrior k's trace to DIR/K-NAME.trc (DIR is created)\n"
    "  --rounds N           rounds per pairing (1)\n"
    "  --core-size N        cells in the core, 1 .. 65536 (8000)\n"
    "  --cycles N           turns of each warrior before a tie (80000; at most 80000 with --out)\n"
    "  --max-processes N    processes per warrior (8000)\n"
    "  --max-length N       instructions per warrior (100)\n"
    "  --min-distance N     least distance between the warriors' first cells (100)\n"
    "  --pspace-size N      P-space values per warrior (core size / 16 when 16 divides it)\n"
    "  --seed N             seed of the placements (20261216)\n"
    "  --position D         place the second warrior at D in every round\n"
    "  --threads N          pairings played at once (all cores)\n"
    "  --load-file          the warriors are load files, read by the loader\n"
    "  --json               print the results as one JSON object\n"
    "  --quiet              no progress line on standard error\n"
    "  -h, --help           print this help\n"
    "  --version            print the version\n";

namespace {

constexpr char PROGRAM[] = "trace-battle";

constexpr option_spec SPECS[] = {
    {"--out", 0, true},          {"--rounds", 0, true},     {"--core-size", 0, true},
    {"--cycles", 0, true},       {"--max-processes", 0, true}, {"--max-length", 0, true},
    {"--min-distance", 0, true}, {"--pspace-size", 0, true}, {"--seed", 0, true},
    {"--position", 0, true},     {"--threads", 0, true},    {"--json", 0, false}, {"--load-file", 0, false},
    {"--quiet", 0, false},       {"--help", 'h', false},    {"--version", 0, false},
};

bool read_number(const parsed_option& option, std::int64_t low, std::int64_t high, std::int64_t* value,
                 std::string* error)
{
    if (parse_integer(option.value, low, high, value)) {
        return true;
    }
    *error = "option '" + std::string(option.name) + "' needs an integer from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not '" + option.value + "'";
    return false;
}

}  // namespace

int parse_battle_command(int argc, char** argv, battle_command& command)
{
    command_line line = parse_command_line(argc, argv, SPECS);
    if (!line.error.empty()) {
        return usage_error(PROGRAM, line.error, TRACE_BATTLE_USAGE);
    }
    battle_parameters& p = command.parameters;
    bool pspace_given = false;
    unsigned hardware = std::thread::hardware_concurrency();
    command.threads = hardware == 0 ? 1 : hardware;
    std::string error;
    for (const parsed_option& option : line.options) {
        std::int64_t v = 0;
        const std::string_view name = option.name;
        bool ok = true;
        if (name == "--out") {
            command.has_out = true;
            command.out_dir = option.value;
            ok = !command.out_dir.empty();
            error = "option '--out' needs a directory";
        } else if (name == "--rounds") {
            ok = read_number(option, 1, LARGEST_ROUNDS, &v, &error);
            p.rounds = v;
        } else if (name == "--core-size") {
            ok = read_number(option, 1, LARGEST_CORE_SIZE, &v, &error);
            p.core_size = v;
        } else if (name == "--cycles") {
            ok = read_number(option, 1, LARGEST_CYCLES, &v, &error);
            p.cycles = v;
        } else if (name == "--max-processes") {
            ok = read_number(option, 1, LARGEST_PLAYED_PROCESSES, &v, &error);
            p.max_processes = v;
        } else if (name == "--max-length") {
            ok = read_number(option, 1, LARGEST_CORE_SIZE, &v, &error);
            p.max_length = v;
        } else if (name == "--min-distance") {
            ok = read_number(option, 0, LARGEST_CORE_SIZE, &v, &error);
            p.min_distance = v;
        } else if (name == "--pspace-size") {
            ok = read_number(option, 1, LARGEST_CORE_SIZE, &v, &error);
            p.pspace_size = v;
            pspace_given = true;
        } else if (name == "--seed") {
            ok = read_number(option, 0, INT64_MAX, &v, &error);
            p.seed = static_cast<std::uint64_t>(v);
        } else if (name == "--position") {
            ok = read_number(option, 0, LARGEST_CORE_SIZE, &v, &error);
            p.fixed_position = true;
            p.position = static_cast<std::uint32_t>(v);
        } else if (name == "--threads") {
            ok = read_number(option, 1, 1024, &v, &error);
            command.threads = static_cast<unsigned>(v);
        } else if (name == "--load-file") {
            command.load_file = true;
        } else if (name == "--json") {
            command.json = true;
        } else if (name == "--quiet") {
            command.quiet = true;
        } else if (name == "--help") {
            command.help = true;
        } else if (name == "--version") {
            command.version = true;
        }
        if (!ok) {
            return usage_error(PROGRAM, error, TRACE_BATTLE_USAGE);
        }
    }
    if (command.help) {
        return print_help(PROGRAM, TRACE_BATTLE_USAGE);
    }
    if (command.version) {
        return print_version(PROGRAM);
    }
    if (!pspace_given) {
        p.pspace_size = effective_pspace_size(p);
    }
    if (line.operands.size() < 2) {
        return usage_error(PROGRAM, "at least two warriors are needed", TRACE_BATTLE_USAGE);
    }
    for (const char* operand : line.operands) {
        command.warrior_files.emplace_back(operand);
    }
    status st = check_battle_parameters(p, command.has_out);
    if (!st.ok()) {
        return usage_error(PROGRAM, st.message, TRACE_BATTLE_USAGE);
    }
    return 0;
}

}  // namespace redtrace
