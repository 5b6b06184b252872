// The named parameter sets of common hills, chosen with --preset.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace redtrace {

struct hill_preset {
    std::string_view name;
    std::int64_t core_size;
    std::int64_t cycles;
    std::int64_t max_processes;
    std::int64_t max_length;
    std::int64_t min_distance;
    std::string_view description = {};  // what --help adds about it: "limited processes"
};

// Every preset, "standard" (the defaults) first.
std::span<const hill_preset> hill_presets();

// The preset called `name`, or null.
const hill_preset* find_hill_preset(std::string_view name);

// The names in table order, separated by ", ": "standard, nano, tiny, lp, large".
std::string hill_preset_names();

// --preset's help line: what a preset sets and the names, "... standard, nano, tiny, lp or large".
std::string hill_preset_option_help();

// --help's table of the presets, one line each: "  nano      80 / 800 / 80 / 5 / 5\n", with a note
// for the defaults, the description and a preset too long to be traced.
std::string hill_preset_help_table();

}  // namespace redtrace
