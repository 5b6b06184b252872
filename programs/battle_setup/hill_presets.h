// The named parameter sets of common hills, chosen with --preset.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/redcode_parameters.h"

namespace redtrace {

// The parameters given on the command line: a preset sets only the others.
struct given_parameters {
    bool core_size = false;
    bool cycles = false;
    bool max_processes = false;
    bool max_length = false;
    bool min_distance = false;
};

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

// `preset`'s values (when not null) for the parameters of `p` not `given`, then, when not given,
// the min distance of the max length: the closest two warriors can be without overlapping.
void apply_hill_preset(const hill_preset* preset, const given_parameters& given, redcode_parameters& p);

// Sets `*preset` to the preset called `name`; "" or the usage error naming the presets.
std::string choose_hill_preset(std::string_view name, const hill_preset** preset);

// The names in table order, separated by ", ": "standard, nano, tiny, lp, large".
std::string hill_preset_names();

// --preset's help line: what a preset sets and the names, "... standard, nano, tiny, lp or large".
std::string hill_preset_option_help();

// --help's table of the presets, one line each: "  nano      80 / 800 / 80 / 5 / 5\n", with a note
// for the defaults, the description and, for a command that writes traces (`traced`), a preset
// too long to be traced.
std::string hill_preset_help_table(bool traced);

}  // namespace redtrace
