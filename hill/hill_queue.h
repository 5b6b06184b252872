// The queue of challenges: a worker claims the oldest one it may play, plays it outside any transaction, commits it at
// once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/status.h"
#include "common/warrior_profile.h"
#include "hill/hill_database.h"
#include "hill/hill_rules.h"
#include "hill/hill_store.h"

namespace redtrace {

// Who holds a claim: a process, told apart from a later one with the same pid by its start
// time. A claim whose process is gone goes back to the queue when any worker next claims.
struct hill_worker {
    std::int64_t pid = 0;
    std::int64_t start = 0;  // the process's start time in clock ticks since boot, 0 when unknown
};

// This process.
hill_worker hill_this_worker();

// Whether the process of a claim still runs (a pid alive with the same start time).
bool hill_worker_alive(const hill_worker& worker);

// A warrior on the hill as a challenge finds it.
struct hill_entry {
    std::int64_t id = 0;
    std::int64_t player_id = 0;
    std::string name;
    std::string source;
    std::string file_name;
    std::string load_file;
};

struct claimed_challenge {
    std::int64_t id = 0;
    std::int64_t hill_id = 0;
    hill_settings hill;
    std::int64_t player_id = 0;
    std::int64_t seed = 0;
    std::string file_name;
    std::string source;
    std::int64_t claim = 0;           // the claim's number: a commit checks it is still the claim
    std::vector<hill_entry> members;  // the warriors on the hill, in entry order
};

// In one transaction (BEGIN IMMEDIATE): returns to the queue every playing challenge whose
// worker is gone, then marks the oldest queued challenge whose hill has none playing as
// playing by `worker`. `claimed` is false when there is none.
status hill_claim(hill_db& db, const hill_worker& worker, bool& claimed, claimed_challenge& challenge);

// Counts of the queue: challenges queued and playing.
status hill_queue_counts(hill_db& db, std::int64_t& queued, std::int64_t& playing);

struct played_challenge {
    bool failed = false;
    std::string messages;  // the assembler's warnings, or errors and the refusal when failed
    std::string name;
    std::string author;
    std::string load_file;
    std::int64_t replaces = 0;            // the player's warrior of the same name, 0 for none
    std::vector<std::int64_t> opponents;  // ids in play order
    std::vector<hill_pairing> pairings;   // challenger (first, id 0 until committed) against each
    std::uint64_t executed = 0;
    warrior_profile profile;  // where the challenger executed, over its pairings; empty when unopposed
};

// The part of playing that needs no battle: the challenger assembled with the hill's parameters
// (failed when it does not assemble or its load file is that of a warrior on the hill), the
// warrior it replaces, and its opponents in play order (every warrior on the hill but the one it
// replaces, in entry order). Fails only when a warrior on the hill no longer assembles.
status hill_prepare(const claimed_challenge& challenge, played_challenge& played);

// The warrior with id `id` among the challenge's members, or null.
const hill_entry* hill_member_entry(const claimed_challenge& challenge, std::int64_t id);

// Plays a claimed challenge, reading nothing but `challenge`: the challenger assembled with the
// hill's parameters against every warrior on the hill but the one it replaces, in entry order,
// as one tournament with the challenger first and the challenge's seed. A challenger that does
// not assemble, or whose load file is that of a warrior on the hill, is a failed challenge; the
// status fails only when the tournament could not run.
status hill_play(const claimed_challenge& challenge, unsigned threads, played_challenge& played);

// In one transaction: the challenger, its pairings, the hill's new standings, ages and leavers,
// and the challenge done (or failed). `before_commit`, when set, runs just before COMMIT.
// Refused (hill_refused) when the challenge is no longer claimed by this claim.
status hill_commit(hill_db& db, const claimed_challenge& challenge, const played_challenge& played,
                   const std::function<void()>& before_commit = {});

}  // namespace redtrace
