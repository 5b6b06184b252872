// warrior-list's command line, with the messages its users already know.
#include "programs/warrior_list/options.h"

#include <array>
#include <limits>
#include <string_view>

#include "programs/support/command_line.h"

namespace redtrace {

const char* const WARRIOR_LIST_USAGE =
    "usage: warrior-list [--core-size N] [--number N] [--from A] [--to B] [--source] FILE\n"
    "Loads the warrior in the Redcode load file FILE (\"-\" for standard input), places it at\n"
    "address 0 of a core of N cells and lists addresses A up to but not including B.\n"
    "  --core-size N  cells in the core, 1 to 65536 (default 8000)\n"
    "  --number N     the warrior's number in the too-many-instructions message (default 1)\n"
    "  --from A       first address listed, may be negative (default 0)\n"
    "  --to B         address after the last one listed (default: the warrior's length)\n"
    "  --source       FILE is Redcode source: assemble it instead of loading it\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n";

namespace {

constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

struct numeric_option {
    std::string_view name;
    std::int64_t warrior_list_options::*field;
    std::int64_t low;
    std::int64_t high;
    const char* range;  // what the usage error asks for
};

constexpr std::array<numeric_option, 4> NUMERIC_OPTIONS = {{
    {"--core-size", &warrior_list_options::core_size, 1, 65536, "a number from 1 to 65536"},
    {"--number", &warrior_list_options::number, INT32_LOW, INT32_HIGH, "a signed 32-bit number"},
    {"--from", &warrior_list_options::from, INT32_LOW, INT32_HIGH, "a signed 32-bit number"},
    {"--to", &warrior_list_options::to, INT32_LOW, INT32_HIGH, "a signed 32-bit number"},
}};

constexpr std::array<option_spec, 7> SPECS = {{
    {"--core-size", 0, true},
    {"--number", 0, true},
    {"--from", 0, true},
    {"--to", 0, true},
    {"--source", 0, false},
    {"--help", 'h', false},
    {"--version", 0, false},
}};

const numeric_option* find_numeric_option(std::string_view name)
{
    for (const numeric_option& option : NUMERIC_OPTIONS) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// The command's own wording for what parse_command_line found wrong: the option it quotes is
// the text between the first two quotes of its message.
std::string reworded(const std::string& error)
{
    const std::size_t open = error.find('\'');
    const std::size_t close = error.find('\'', open + 1);
    if (open == std::string::npos || close == std::string::npos) {
        return error;
    }
    const std::string option = error.substr(open + 1, close - open - 1);
    if (error.starts_with("unknown option")) {
        return "unknown option " + option;
    }
    const numeric_option* numeric = find_numeric_option(option);
    if (numeric != nullptr && error.ends_with("needs a value")) {
        return option + " needs " + numeric->range;
    }
    return error;
}

}  // namespace

std::string parse_warrior_list_options(int argc, char** argv, warrior_list_options* options)
{
    const command_line line = parse_command_line(argc, argv, SPECS);
    if (!line.error.empty()) {
        return reworded(line.error);
    }
    for (const parsed_option& option : line.options) {
        if (option.name == "--help") {
            options->help = true;
            return {};
        }
        if (option.name == "--version") {
            options->version = true;
        } else if (option.name == "--source") {
            options->source = true;
        } else if (const numeric_option* numeric = find_numeric_option(option.name)) {
            if (!parse_integer(option.value, numeric->low, numeric->high, &(options->*numeric->field))) {
                return std::string(option.name) + " needs " + numeric->range + ", not '" + option.value + "'";
            }
            options->has_to = options->has_to || numeric->field == &warrior_list_options::to;
        }
    }
    if (options->version) {
        return {};
    }
    if (line.operands.size() > 1) {
        return "more than one FILE: " + std::string(line.operands[1]);
    }
    if (line.operands.empty()) {
        return "missing FILE";
    }
    options->path = line.operands[0];
    return {};
}

}  // namespace redtrace
