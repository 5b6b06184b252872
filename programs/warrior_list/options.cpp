// warrior-list's command line.
#include "programs/warrior_list/options.h"

#include <limits>

#include "common/redcode_parameters.h"

namespace redtrace {

// Builds the warrior_list_options record that the lister runs from. The rows of TABLE store single
// values, with flags where a default could not be told from a value given by hand. Once the line
// is read, finish_warrior_list_options checks the file and the pairing of -D with --source, then
// brings the core size, the preset and the assembler's parameters into agreement.
const command_text WARRIOR_LIST_TEXT = {
    .name = "warrior-list",
    .summary = "list a Redcode warrior as it lies in core",
    .synopsis =
        "warrior-list [--preset NAME] [--core-size N] [--number N] [--from A] [--to B] "
        "[--source [-D NAME=VALUE]...] FILE",
    .description =
        "Loads the warrior in the Redcode load file FILE (\"-\" for standard input), places it at\n"
        "address 0 of a core of N cells and lists addresses A up to but not including B.\n",
    .footer = "",
    .exit_status =
        "0 when the warrior was listed, 1 when it could not be loaded or assembled (the\n"
        "loader's or the assembler's message on standard error) or the listing could not be\n"
        "written, 2 after a usage error.\n",
    .help_column = 27,
    .help_line = "print this help and exit",
    .version_line = "print the version and exit",
};

namespace {

using options = warrior_list_options;
// The program casts the number and the addresses to 32 bits, so the rows refuse what would not
// fit. The limits are held in 64 bits, the type of an option's value.
constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

std::string set_core_size(options& record, const option_value& value)
{
    record.core_size = value.number;
    // Without the flag, a --core-size equal to the default would look like none at all, and the
    // preset would replace it.
    record.core_size_given = true;
    return {};
}

std::string set_preset(options& record, const option_value& value)
{
    // Kept for the finish step, so that --core-size may come on either side of --preset.
    return choose_hill_preset(value.text, &record.preset);
}

std::string add_define(options& record, const option_value& value)
{
    // The definition is taken even if --source has not been seen yet; the finish step decides
    // whether the two go together.
    const std::string problem = add_constant_definition(record.constants, value.text);
    return problem.empty() ? problem : "--define: " + problem;
}

std::string set_to(options& record, const option_value& value)
{
    record.to = value.number;
    // Zero and negative addresses are valid ends, so no value of `to` can mean "not given". The
    // flag does, and without it the listing ends at the warrior's length.
    record.has_to = true;
    return {};
}

constexpr option_row<options> TABLE[] = {
    {{"--preset", 0, value_kind::text, "NAME", 0, 0, "the parameters of a hill: standard, nano, tiny, lp or large"},
     set_preset},
    {{"--core-size", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
      "cells in the core, {low} to {high} (default {default})", DEFAULT_CORE_SIZE},
     set_core_size},
    {{"--number", 0, value_kind::number, "N", INT32_LOW, INT32_HIGH,
      "the warrior's number in the too-many-instructions message (default {default})", warrior_list_options{}.number},
     store_number<&options::number>},
    {{"--from", 0, value_kind::number, "A", INT32_LOW, INT32_HIGH,
      "first address listed, may be negative (default {default})", warrior_list_options{}.from},
     store_number<&options::from>},
    {{"--to", 0, value_kind::number, "B", INT32_LOW, INT32_HIGH,
      "address after the last one listed (default: the warrior's length)"},
     set_to},
    {{"--source", 0, value_kind::none, "", 0, 0, "FILE is Redcode source: assemble it instead of loading it"},
     store_true<&options::source>},
    {{"--define", 'D', value_kind::text, "NAME=VALUE", 0, 0,
      "with --source, give NAME the integer VALUE as NAME EQU VALUE\nwould (repeatable)"},
     add_define},
};

// The one file.
std::string finish_warrior_list_options(warrior_list_options& record, std::span<const char* const> operands)
{
    if (operands.size() > 1) {
        return "more than one FILE: " + std::string(operands[1]);
    }
    if (operands.empty()) {
        return "missing FILE";
    }
    record.path = operands[0];
    // Checked after the whole line, because --source may follow the -D that needs it.
    if (!record.constants.empty() && !record.source) {
        return "--define: a load file has no names to set: give --source to assemble FILE";
    }
    // A source reads the preset's parameters, with the min distance that follows its max length.
    given_parameters given;
    // The core size is the only parameter this command takes by hand, so the other flags stay
    // false and the preset may set those parameters.
    given.core_size = record.core_size_given;
    // The core size goes in before the preset and comes back after it. An explicit size thus
    // survives, a preset's size replaces the default, and both loading and assembling work with
    // the same number.
    record.parameters.core_size = record.core_size;
    apply_hill_preset(record.preset, given, record.parameters);
    record.core_size = record.parameters.core_size;
    return {};
}

}  // namespace

const command_definition<warrior_list_options> WARRIOR_LIST_COMMAND = {WARRIOR_LIST_TEXT, TABLE,
                                                                       finish_warrior_list_options};

std::vector<option_doc> warrior_list_option_docs()
{
    // The docs come from the table that parses the line, so the two cannot drift apart.
    return command_option_docs(WARRIOR_LIST_COMMAND);
}

}  // namespace redtrace
