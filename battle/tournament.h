// A tournament: every pairing of a set of warriors (or of challengers against opponents), on worker threads, handed
// back in play order.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "battle/battle_warrior.h"
#include "common/battle_parameters.h"
#include "common/pairing_result.h"
#include "common/run_shape.h"
#include "common/status.h"
#include "common/warrior_profile.h"

namespace redtrace {

struct tournament_result {
    std::vector<pairing_result> pairings;   // in play order: (0,1), (0,2), ..., (1,2), ... (see below)
    std::vector<warrior_totals> totals;     // by warrior index
    std::uint64_t executed = 0;             // instructions executed in all rounds
    std::vector<warrior_profile> profiles;  // by warrior index, with options.profile: summed over its pairings
};

struct tournament_options {
    unsigned threads = 1;           // worker threads, at least 1
    bool traced = false;            // encode every round's codes as trace records for the sink
    bool round_records = false;     // hand the sink one round_record per round
    std::uint32_t challengers = 0;  // when not 0: warriors 0 .. challengers - 1 play only the others
    // A shard of the run: only its pairings (pairing_in_shard) are played, each exactly as in
    // the whole run.
    run_shard shard;
    bool profile = false;  // count where each warrior executes (tournament_result::profiles)
};

// Called on the caller's thread once per pairing, in play order, with the pairing's encoded
// trace records (trace_encode_record bytes, round after round) for warrior a's file (tagged b)
// and for warrior b's file (tagged a), both empty when untraced, and the pairing's rounds in
// order (empty unless options.round_records). A failed status stops the
// tournament: no further pairing is handed over and run_tournament returns that status.
using pairing_sink =
    std::function<status(const pairing_result& result, std::span<const unsigned char> records_a,
                         std::span<const unsigned char> records_b, std::span<const round_record> rounds)>;

// Called on the caller's thread about five times a second with the pairings handed over so far
// and the rounds finished so far.
using progress_sink = std::function<void(std::uint64_t pairings_done, std::uint64_t rounds_done)>;

// Number of pairings of n warriors: n (n - 1) / 2 in a round robin, c (n - c) with c challengers.
std::uint64_t pairing_count(std::uint64_t warriors, std::uint64_t challengers = 0);

// Whether warriors x and y (x != y) meet: always in a round robin, with c challengers when one
// of them is a challenger and the other is not.
bool warriors_meet(std::uint64_t challengers, std::uint32_t x, std::uint32_t y);

// The play-order number of the pairing of x and y, which must meet (in either order).
std::uint64_t pairing_number(std::uint64_t warriors, std::uint64_t challengers, std::uint32_t x, std::uint32_t y);

// Number of the play-order numbers 0 .. pairings - 1 that are shard_index mod shard_count (pairing_in_shard).
std::uint64_t shard_pairing_count(std::uint64_t pairings, std::uint64_t shard_index, std::uint64_t shard_count);

// The pairings (a, b) of n warriors in play order: (i, j) for i < j in order of i then j; with
// c challengers, (i, j) for each challenger i < c in order and each opponent j >= c in order.
// The pairing at index k plays with the placements of pairing number k.
std::vector<std::pair<std::uint32_t, std::uint32_t>> tournament_pairings(std::uint32_t warriors,
                                                                         std::uint32_t challengers = 0);

// Checks the parameters and warriors (at least two), plays every pairing (i, j), i < j, in order
// of i then j, and fills `out`. With c = options.challengers, it plays instead (i, j) for each
// challenger i < c in order and each opponent j >= c in order (at least one of each). Pairing
// numbers, hence placements, follow that play order. With a shard (options.shard.count > 1)
// only that shard's pairings are played, handed over and counted in `out` (each result's
// `number` is its number in the whole run). Results and records do not depend on
// options.threads. Error codes: bad_parameters (also a shard index not below its count), bad_warrior (message prefixed
// with the warrior's index), too_few_warriors, thread_start (a thread could not start), a trace encoder's code, or the
// sink's.
status run_tournament(std::span<const redcode_warrior> warriors, const battle_parameters& p,
                      const tournament_options& options, const pairing_sink& on_pairing,
                      const progress_sink& on_progress, tournament_result& out);

}  // namespace redtrace
