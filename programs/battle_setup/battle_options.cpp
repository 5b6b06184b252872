// The shared battle options: their setters and what follows once the line is read.
#include "programs/battle_setup/battle_options.h"

namespace redtrace {

// Fills the shared battle setup in two stages. While the line is read, the setters store values,
// note in flags what was given and return an error text or an empty string. Afterwards
// finish_battle_setup settles what depends on several options and checks the result, so a preset
// may stand before or after the options that override it.
std::string battle_set_preset(battle_setup& setup, const option_value& value)
{
    return choose_hill_preset(value.text, &setup.preset);
}

std::string battle_add_challenger(battle_setup& setup, const option_value& value)
{
    setup.challenger_files.emplace_back(value.text);
    return setup.challenger_files.back().empty() ? "option '--challenger' needs a file" : "";
}

std::string battle_set_pspace_size(battle_setup& setup, const option_value& value)
{
    setup.parameters.pspace_size = static_cast<std::uint32_t>(value.number);
    // Without this flag finish_battle_parameters would replace the number with the derived size.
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
    // Position 0 is a value the option accepts, so the number alone could not show that one was
    // given.
    setup.parameters.fixed_position = true;
    return {};
}

std::string battle_set_positions(battle_setup& setup, const option_value& value)
{
    if (!position_rule_named(value.text, setup.parameters.positions)) {
        return "option '--positions': '" + std::string(value.text) + "' is not all, spread or random";
    }
    return {};
}

void finish_battle_parameters(battle_setup& setup)
{
    battle_parameters& p = setup.parameters;
    // Goes first: the P-space size and the count of legal positions below are worked out from the
    // parameters it may change.
    apply_hill_preset(setup.preset, setup.given, p);
    if (!setup.pspace_given) {
        p.pspace_size = effective_pspace_size(p);
    }
    // A core too small for the min distance is reported by the check, not counted here.
    if (p.positions == position_rule::all && !setup.rounds_given && legal_position_count(p) >= 1) {
        p.rounds = legal_position_count(p);
    }
}

std::string finish_battle_setup(battle_setup& setup, std::span<const char* const> operands, bool traced)
{
    battle_parameters& p = setup.parameters;
    finish_battle_parameters(setup);
    if (!setup.challenger_files.empty() && operands.empty()) {
        return "at least one opponent is needed";
    }
    // Without challengers the operands play each other, so one is not enough; with them a single
    // opponent will do.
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
