// What the hill's web pages and API read beyond the standings and history: the hills, a hill's
// pairings, one warrior, one challenge's results and the warriors to play it again.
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

struct hill_summary {
    hill_settings settings;
    std::int64_t warriors = 0;  // on the hill
    std::int64_t waiting = 0;   // challenges queued or playing
};

// Every hill, by name.
status hill_list(hill_db& db, std::vector<hill_summary>& hills);

// One state of a hill: its settings, its standings and the pairings between the warriors on it,
// read in one transaction so that they agree.
struct hill_board {
    hill_settings settings;
    std::vector<hill_standing_row> standings;  // ranked
    std::vector<hill_pairing> pairings;        // only between warriors on the hill
};

status hill_read_board(hill_db& db, const std::string& hill, hill_board& board);

struct hill_warrior_row {
    std::int64_t id = 0;
    std::int64_t challenge_id = 0;  // the challenge it entered with
    std::string name;
    std::string author;
    std::string player;
    std::string source;
    std::string entered;  // UTC, ISO 8601
    std::int64_t age = 0;
    bool on_hill = false;
    std::int64_t left_challenge_id = 0;  // the challenge it left with, 0 while on the hill
};

// Warrior `id` of hill `hill` (hill_refused "unknown warrior N on hill 'HILL'"), on the hill or
// gone.
status hill_warrior(hill_db& db, const std::string& hill, std::int64_t id, hill_warrior_row& warrior);

// One pairing of a challenge, from the challenger's side.
struct hill_challenge_result {
    std::int64_t opponent_id = 0;
    std::string opponent;
    std::int64_t wins = 0;
    std::int64_t losses = 0;
    std::int64_t ties = 0;
};

struct hill_challenge_detail {
    hill_challenge_row row;
    std::string hill;
    bool open = false;
    std::int64_t rounds = 0;                     // per pairing
    std::int64_t warrior_id = 0;                 // the warrior it made, 0 when not played or failed
    std::int64_t queue_position = 0;             // 1 for the next to be played, 0 unless queued
    std::vector<hill_challenge_result> results;  // in play order
    std::vector<std::int64_t> left_ids;          // in the order they left
};

// Challenge `id` with its hill and results (hill_refused "unknown challenge N").
status hill_challenge_details(hill_db& db, std::int64_t id, hill_challenge_detail& detail);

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
