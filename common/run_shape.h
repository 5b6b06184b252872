// The shape of a run (its warriors, challengers, rounds and shard) and the rules every part of a run shares: which
// shard plays a pairing and how a warrior scores.
#pragma once

#include <cstdint>

namespace redtrace {

// A part of a run: the pairings whose play-order number p has p mod count = index.
struct run_shard {
    std::uint64_t index = 0;
    std::uint64_t count = 1;  // at least 1
};

// What decides the run's pairings and where each of them is played: the warriors, the
// challengers (0 in a round robin), the rounds of a pairing and the shard.
struct run_shape {
    std::uint32_t warriors = 0;
    std::uint32_t challengers = 0;
    std::uint64_t rounds = 0;
    run_shard shard;
};

// The shard rule: the shard of `count` that plays the pairing numbered `number` in play order.
inline std::uint64_t shard_of_pairing(std::uint64_t number, std::uint64_t count)
{
    return number % count;
}

// Whether the pairing numbered `number` in play order belongs to `shard`.
inline bool pairing_in_shard(std::uint64_t number, const run_shard& shard)
{
    return shard_of_pairing(number, shard.count) == shard.index;
}

// A warrior's results over its pairings.
struct warrior_totals {
    std::uint64_t wins = 0;
    std::uint64_t losses = 0;
    std::uint64_t ties = 0;
    std::uint64_t score = 0;  // pairing_score(wins, ties)
};

// The scoring rule: 3 points a win, 1 a tie.
inline std::uint64_t pairing_score(std::uint64_t wins, std::uint64_t ties)
{
    return 3 * wins + ties;
}

// Adds one pairing of warriors a and b to their totals, scores included.
inline void add_pairing_totals(warrior_totals& a, warrior_totals& b, std::uint64_t wins_a, std::uint64_t wins_b,
                               std::uint64_t ties)
{
    a.wins += wins_a;
    a.losses += wins_b;
    a.ties += ties;
    a.score = pairing_score(a.wins, a.ties);
    b.wins += wins_b;
    b.losses += wins_a;
    b.ties += ties;
    b.score = pairing_score(b.wins, b.ties);
}

}  // namespace redtrace
