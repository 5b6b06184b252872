// warrior-asm's command line: one option per parameter a source can read.
#include "programs/warrior_asm/options.h"

#include <cstdint>
#include <limits>

namespace redtrace {

// Turns the command line into a warrior_asm_options record. Each row of TABLE joins an option's
// name, range and help text to a function that stores its value, and that function returns an
// empty string or the problem to report. finish_warrior_asm_options then takes the operands and
// settles the preset against the values given by hand, which is why the order of the options does
// not matter. The help text and the option docs are drawn from the same definition, so a new
// option needs only a new row.
const command_text WARRIOR_ASM_TEXT = {
    .name = "warrior-asm",
    .summary = "assemble a Redcode source file into a load file",
    .synopsis = "warrior-asm [OPTION]... FILE",
    .description =
        "Assembles the Redcode source FILE (\"-\" for standard input) and prints the warrior in\n"
        "load-file form. The options set what the source reads as CORESIZE, MAXPROCESSES, ...;\n"
        "-D gives a name of the source a value, as NAME EQU VALUE would.\n",
    .footer = "Exit status: 0 assembled, 1 assembly errors (on standard error), 2 usage error.\n",
    .exit_status =
        "0 when the warrior assembled, 1 after assembly errors (printed on standard error, one per\n"
        "line, as FILE:LINE: message), 2 after a usage error.\n",
    .help_column = 27,
    .help_line = "print this help and exit",
    .version_line = "print the version and exit",
};

namespace {

using options = warrior_asm_options;
using parameters = redcode_parameters;
// The upper bound for options with no limit of their own: the largest number an option value can
// hold.
constexpr std::int64_t ANY = std::numeric_limits<std::int64_t>::max();

// A parameter that a preset does not overwrite once the command line gives it.
template <std::int64_t redcode_parameters::*field, bool given_parameters::*given>
std::string store_given(options& record, const option_value& value)
{
    // The value and its flag are set together. Both members are template arguments, so a row must
    // name the same parameter twice: a mismatched pair would let the preset overwrite this value
    // and protect another.
    record.parameters.*field = value.number;
    record.given.*given = true;
    return {};
}

std::string set_preset(options& record, const option_value& value)
{
    // Only the choice is recorded here. Copying the preset's numbers now would make the result
    // depend on whether --preset came before or after --core-size.
    return choose_hill_preset(value.text, &record.preset);
}

std::string add_define(options& record, const option_value& value)
{
    // Definitions pile up in command-line order, since the option is repeatable. An empty problem
    // means the definition was taken; otherwise the option's name is put in front, also when -D
    // was typed.
    const std::string problem = add_constant_definition(record.constants, value.text);
    return problem.empty() ? problem : "--define: " + problem;
}

// Rows whose parameter a preset can set use store_given, which also raises the flag. P-space size,
// rounds and warriors are not part of a preset, so plain store_number is enough for them. The two
// numbers after the value's name are the inclusive range, and a last number, where there is one,
// fills {default} in the help.
constexpr option_row<options> TABLE[] = {
    {{"--define", 'D', value_kind::text, "NAME=VALUE", 0, 0,
      "give NAME the integer VALUE, as NAME EQU VALUE would, over the\n"
      "source's own EQU (repeatable)"},
     add_define},
    {{"--preset", 0, value_kind::text, "NAME", 0, 0,
      "core size, cycles, max processes, max length and min distance\n"
      "of a hill: standard, nano, tiny, lp or large"},
     set_preset},
    {{"--core-size", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
      "cells in the core, {low} to {high} (default {default})", DEFAULT_CORE_SIZE},
     store_given<&parameters::core_size, &given_parameters::core_size>},
    {{"--max-processes", 0, value_kind::number, "N", 1, ANY,
      "processes per warrior, at least {low} (default {default})", DEFAULT_MAX_PROCESSES},
     store_given<&parameters::max_processes, &given_parameters::max_processes>},
    {{"--cycles", 0, value_kind::number, "N", 1, LARGEST_CYCLES,
      "cycles before a tie, {low} to {high} (default {default})", DEFAULT_CYCLES},
     store_given<&parameters::cycles, &given_parameters::cycles>},
    {{"--max-length", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
      "instructions a warrior may hold, {low} to {high} (default {default})", DEFAULT_MAX_LENGTH},
     store_given<&parameters::max_length, &given_parameters::max_length>},
    {{"--min-distance", 0, value_kind::number, "N", 0, ANY,
      "least distance between two warriors, at least {low} (default: the\n"
      "max length)"},
     store_given<&parameters::min_distance, &given_parameters::min_distance>},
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
        // The message names the first operand too many: with "a.red b.red" it is b.red.
        return "more than one FILE: '" + std::string(operands[1]) + "'";
    }
    record.path = operands[0];
    // The preset comes before the check, so that the check sees the final mix: with --preset nano
    // --cycles 500, the cycles stay 500 and the parameters not given come from nano.
    apply_hill_preset(record.preset, record.given, record.parameters);
    // A row's range looks at one number alone. A limit that hangs on another parameter, such as
    // P-space cells against the core size, can be judged only here. An empty message means the
    // line is accepted.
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
