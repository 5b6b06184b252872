// The hill presets as one table.
#include "programs/battle_setup/hill_presets.h"

#include "common/redcode_parameters.h"

namespace redtrace {

namespace {

constexpr hill_preset PRESETS[] = {
    {"standard", DEFAULT_CORE_SIZE, DEFAULT_CYCLES, DEFAULT_MAX_PROCESSES, DEFAULT_MAX_LENGTH, DEFAULT_MIN_DISTANCE},
    {"nano", 80, 800, 80, 5, 5},
    {"tiny", 800, 8000, 800, 20, 20},
    {"lp", 8000, 80000, 8, 200, 200},  // limited processes
    {"large", 55440, 500000, 10000, 200, 200},
};

}  // namespace

std::span<const hill_preset> hill_presets()
{
    return PRESETS;
}

const hill_preset* find_hill_preset(std::string_view name)
{
    for (const hill_preset& preset : PRESETS) {
        if (preset.name == name) {
            return &preset;
        }
    }
    return nullptr;
}

std::string hill_preset_names()
{
    std::string names;
    for (const hill_preset& preset : PRESETS) {
        names += names.empty() ? "" : ", ";
        names += preset.name;
    }
    return names;
}

}  // namespace redtrace
