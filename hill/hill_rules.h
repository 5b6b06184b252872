// The hill's rules over plain records: scores, ranking, and what a challenge does to the hill.
#pragma once

#include <cstdint>
#include <vector>

namespace redtrace {

// A warrior on the hill as the rules see it.
struct hill_member {
    std::int64_t id = 0;   // the warrior's id; ids grow with entry, so a smaller id entered earlier
    std::int64_t age = 0;  // challenges survived since it entered
};

// The result of the pairing of two warriors, `first` and `second` by id.
struct hill_pairing {
    std::int64_t first = 0;
    std::int64_t second = 0;
    std::int64_t wins_first = 0;
    std::int64_t wins_second = 0;
    std::int64_t ties = 0;
};

// A member with its standing among the others.
struct hill_standing {
    hill_member member;
    // Sum over the other members of 3 x wins + ties against each: the score is
    // points x 100 / (rounds x (members - 1)), so points order the members exactly.
    std::int64_t points = 0;
    double score = 0.0;
};

// The members ranked: score (highest first), then age (oldest first), then entry (earliest
// first). A pairing missing from `pairings` counts as no wins and no ties.
std::vector<hill_standing> hill_rank(const std::vector<hill_member>& members, const std::vector<hill_pairing>& pairings,
                                     std::int64_t rounds);

// What a challenge does: the challenger (`challenger`, age 0) enters beside `before` (from which
// a warrior it replaces has already been taken out); while more than `size` warriors remain, the
// lowest ranked leaves, scores taken again over those that remain; those of `before` that stay
// age by one.
struct hill_outcome {
    std::vector<hill_standing> standings;  // ranked, ages already increased
    std::vector<std::int64_t> left;        // ids in the order they left
};

hill_outcome hill_challenge_outcome(const std::vector<hill_member>& before, std::int64_t challenger,
                                    const std::vector<hill_pairing>& pairings, std::int64_t rounds, std::int64_t size);

}  // namespace redtrace
