// A done challenge played again: the rounds the challenger lost, its annotated listing, and the
// viewer page of one round, all from what the store kept of the challenge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/battle_parameters.h"
#include "common/status.h"
#include "common/warrior_profile.h"
#include "hill/hill_details.h"

namespace redtrace {

constexpr std::size_t HILL_LOST_ROUNDS_SHOWN = 50;  // links to lost rounds per opponent, at most

struct hill_lost_round {
    std::int64_t opponent_id = 0;
    std::uint32_t round = 0;  // 0-based, as trace-replay --round counts
};

struct hill_challenge_replay {
    std::vector<hill_lost_round> lost;  // by opponent in play order, then round
    std::string listing_html;           // the challenger's listing annotated with where it executed
};

// Plays the challenge again exactly as it was played (the hill's parameters, the challenge's
// seed, the challenger first against each opponent in play order), recording each round's
// outcome and where the challenger executed. Fails (bad_warrior) when a warrior no longer
// assembles.
status hill_replay_challenge(const hill_challenge_play& play, hill_challenge_replay& replay);

// The viewer page (replay/'s, as trace-replay --html writes it) of round `round` between the
// challenger and opponent `opponent_id` (hill_refused when it was not an opponent of the
// challenge or the round is out of range; bad_parameters when the hill plays more cycles than a
// round can be replayed with).
status hill_round_page(const hill_challenge_play& play, std::int64_t opponent_id, std::uint32_t round,
                       std::string& page);

// The annotated listing (write_listings_html's markup) of a warrior named `name` from its source,
// assembled with the hill's parameters, with where it executed when `profile` is given. Fails
// (bad_warrior) when the source no longer assembles.
status hill_listing_html(const battle_parameters& p, const std::string& source, const std::string& name,
                         const warrior_profile* profile, std::string& html);

// The lost rounds as text, one "OPPONENT ROUND" line each, and back; false for text that is
// not of that form.
std::string format_lost_rounds(const std::vector<hill_lost_round>& lost);
bool parse_lost_rounds(std::string_view text, std::vector<hill_lost_round>& lost);

}  // namespace redtrace
