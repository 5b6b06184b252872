// trace-replay's choice of pairing in a run: every pairing of every shard found by its number,
// as the tournament plays them, without listing the run's pairings.
#include <gtest/gtest.h>

#include <string>

#include "battle/tournament.h"
#include "programs/trace_replay/options.h"

namespace redtrace {
namespace {

// Compares find_replayed_pairing with the full list from tournament_pairings for 2 to 6 warriors,
// every number of challengers below that, and runs split into 1 to 4 shards. Each shard is asked
// twice over: without a pairing, where its first one must be chosen, and with every pair of
// warrior numbers, where only those it plays may be accepted. An empty string means success.
TEST(ReplayedPairing, EveryShardFindsItsOwnPairingsInPlayOrder)
{
    for (std::uint32_t n = 2; n <= 6; ++n) {
        for (std::uint32_t c = 0; c < n; ++c) {
            const auto pairs = tournament_pairings(n, c);
            for (std::uint64_t count = 1; count <= 4; ++count) {
                for (std::uint64_t index = 0; index < count; ++index) {
                    const run_shape run{n, c, 1, {index, count}};
                    SCOPED_TRACE(std::to_string(n) + " warriors, " + std::to_string(c) + " challengers, shard " +
                                 std::to_string(index) + "/" + std::to_string(count));
                    replay_command first;
                    first.parameters.rounds = 1;
                    const std::string chosen = find_replayed_pairing(first, run);
                    // Shard number index starts at the pairing of that number. If the list had one
                    // pairing, shards 1 to 3 of 4 would have none and must return a message.
                    if (index < pairs.size()) {
                        EXPECT_EQ(chosen, "");
                        EXPECT_EQ(first.pairing_index, index);
                        EXPECT_EQ(first.pairing_a, pairs[index].first);
                        EXPECT_EQ(first.pairing_b, pairs[index].second);
                    } else {
                        EXPECT_NE(chosen, "");
                    }
                    // Both loops run to n, one past the last warrior, so numbers out of range, a
                    // warrior against itself and reversed pairs are tried too.
                    for (std::uint32_t a = 0; a <= n; ++a) {
                        for (std::uint32_t b = 0; b <= n; ++b) {
                            replay_command given;
                            given.parameters.rounds = 1;
                            given.has_pairing = true;
                            given.pairing_a = a;
                            given.pairing_b = b;
                            std::size_t k = 0;
                            // Stops at pairs.size() when the pair is not listed. Order counts: (1,
                            // 0) does not match (0, 1).
                            while (k < pairs.size() && pairs[k] != std::pair(a, b)) {
                                ++k;
                            }
                            const bool played = k < pairs.size() && pairing_in_shard(k, run.shard);
                            const std::string error = find_replayed_pairing(given, run);
                            EXPECT_EQ(error.empty(), played) << a << "," << b << ": " << error;
                            if (played) {
                                // The number found counts through the whole run's list, not
                                // through the shard's share of it.
                                EXPECT_EQ(given.pairing_index, k) << a << "," << b;
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace redtrace
