// What a server shows of a hill database: the hills, a warrior against the others, a challenge and its results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "common/warrior_profile.h"
#include "hill/hill_database.h"
#include "hill/hill_store.h"

namespace redtrace {

struct hill_summary {
    hill_settings settings;
    std::int64_t warriors = 0;  // on the hill
    std::int64_t queued = 0;    // challenges queued or playing
};

// Every hill, by name.
status hill_list(hill_db& db, std::vector<hill_summary>& hills);

// A warrior's rounds against one other warrior, from the pairing they played.
struct hill_result_row {
    std::int64_t id = 0;  // the other warrior
    std::string name;
    std::string author;
    std::int64_t wins = 0;
    std::int64_t losses = 0;
    std::int64_t ties = 0;
};

struct hill_warrior_view {
    std::int64_t id = 0;
    std::string name;
    std::string author;
    std::string player;
    std::string entered;  // when it entered, UTC, as 2026-12-17T22:00:00Z
    bool on_hill = false;
    std::int64_t rank = 0;  // 0 once it has left
    double score = 0.0;     // 0 once it has left
    std::int64_t age = 0;
    std::int64_t challenge_id = 0;  // the challenge it entered with
    std::int64_t left_with = 0;     // the challenge it left with, 0 while on the hill
    std::string source;
    std::string load_file;
    // Where it executed in the challenge it entered with: at each offset of its code, and
    // elsewhere; none when it entered unopposed or was played where profiles are not kept.
    bool has_profile = false;
    warrior_profile profile;
    std::vector<hill_result_row> results;  // against each warrior now on the hill, in rank order
};

// Warrior `id` of hill `hill`; `found` is false when the hill has no such warrior. Fails
// (hill_refused "unknown hill 'NAME'") for an unknown hill.
status hill_warrior(hill_db& db, const std::string& hill, std::int64_t id, bool& found, hill_warrior_view& view);

struct hill_challenge_view {
    hill_challenge_row row;
    std::string hill;
    std::string submitted;                 // UTC, as above
    std::string finished;                  // UTC once done or failed, else empty
    std::int64_t place = 0;                // while queued: 1 for the next to be claimed of the whole queue
    std::int64_t warrior_id = 0;           // once done: the challenger's warrior
    bool stays = false;                    // once done: whether the challenger stayed on the hill
    std::vector<hill_result_row> results;  // once done: against each opponent in play order
};

// Challenge `id`; `found` is false when there is none.
status hill_challenge_detail(hill_db& db, std::int64_t id, bool& found, hill_challenge_view& view);

}  // namespace redtrace
