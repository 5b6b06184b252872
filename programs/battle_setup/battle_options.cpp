// The shared battle options: their setters and what follows once the line is read.
#include "programs/battle_setup/battle_options.h"

namespace redtrace {

namespace {

// The preset's values for every parameter not given on the command line.
void apply_preset(const hill_preset& preset, const given_parameters& given, battle_parameters& p)
{
    p.core_size = given.core_size ? p.core_size : preset.core_size;
    p.cycles = given.cycles ? p.cycles : preset.cycles;
    p.max_processes = given.max_processes ? p.max_processes : preset.max_processes;
    p.max_length = given.max_length ? p.max_length : preset.max_length;
    p.min_distance = given.min_distance ? p.min_distance : preset.min_distance;
}

}  // namespace

std::string battle_set_preset(battle_setup& setup, const option_value& value)
{
    setup.preset = find_hill_preset(value.text);
    if (setup.preset == nullptr) {
        return "unknown preset '" + std::string(value.text) + "': the presets are " + hill_preset_names();
    }
    return {};
}

std::string battle_add_challenger(battle_setup& setup, const option_value& value)
{
    setup.challenger_files.emplace_back(value.text);
    return setup.challenger_files.back().empty() ? "option '--challenger' needs a file" : "";
}

std::string battle_set_pspace_size(battle_setup& setup, const option_value& value)
{
    setup.parameters.pspace_size = static_cast<std::uint32_t>(value.number);
    setup.pspace_given = true;
    return {};
}

std::string battle_cycles_help()
{
    return "turns of each warrior before a tie ({default}; at most " + std::to_string(LARGEST_TRACED_CYCLES) +
           " with --out)";
}

std::string battle_set_position(battle_setup& setup, const option_value& value)
{
    setup.parameters.position = static_cast<std::uint32_t>(value.number);
    setup.parameters.fixed_position = true;
    return {};
}

void finish_battle_parameters(battle_setup& setup)
{
    battle_parameters& p = setup.parameters;
    if (setup.preset != nullptr) {
        apply_preset(*setup.preset, setup.given, p);
    }
    if (!setup.given.min_distance) {
        p.min_distance = p.max_length;  // the closest two warriors can be without overlapping
    }
    if (!setup.pspace_given) {
        p.pspace_size = effective_pspace_size(p);
    }
}

std::string finish_battle_setup(battle_setup& setup, std::span<const char* const> operands, bool traced)
{
    battle_parameters& p = setup.parameters;
    finish_battle_parameters(setup);
    if (!setup.challenger_files.empty() && operands.empty()) {
        return "at least one opponent is needed";
    }
    if (setup.challenger_files.empty() && operands.size() < 2) {
        return "at least two warriors are needed";
    }
    // Challengers come first: their indexes are 0 .. C - 1, the opponents' C .. N - 1.
    setup.warrior_files = setup.challenger_files;
    for (const char* operand : operands) {
        setup.warrior_files.emplace_back(operand);
    }
    status st = check_battle_parameters(p, traced);
    return st.ok() ? std::string() : st.message;
}

}  // namespace redtrace
