// Where the second warrior stands under the position rules, and the midpoints a replay of the
// same rounds plays on.
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "common/battle_parameters.h"

namespace redtrace {
namespace {

battle_parameters spread(std::int64_t core_size, std::int64_t min_distance, std::int64_t rounds)
{
    battle_parameters p;
    p.core_size = core_size;
    p.min_distance = min_distance;
    p.rounds = rounds;
    p.positions = position_rule::spread;
    return p;
}

TEST(SpreadPositions, MidpointsLieBetweenTheSameRoundsPositions)
{
    struct spread_case {
        std::int64_t core_size, min_distance, rounds;
    };
    // L = core size - 2 min distance + 1 legal positions: at least two per round, so each
    // midpoint has a place of its own; rounds that divide L and rounds that do not.
    const spread_case cases[] = {{800, 20, 10}, {800, 20, 7}, {8000, 100, 100}, {8000, 100, 3900}, {25, 2, 11}};
    for (const spread_case& c : cases) {
        const battle_parameters starts = spread(c.core_size, c.min_distance, c.rounds);
        battle_parameters middles = starts;
        middles.spread_midpoints = true;
        const auto legal = static_cast<std::uint32_t>(legal_position_count(starts));
        std::set<std::uint32_t> first;
        for (std::int64_t r = 0; r < c.rounds; ++r) {
            first.insert(spread_position(starts, static_cast<std::uint64_t>(r)));
        }
        for (std::int64_t r = 0; r < c.rounds; ++r) {
            const std::uint32_t at = spread_position(middles, static_cast<std::uint64_t>(r));
            const auto low = static_cast<std::uint32_t>(c.min_distance);
            EXPECT_GE(at, low);
            EXPECT_LT(at, low + legal);
            EXPECT_GT(at, spread_position(starts, static_cast<std::uint64_t>(r))) << c.core_size << " round " << r;
            EXPECT_EQ(first.count(at), 0u) << c.core_size << "/" << c.rounds << " round " << r << " at " << at;
        }
    }
    // One round: the middle of the legal positions.
    battle_parameters one = spread(800, 20, 1);
    one.spread_midpoints = true;
    EXPECT_EQ(spread_position(one, 0), 20u + 761u / 2u);
}

TEST(SpreadPositions, TheIdentifyingTextNamesTheMidpointsOnlyWhenSet)
{
    battle_parameters p = spread(800, 20, 10);
    std::string plain;
    append_parameter_identity(p, plain);
    p.spread_midpoints = true;
    std::string middles;
    append_parameter_identity(p, middles);
    EXPECT_EQ(plain.find("spread="), std::string::npos);
    EXPECT_EQ(middles, plain + "spread=midpoints\n");
}

}  // namespace
}  // namespace redtrace
