// The command line of trace-stats.
#include "programs/trace_stats/stats_options.h"

#include <array>

#include "programs/support/command_line.h"

namespace redtrace {

std::string parse_stats_options(int argc, char** argv, stats_options& options)
{
    static constexpr std::array<option_spec, 5> specs = {{
        {"--json", 0, false},
        {"--csv", 0, true},
        {"--html", 0, false},
        {"--help", 'h', false},
        {"--version", 0, false},
    }};
    command_line line = parse_command_line(argc, argv, specs);
    if (!line.error.empty()) {
        return line.error;
    }
    std::string_view chosen;
    for (const parsed_option& option : line.options) {
        if (option.name == "--help") {
            options.help = true;
            continue;
        }
        if (option.name == "--version") {
            options.version = true;
            continue;
        }
        if (!chosen.empty()) {
            return "only one of --json, --csv and --html may be given";
        }
        chosen = option.name;
        if (option.name == "--json") {
            options.format = stats_format::json;
        } else if (option.name == "--html") {
            options.format = stats_format::html;
        } else {
            options.format = stats_format::csv;
            std::optional<csv_table> table = csv_table_named(option.value);
            if (!table) {
                return "unknown CSV table '" + std::string(option.value) + "' (pairs, opcodes or warriors)";
            }
            options.table = *table;
        }
    }
    options.files = line.operands;
    if (options.files.empty() && !options.help && !options.version) {
        return "no trace files given";
    }
    return {};
}

}  // namespace redtrace
