// A battle run's results from its record.
#include "stats/run_results.h"

#include <algorithm>

namespace redtrace {

run_results make_run_results(const run_record& record)
{
    const std::size_t n = record.warriors.size();
    run_results out;
    out.warriors = n;
    out.rounds.assign(n, 0);
    out.rank.assign(n, 0);
    out.matrix.assign(n * n, score_cell{});
    for (const run_pairing& p : record.pairings) {
        if (p.a >= n || p.b >= n) {
            continue;
        }
        const std::uint64_t rounds = p.wins_a + p.wins_b + p.ties;
        score_cell& ab = out.matrix[p.a * n + p.b];
        ab.rounds += rounds;
        ab.score += pairing_score(p.wins_a, p.ties);
        out.rounds[p.a] += rounds;
        if (p.b != p.a) {
            score_cell& ba = out.matrix[p.b * n + p.a];
            ba.rounds += rounds;
            ba.score += pairing_score(p.wins_b, p.ties);
            out.rounds[p.b] += rounds;
        }
    }
    out.ranked.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        out.ranked[k] = static_cast<std::uint32_t>(k);
    }
    std::stable_sort(out.ranked.begin(), out.ranked.end(), [&](std::uint32_t x, std::uint32_t y) {
        return record.warriors[x].totals.score > record.warriors[y].totals.score;
    });
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t w = out.ranked[k];
        const bool shares = k > 0 && record.warriors[out.ranked[k - 1]].totals.score == record.warriors[w].totals.score;
        out.rank[w] = shares ? out.rank[out.ranked[k - 1]] : static_cast<std::uint32_t>(k + 1);
    }
    return out;
}

std::optional<double> score_percent(std::uint64_t score, std::uint64_t rounds)
{
    if (rounds == 0) {
        return std::nullopt;
    }
    return 100.0 * static_cast<double>(score) / (3.0 * static_cast<double>(rounds));
}

}  // namespace redtrace
