// What the hill's pages read beyond hill_views.h: a hill's standings with its pairings, a
// challenge's leavers and the warriors to play a challenge again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "hill/hill_database.h"
#include "hill/hill_queue.h"
#include "hill/hill_rules.h"
#include "hill/hill_store.h"

namespace redtrace {

// One state of a hill: its settings, its standings and the pairings between the warriors on it,
// read in one transaction so that they agree.
struct hill_board {
    hill_settings settings;
    std::vector<hill_standing_row> standings;  // ranked
    std::vector<hill_pairing> pairings;        // only between warriors on the hill
};

status hill_read_board(hill_db& db, const std::string& hill, hill_board& board);

// The warriors that left the hill with challenge `id`, in the order they left.
status hill_challenge_leavers(hill_db& db, std::int64_t id, std::vector<std::int64_t>& leavers);

// A played challenge as it was played: the hill's parameters, the seed, the challenger's source
// and its opponents' in play order. Refused unless the challenge is done.
struct hill_challenge_play {
    hill_settings settings;
    std::int64_t seed = 0;
    std::string file_name;
    std::string source;
    std::vector<hill_entry> opponents;  // in play order
};

status hill_challenge_warriors(hill_db& db, std::int64_t id, hill_challenge_play& play);

}  // namespace redtrace
