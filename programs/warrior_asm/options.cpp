// warrior-asm's command line: one option per parameter a source can read.
#include "programs/warrior_asm/options.h"

#include <array>
#include <cstdint>
#include <limits>

#include "programs/support/command_line.h"

namespace redtrace {

const char* const WARRIOR_ASM_USAGE =
    "usage: warrior-asm [OPTION]... FILE\n"
    "Assembles the Redcode source FILE (\"-\" for standard input) and prints the warrior in\n"
    "load-file form. The options set what the source reads as CORESIZE, MAXPROCESSES, ...\n"
    "  --core-size N      cells in the core, 1 to 65536 (default 8000)\n"
    "  --max-processes N  processes per warrior, at least 1 (default 8000)\n"
    "  --cycles N         cycles before a tie, 1 to 2147483647 (default 80000)\n"
    "  --max-length N     instructions a warrior may hold, 1 to 65536 (default 100)\n"
    "  --min-distance N   least distance between two warriors, at least 0 (default 100)\n"
    "  --pspace-size N    P-space cells, 1 to the core size (default: core size / 16, or the\n"
    "                     core size over its smallest divisor above 16)\n"
    "  --rounds N         rounds per pairing, at least 1 (default 1)\n"
    "  --warriors N       warriors in the battle, at least 1 (default 2)\n"
    "  -h, --help         print this help and exit\n"
    "  --version          print the version and exit\n"
    "Exit status: 0 assembled, 1 assembly errors (on standard error), 2 usage error.\n";

namespace {

constexpr std::int64_t ANY = std::numeric_limits<std::int64_t>::max();

struct numeric_parameter {
    std::string_view name;
    std::int64_t redcode_parameters::*field;
    std::int64_t low;
    std::int64_t high;
};

constexpr std::array<numeric_parameter, 8> NUMERIC_PARAMETERS = {{
    {"--core-size", &redcode_parameters::core_size, 1, LARGEST_CORE_SIZE},
    {"--max-processes", &redcode_parameters::max_processes, 1, ANY},
    {"--cycles", &redcode_parameters::cycles, 1, LARGEST_CYCLES},
    {"--max-length", &redcode_parameters::max_length, 1, LARGEST_CORE_SIZE},
    {"--min-distance", &redcode_parameters::min_distance, 0, ANY},
    {"--pspace-size", &redcode_parameters::pspace_size, 1, LARGEST_CORE_SIZE},
    {"--rounds", &redcode_parameters::rounds, 1, ANY},
    {"--warriors", &redcode_parameters::warriors, 1, ANY},
}};

constexpr std::array<option_spec, 10> SPECS = {{
    {"--core-size", 0, true},
    {"--max-processes", 0, true},
    {"--cycles", 0, true},
    {"--max-length", 0, true},
    {"--min-distance", 0, true},
    {"--pspace-size", 0, true},
    {"--rounds", 0, true},
    {"--warriors", 0, true},
    {"--help", 'h', false},
    {"--version", 0, false},
}};

}  // namespace

std::string parse_warrior_asm_options(int argc, char** argv, warrior_asm_options* options)
{
    const command_line line = parse_command_line(argc, argv, SPECS);
    if (!line.error.empty()) {
        return line.error;
    }
    for (const parsed_option& option : line.options) {
        if (option.name == "--help") {
            options->help = true;
            return {};
        }
        if (option.name == "--version") {
            options->version = true;
            continue;
        }
        for (const numeric_parameter& parameter : NUMERIC_PARAMETERS) {
            if (parameter.name != option.name) {
                continue;
            }
            if (!parse_integer(option.value, parameter.low, parameter.high, &(options->parameters.*parameter.field))) {
                return "option '" + std::string(option.name) + "' needs a number from " + std::to_string(parameter.low) +
                       (parameter.high == ANY ? std::string(" up") : " to " + std::to_string(parameter.high)) +
                       ", not '" + option.value + "'";
            }
        }
    }
    if (options->version) {
        return {};
    }
    if (line.operands.empty()) {
        return "missing FILE";
    }
    if (line.operands.size() > 1) {
        return "more than one FILE: '" + std::string(line.operands[1]) + "'";
    }
    options->path = line.operands[0];
    return check_parameters(options->parameters, parameter_use::source).message;
}

}  // namespace redtrace
