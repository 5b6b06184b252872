// The hill's rules on small hand-made hills: the score, the order of equal scores, who leaves, ages.
#include "hill/hill_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace redtrace {
namespace {

std::vector<std::int64_t> ids(const std::vector<hill_standing>& standings)
{
    std::vector<std::int64_t> out;
    for (const hill_standing& s : standings) {
        out.push_back(s.member.id);
    }
    return out;
}

TEST(HillRules, ScoreIsTheAverageOverTheOthers)
{
    // 10 rounds: 1 beats 2 in 6 rounds, ties 4; 1 and 3 tie all 10; 2 beats 3 in all 10.
    const std::vector<hill_pairing> pairings = {{2, 1, 0, 6, 4}, {3, 1, 0, 0, 10}, {3, 2, 0, 10, 0}};
    const std::vector<hill_standing> ranked = hill_rank({{1, 0}, {2, 0}, {3, 0}}, pairings, 10);
    ASSERT_EQ(ids(ranked), (std::vector<std::int64_t>{2, 1, 3}));
    EXPECT_EQ(ranked[0].points, 4 + 30);
    EXPECT_DOUBLE_EQ(ranked[0].score, 34 * 100.0 / 20);
    EXPECT_DOUBLE_EQ(ranked[1].score, (22 + 10) * 100.0 / 20);
    EXPECT_DOUBLE_EQ(ranked[2].score, 10 * 100.0 / 20);
    EXPECT_DOUBLE_EQ(hill_rank({{7, 3}}, {}, 10)[0].score, 0.0);  // alone: no others to average over
}

TEST(HillRules, EqualScoresRankByAgeThenEntry)
{
    struct row {
        std::vector<hill_member> members;
        std::vector<std::int64_t> order;
    };
    // Every pairing a tie: all scores are equal.
    const std::vector<hill_pairing> ties = {{1, 2, 0, 0, 4}, {1, 3, 0, 0, 4}, {2, 3, 0, 0, 4}};
    const row rows[] = {
        {{{1, 0}, {2, 5}, {3, 2}}, {2, 3, 1}},  // older first
        {{{3, 1}, {2, 1}, {1, 1}}, {1, 2, 3}},  // same age: earlier entry (smaller id) first
        {{{1, 4}, {2, 4}, {3, 9}}, {3, 1, 2}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(ids(hill_rank(r.members, ties, 4)), r.order);
    }
}

TEST(HillRules, ChallengeEntersLowestLeavesStayersAge)
{
    // Hill of size 2 holding 1 (age 3) and 2 (age 0); 1 beats 2 always.
    const std::vector<hill_pairing> base = {{1, 2, 5, 0, 0}};
    struct row {
        std::vector<hill_pairing> challenger;  // challenger 9 against 1 and 2
        std::vector<std::int64_t> standing;
        std::vector<std::int64_t> ages;
        std::vector<std::int64_t> left;
    };
    const row rows[] = {
        // 9 beats both: 2 is lowest and leaves, 1 ages.
        {{{9, 1, 5, 0, 0}, {9, 2, 5, 0, 0}}, {9, 1}, {0, 4}, {2}},
        // 9 loses to both: the challenger itself leaves.
        {{{9, 1, 0, 5, 0}, {9, 2, 0, 5, 0}}, {1, 2}, {4, 1}, {9}},
        // 9 ties 2 and loses to 1: 2 and 9 score alike at age 0, and 9 entered last.
        {{{9, 1, 0, 5, 0}, {9, 2, 0, 0, 5}}, {1, 2}, {4, 1}, {9}},
    };
    for (const row& r : rows) {
        std::vector<hill_pairing> pairings = base;
        pairings.insert(pairings.end(), r.challenger.begin(), r.challenger.end());
        const hill_outcome outcome = hill_challenge_outcome({{1, 3}, {2, 0}}, 9, pairings, 5, 2);
        EXPECT_EQ(ids(outcome.standings), r.standing);
        std::vector<std::int64_t> ages;
        for (const hill_standing& s : outcome.standings) {
            ages.push_back(s.member.age);
        }
        EXPECT_EQ(ages, r.ages);
        EXPECT_EQ(outcome.left, r.left);
    }
}

TEST(HillRules, ScoresAreTakenAgainAfterEachLeaver)
{
    // Size 1 holding 1, 2 and 3 (a hill made smaller): 3 leaves first, and without 3 the order of
    // 1 and 2 turns: 1 only led through its wins against 3.
    const std::vector<hill_pairing> pairings = {{1, 2, 0, 3, 0},  {1, 3, 10, 0, 0}, {2, 3, 0, 0, 0},
                                                {9, 1, 0, 10, 0}, {9, 2, 0, 10, 0}, {9, 3, 0, 10, 0}};
    const hill_outcome outcome = hill_challenge_outcome({{1, 0}, {2, 0}, {3, 0}}, 9, pairings, 10, 1);
    EXPECT_EQ(outcome.left, (std::vector<std::int64_t>{9, 3, 1}));
    EXPECT_EQ(ids(outcome.standings), (std::vector<std::int64_t>{2}));
}

}  // namespace
}  // namespace redtrace
