// The hill's scores, ranking and challenge outcome.
#include "hill/hill_rules.h"

#include <algorithm>
#include <map>
#include <utility>

#include "common/run_shape.h"

namespace redtrace {

namespace {

using pair_key = std::pair<std::int64_t, std::int64_t>;

// Points of x against y (the scoring rule) for every ordered pair that met.
std::map<pair_key, std::int64_t> points_table(const std::vector<hill_pairing>& pairings)
{
    // Each pairing fills two entries, one for each side. With 60 wins, 30 losses and 10 ties, the
    // first has 3 x 60 + 10 = 190 points and the second 3 x 30 + 10 = 100.
    std::map<pair_key, std::int64_t> points;
    for (const hill_pairing& p : pairings) {
        points[{p.first, p.second}] = static_cast<std::int64_t>(
            pairing_score(static_cast<std::uint64_t>(p.wins_first), static_cast<std::uint64_t>(p.ties)));
        points[{p.second, p.first}] = static_cast<std::int64_t>(
            pairing_score(static_cast<std::uint64_t>(p.wins_second), static_cast<std::uint64_t>(p.ties)));
    }
    return points;
}

std::vector<hill_standing> rank_with(const std::vector<hill_member>& members,
                                     const std::map<pair_key, std::int64_t>& points, std::int64_t rounds)
{
    std::vector<hill_standing> standings;
    standings.reserve(members.size());
    // A lone member has nobody to meet, so `others` is 0 and the check below keeps its score at 0
    // instead of dividing by zero.
    const auto others = static_cast<std::int64_t>(members.size()) - 1;
    for (const hill_member& m : members) {
        hill_standing s{m, 0, 0.0};
        for (const hill_member& other : members) {
            if (other.id == m.id) {
                continue;
            }
            auto found = points.find({m.id, other.id});
            s.points += found == points.end() ? 0 : found->second;
        }
        if (others > 0 && rounds > 0) {
            // With three members and 100 rounds, 390 points give 390 x 100 / (100 x 2) = 195.
            s.score = static_cast<double>(s.points) * 100.0 / static_cast<double>(rounds * others);
        }
        standings.push_back(s);
    }
    // Whole points are compared, not the rounded scores; the divisor is the same for all members,
    // so the order is the same. The id settles the last tie, which makes the ranking independent
    // of the input order.
    std::stable_sort(standings.begin(), standings.end(), [](const hill_standing& x, const hill_standing& y) {
        if (x.points != y.points) {
            return x.points > y.points;
        }
        if (x.member.age != y.member.age) {
            return x.member.age > y.member.age;
        }
        return x.member.id < y.member.id;
    });
    return standings;
}

}  // namespace

std::vector<hill_standing> hill_rank(const std::vector<hill_member>& members, const std::vector<hill_pairing>& pairings,
                                     std::int64_t rounds)
{
    return rank_with(members, points_table(pairings), rounds);
}

hill_outcome hill_challenge_outcome(const std::vector<hill_member>& before, std::int64_t challenger,
                                    const std::vector<hill_pairing>& pairings, std::int64_t rounds, std::int64_t size)
{
    // Built once for all rankings below, since points between two warriors do not change when a
    // third leaves.
    const std::map<pair_key, std::int64_t> points = points_table(pairings);
    std::vector<hill_member> members = before;
    members.push_back({challenger, 0});
    hill_outcome outcome;
    outcome.standings = rank_with(members, points, rounds);
    // The challenger is ranked like the rest and may itself be the one to leave. One warrior goes
    // at a time because its departure takes away the points others made against it, which can
    // change who is lowest next.
    while (static_cast<std::int64_t>(members.size()) > size && !members.empty()) {
        const std::int64_t lowest = outcome.standings.back().member.id;
        outcome.left.push_back(lowest);
        std::erase_if(members, [&](const hill_member& m) { return m.id == lowest; });
        outcome.standings = rank_with(members, points, rounds);
    }
    // Ages grow only after the last ranking, so ties were settled by the ages before this
    // challenge. No new sort is needed: a member of age 0 tied with the challenger already stood
    // ahead by its smaller id.
    for (hill_standing& s : outcome.standings) {
        if (s.member.id != challenger) {
            ++s.member.age;
        }
    }
    return outcome;
}

}  // namespace redtrace
