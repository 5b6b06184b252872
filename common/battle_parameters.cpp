// The tournament parameters: the Redcode limits, then the fixed position.
#include "common/battle_parameters.h"

#include <string>

namespace redtrace {

// Validates the settings of a battle, writes them out as identifying text and computes starting
// positions. check_battle_parameters returns a failure of the general limits first, then tests the
// position settings against each other. legal_position_count is shared by that check and by
// spread_position, so both agree on the range from min_distance to core_size - min_distance.
// spread_position divides by the round count, so rounds must not be zero.
status check_battle_parameters(const battle_parameters& p, bool traced)
{
    status checked = check_parameters(p, traced ? parameter_use::traced_battle : parameter_use::battle);
    if (!checked.ok()) {
        return checked;
    }
    // The core is circular, so the distance must hold both ways round: a core of 8000 with min
    // distance 100 allows 100 to 7900.
    const std::int64_t low = p.min_distance;
    const std::int64_t high = p.core_size - p.min_distance;
    if (p.fixed_position && (p.position < low || p.position > high)) {
        return status_error(error_code::bad_parameters, "position " + std::to_string(p.position) +
                                                            " puts the warriors closer than the min distance " +
                                                            std::to_string(low) + ": give --position from " +
                                                            std::to_string(low) + " to " + std::to_string(high));
    }
    if (p.fixed_position && p.positions != position_rule::random) {
        return status_error(error_code::bad_parameters, std::string("a fixed position and --positions ") +
                                                            position_rule_name(p.positions) +
                                                            " exclude each other: give one of them");
    }
    // With rounds equal to the count, spread_position advances by exactly one position per round,
    // with or without midpoints.
    if (p.positions == position_rule::all && p.rounds != legal_position_count(p)) {
        return status_error(error_code::bad_parameters, "--positions all plays one round for each of the " +
                                                            std::to_string(legal_position_count(p)) +
                                                            " legal positions, not " + std::to_string(p.rounds) +
                                                            ": leave out --rounds or use --positions spread");
    }
    return status_ok();
}

// Appends to text without clearing it, one name=value line per setting in a fixed order. Renaming
// or reordering lines changes the text for the same settings.
void append_parameter_identity(const battle_parameters& p, std::string& text)
{
    auto line = [&](const char* name, auto value) {
        text += name;
        text += '=';
        text += std::to_string(value);
        text += '\n';
    };
    line("rounds", p.rounds);
    line("core_size", p.core_size);
    line("cycles", p.cycles);
    line("max_processes", p.max_processes);
    line("max_length", p.max_length);
    line("min_distance", p.min_distance);
    line("pspace_size", p.pspace_size);
    line("seed", p.seed);
    text += p.fixed_position ? "position=" + std::to_string(p.position) + "\n" : "position=random\n";
    // Written only for the other rules, so text for the random rule carries neither line, even if
    // spread_midpoints is set.
    if (p.positions != position_rule::random) {
        text += std::string("positions=") + position_rule_name(p.positions) + "\n";
        if (p.spread_midpoints) {
            text += "spread=midpoints\n";
        }
    }
}

// Both ends count: 8000 - 200 + 1 = 7801. The result is zero or negative when core_size is below
// twice min_distance.
std::int64_t legal_position_count(const redcode_parameters& p)
{
    return p.core_size - 2 * p.min_distance + 1;
}

// Cuts the legal range into equal shares and takes the start of each, or its middle with
// spread_midpoints. With 10 positions from 100 and 4 rounds, the starts are 100, 102, 105, 107 and
// the midpoints 101, 103, 106, 108. The round must be below rounds to stay in range, and
// multiplying before dividing keeps the rounding error from adding up.
std::uint32_t spread_position(const battle_parameters& p, std::uint64_t round)
{
    // The legal positions are at most 65536 and the rounds below 2^32, so the products fit in 64 bits.
    const auto count = static_cast<std::uint64_t>(legal_position_count(p));
    const auto rounds = static_cast<std::uint64_t>(p.rounds);
    if (p.spread_midpoints) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(p.min_distance) +
                                          (2 * round + 1) * count / (2 * rounds));
    }
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(p.min_distance) + round * count / rounds);
}

const char* position_rule_name(position_rule rule)
{
    switch (rule) {
    case position_rule::all: return "all";
    case position_rule::spread: return "spread";
    // Leaves the switch for the final return, which also covers a value outside the enum.
    case position_rule::random: break;
    }
    return "random";
}

// Compares with the names position_rule_name prints, so both directions share one spelling. The
// match is exact, and rule is left alone when nothing matches. A new rule must be added to this
// list to be recognised.
bool position_rule_named(std::string_view name, position_rule& rule)
{
    for (position_rule r : {position_rule::random, position_rule::all, position_rule::spread}) {
        if (name == position_rule_name(r)) {
            rule = r;
            return true;
        }
    }
    return false;
}

}  // namespace redtrace
