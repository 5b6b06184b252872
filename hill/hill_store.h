// The hills, players and challenges of a hill database: what the commands and a server read and write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/battle_parameters.h"
#include "common/status.h"
#include "hill/hill_database.h"

namespace redtrace {

constexpr std::size_t HILL_LARGEST_SOURCE = 64 * 1024;  // bytes of a submitted warrior
constexpr std::int64_t HILL_LARGEST_SIZE = 1000;        // warriors a hill holds
constexpr std::int64_t HILL_LARGEST_ROUNDS = 100000;    // rounds per pairing
constexpr std::int64_t HILL_DEFAULT_SIZE = 10;
constexpr std::int64_t HILL_DEFAULT_ROUNDS = 100;

struct hill_settings {
    std::string name;
    battle_parameters parameters;  // rounds is the rounds per pairing; the seed is each challenge's
    std::int64_t size = HILL_DEFAULT_SIZE;
    bool open = false;                     // sources visible to all, else only to their author
    std::int64_t challenges_per_hour = 0;  // per player, 0 for no limit
};

// Adds a hill. Refused (hill_refused) when the name is taken or empty, or the size or rounds
// are out of range; the parameters must pass check_battle_parameters (untraced).
status hill_create(hill_db& db, const hill_settings& settings);

// The hill called `name` (hill_refused "unknown hill 'NAME'").
status hill_find(hill_db& db, const std::string& name, std::int64_t& id, hill_settings& settings);

// Adds a player and gives their token (64 hex digits of 32 random bytes); only its SHA-256 is
// kept. Refused when the name is taken or empty.
status hill_add_player(hill_db& db, const std::string& name, std::string& token);

// The player whose token is `token`, compared in constant time with every stored hash
// (hill_refused "unknown token" when none matches).
status hill_player_by_token(hill_db& db, const std::string& token, std::string& player);

// Queues a challenge of `player` on `hill` with a seed drawn now; the source is assembled when
// it is played. Refused for an unknown hill or player or a source above HILL_LARGEST_SOURCE.
status hill_submit(hill_db& db, const std::string& hill, const std::string& player, const std::string& file_name,
                   const std::string& source, std::int64_t& challenge_id);

struct hill_standing_row {
    std::int64_t rank = 0;
    std::int64_t id = 0;
    std::string name;
    std::string author;
    std::string player;
    double score = 0.0;
    std::int64_t age = 0;
    // Per cent of its rounds against the others on the hill won, lost and tied.
    double wins = 0.0;
    double losses = 0.0;
    double ties = 0.0;
};

// The warriors on the hill, ranked.
status hill_standings(hill_db& db, const std::string& hill, std::vector<hill_standing_row>& rows);

struct hill_challenge_row {
    std::int64_t id = 0;
    std::string name;  // the warrior's name once played, else the submitted file's name
    std::string player;
    std::string status;  // queued, playing, done or failed
    std::int64_t seed = 0;
    std::vector<std::string> opponents;  // in play order
    std::vector<std::string> left;       // in the order they left
    std::string messages;                // the assembler's, or why it was refused
};

// The hill's challenges: those played in the order they were played, then the others by id.
status hill_history(hill_db& db, const std::string& hill, std::vector<hill_challenge_row>& rows);

// One challenge by id (hill_refused "unknown challenge N").
status hill_challenge(hill_db& db, std::int64_t id, hill_challenge_row& row);

// Copies the database to `file` with SQLite's online backup (safe while others write), under a
// temporary name renamed to `file` once whole.
status hill_backup(hill_db& db, const std::string& file);

}  // namespace redtrace
