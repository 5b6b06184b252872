// warrior-asm's command line: one option per parameter a source can read.
#include "programs/warrior_asm/options.h"

#include <cstdint>
#include <limits>

namespace redtrace {

const command_text WARRIOR_ASM_TEXT = {
    .name = "warrior-asm",
    .summary = "assemble a Redcode source file into a load file",
    .synopsis = "warrior-asm [OPTION]... FILE",
    .description = "Assembles the Redcode source FILE (\"-\" for standard input) and prints the warrior in\n"
                   "load-file form. The options set what the source reads as CORESIZE, MAXPROCESSES, ...\n",
    .footer = "Exit status: 0 assembled, 1 assembly errors (on standard error), 2 usage error.\n",
    .exit_status = "0 when the warrior assembled, 1 after assembly errors (printed on standard error, one per\n"
                   "line, as FILE:LINE: message), 2 after a usage error.\n",
    .help_column = 21,
    .help_line = "print this help and exit",
    .version_line = "print the version and exit",
};

namespace {

using options = warrior_asm_options;
using parameters = redcode_parameters;
constexpr std::int64_t ANY = std::numeric_limits<std::int64_t>::max();

constexpr option_row<options> TABLE[] = {
    {{"--core-size", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
      "cells in the core, {low} to {high} (default {default})", DEFAULT_CORE_SIZE},
     store_number<&options::parameters, &parameters::core_size>},
    {{"--max-processes", 0, value_kind::number, "N", 1, ANY,
      "processes per warrior, at least {low} (default {default})",
      DEFAULT_MAX_PROCESSES},
     store_number<&options::parameters, &parameters::max_processes>},
    {{"--cycles", 0, value_kind::number, "N", 1, LARGEST_CYCLES,
      "cycles before a tie, {low} to {high} (default {default})", DEFAULT_CYCLES},
     store_number<&options::parameters, &parameters::cycles>},
    {{"--max-length", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
      "instructions a warrior may hold, {low} to {high} (default {default})", DEFAULT_MAX_LENGTH},
     store_number<&options::parameters, &parameters::max_length>},
    {{"--min-distance", 0, value_kind::number, "N", 0, ANY,
      "least distance between two warriors, at least {low} (default {default})", DEFAULT_MIN_DISTANCE},
     store_number<&options::parameters, &parameters::min_distance>},
    {{"--pspace-size", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
      "P-space cells, 1 to the core size (default: core size / 16, or the\n"
      "core size over its smallest divisor above 16)"},
     store_number<&options::parameters, &parameters::pspace_size>},
    {{"--rounds", 0, value_kind::number, "N", 1, ANY, "rounds per pairing, at least {low} (default {default})",
      DEFAULT_ROUNDS},
     store_number<&options::parameters, &parameters::rounds>},
    {{"--warriors", 0, value_kind::number, "N", 1, ANY, "warriors in the battle, at least {low} (default {default})",
      DEFAULT_WARRIORS},
     store_number<&options::parameters, &parameters::warriors>},
};

// The file, then the parameters as a source reads them.
std::string finish_warrior_asm_options(warrior_asm_options& record, std::span<const char* const> operands)
{
    if (operands.empty()) {
        return "missing FILE";
    }
    if (operands.size() > 1) {
        return "more than one FILE: '" + std::string(operands[1]) + "'";
    }
    record.path = operands[0];
    return check_parameters(record.parameters, parameter_use::source).message;
}

}  // namespace

const command_definition<warrior_asm_options> WARRIOR_ASM_COMMAND = {WARRIOR_ASM_TEXT, TABLE,
                                                                     finish_warrior_asm_options};

std::vector<option_doc> warrior_asm_option_docs()
{
    return command_option_docs(WARRIOR_ASM_COMMAND);
}

}  // namespace redtrace
