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
};

// Every preset, "standard" (the defaults) first.
std::span<const hill_preset> hill_presets();

// The preset called `name`, or null.
const hill_preset* find_hill_preset(std::string_view name);

// The names in table order, separated by ", ": "standard, nano, tiny, lp, large".
std::string hill_preset_names();

}  // namespace redtrace
