// The hill presets as one table.
#include "programs/battle_setup/hill_presets.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/redcode_parameters.h"

namespace redtrace {

namespace {

// Keeps the named hill presets in one constant table, from which the lookups, name lists and help
// texts are derived, in row order. A name goes through choose_hill_preset to a pointer into the
// table, and apply_hill_preset then copies that row's values into the parameters the user did not
// give. The table and its string literals last as long as the program, so the returned pointers
// and span need no owner.
constexpr hill_preset PRESETS[] = {
    {"standard", DEFAULT_CORE_SIZE, DEFAULT_CYCLES, DEFAULT_MAX_PROCESSES, DEFAULT_MAX_LENGTH, DEFAULT_MIN_DISTANCE},
    {"nano", 80, 800, 80, 5, 5},
    {"tiny", 800, 8000, 800, 20, 20},
    {"lp", 8000, 80000, 8, 200, 200, "limited processes"},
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

std::string hill_preset_option_help()
{
    std::string help = "core size, cycles, max processes, max length and min distance\nof a hill: ";
    const std::size_t count = std::size(PRESETS);
    for (std::size_t k = 0; k < count; ++k) {
        // The first name is tested before the last, so a table of one row would get no " or ".
        // With five rows, k = 4 gives " or " and k = 1 to 3 give ", ".
        help += k == 0 ? "" : k + 1 == count ? " or " : ", ";
        help += PRESETS[k].name;
    }
    return help;
}

std::string hill_preset_help_table(bool traced)
{
    const redcode_parameters defaults;
    std::string table;
    for (const hill_preset& p : PRESETS) {
        std::string line = "  " + std::string(p.name);
        // Pads to 12 characters, or to two spaces past a longer name: "  nano" grows from 6 to 12,
        // while an 11-letter name makes 13 and grows to 15.
        line.resize(std::max<std::size_t>(line.size() + 2, 12), ' ');
        line += std::to_string(p.core_size) + " / " + std::to_string(p.cycles) + " / " +
                std::to_string(p.max_processes) + " / " + std::to_string(p.max_length) + " / " +
                std::to_string(p.min_distance);
        std::vector<std::string> notes;
        // Compares the values and not the name, so the note follows whichever row equals a
        // default-constructed redcode_parameters.
        if (p.core_size == defaults.core_size && p.cycles == defaults.cycles &&
            p.max_processes == defaults.max_processes && p.max_length == defaults.max_length &&
            p.min_distance == defaults.min_distance) {
            notes.emplace_back("the defaults");
        }
        if (!p.description.empty()) {
            notes.emplace_back(p.description);
        }
        if (traced && p.cycles > LARGEST_TRACED_CYCLES) {
            notes.push_back("traced only with --cycles " + std::to_string(LARGEST_TRACED_CYCLES) + " or less");
        }
        for (std::size_t k = 0; k < notes.size(); ++k) {
            line += (k == 0 ? " (" : "; ") + notes[k];
        }
        table += line + (notes.empty() ? "\n" : ")\n");
    }
    return table;
}

void apply_hill_preset(const hill_preset* preset, const given_parameters& given, redcode_parameters& p)
{
    if (preset != nullptr) {
        p.core_size = given.core_size ? p.core_size : preset->core_size;
        p.cycles = given.cycles ? p.cycles : preset->cycles;
        p.max_processes = given.max_processes ? p.max_processes : preset->max_processes;
        p.max_length = given.max_length ? p.max_length : preset->max_length;
        p.min_distance = given.min_distance ? p.min_distance : preset->min_distance;
    }
    // Comes after the preset so that it sees the final max length: nano with a given max length of
    // 10 ends with a min distance of 10, not 5. It applies without a preset too.
    if (!given.min_distance) {
        p.min_distance = p.max_length;
    }
}

std::string choose_hill_preset(std::string_view name, const hill_preset** preset)
{
    *preset = find_hill_preset(name);
    if (*preset == nullptr) {
        return "unknown preset '" + std::string(name) + "': the presets are " + hill_preset_names();
    }
    return {};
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
