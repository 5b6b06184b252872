// A battle run's results from its record.
#include "stats/run_results.h"

#include <algorithm>

namespace redtrace {

namespace {

// Products of a score and a number of rounds, each below 2^64, without overflow.
__extension__ typedef unsigned __int128 wide;

}  // namespace

// Tallies the pairings before ranking, because a benchmark's order depends on the rounds summed
// here, and ranks before choosing rows and columns, which are cut from the sorted list. Ranking
// reads the scores from the record's totals, while the cells are summed from its pairings.
run_results make_run_results(const run_record& record)
{
    const std::size_t n = record.warriors.size();
    run_results out;
    out.warriors = n;
    out.rounds.assign(n, 0);
    out.rank.assign(n, 0);
    out.matrix.assign(n * n, score_cell{});
    for (const run_pairing& p : record.pairings) {
        // Tested before anything is added, since such an index would reach past the n x n matrix
        // and the rounds vector.
        if (p.a >= n || p.b >= n) {
            continue;
        }
        const std::uint64_t rounds = p.wins_a + p.wins_b + p.ties;
        score_cell& ab = out.matrix[p.a * n + p.b];
        ab.rounds += rounds;
        ab.score += pairing_score(p.wins_a, p.ties);
        ab.wins += p.wins_a;
        ab.losses += p.wins_b;
        ab.ties += p.ties;
        out.rounds[p.a] += rounds;
        // A warrior paired with itself has one cell on the diagonal, so mirroring it would count
        // the same rounds twice.
        if (p.b != p.a) {
            score_cell& ba = out.matrix[p.b * n + p.a];
            ba.rounds += rounds;
            ba.score += pairing_score(p.wins_b, p.ties);
            ba.wins += p.wins_b;
            ba.losses += p.wins_a;
            ba.ties += p.ties;
            out.rounds[p.b] += rounds;
        }
    }
    out.ranked.resize(n);
    // Starts in index order: the stable sort below then leaves equal scores by index, and the
    // opponents behind the sorted part stay in index order too.
    for (std::size_t k = 0; k < n; ++k) {
        out.ranked[k] = static_cast<std::uint32_t>(k);
    }
    const std::size_t challengers = std::min<std::size_t>(record.challengers, n);
    out.benchmark = challengers > 0;
    // A benchmark's challengers by score per round, compared exactly (x.score / x.rounds against
    // y's as products); a round robin's warriors by score.
    auto better = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint64_t sx = record.warriors[x].totals.score;
        const std::uint64_t sy = record.warriors[y].totals.score;
        if (!out.benchmark) {
            return sx > sy;
        }
        // With 30 points in 20 rounds against 40 in 30, 30 * 30 = 900 beats 40 * 20 = 800, so x
        // comes first despite its lower score.
        return static_cast<wide>(sx) * out.rounds[y] > static_cast<wide>(sy) * out.rounds[x];
    };
    const std::size_t ranked_count = out.benchmark ? challengers : n;
    std::stable_sort(out.ranked.begin(), out.ranked.begin() + static_cast<std::ptrdiff_t>(ranked_count), better);
    for (std::size_t k = 0; k < ranked_count; ++k) {
        const std::uint32_t w = out.ranked[k];
        // The list is sorted, so a predecessor that is not better is equal. Scores 9, 6, 6, 3 give
        // ranks 1, 2, 2, 4: a shared rank uses up the places after it.
        const bool shares = k > 0 && !better(out.ranked[k - 1], w);
        out.rank[w] = shares ? out.rank[out.ranked[k - 1]] : static_cast<std::uint32_t>(k + 1);
    }
    if (out.benchmark) {
        out.rows.assign(out.ranked.begin(), out.ranked.begin() + static_cast<std::ptrdiff_t>(challengers));
        out.columns.assign(out.ranked.begin() + static_cast<std::ptrdiff_t>(challengers), out.ranked.end());
    } else {
        out.rows = out.ranked;
        out.columns = out.ranked;
    }
    return out;
}

per_100_rounds cell_per_100_rounds(const score_cell& cell)
{
    if (cell.rounds == 0) {
        return {};
    }
    const double rounds = static_cast<double>(cell.rounds);
    return {100.0 * static_cast<double>(cell.wins) / rounds, 100.0 * static_cast<double>(cell.losses) / rounds,
            100.0 * static_cast<double>(cell.ties) / rounds, 100.0 * static_cast<double>(cell.score) / rounds};
}

per_100_rounds challenger_average(const run_results& results, std::uint32_t challenger)
{
    per_100_rounds sum;
    std::size_t met = 0;
    // Each opponent weighs the same however many rounds were played: 100 wins per 100 over 10
    // rounds and 0 over 90 rounds average to 50, not 10.
    for (std::uint32_t o : results.columns) {
        const score_cell& cell = results.matrix[challenger * results.warriors + o];
        if (cell.rounds == 0) {
            continue;
        }
        const per_100_rounds line = cell_per_100_rounds(cell);
        sum.wins += line.wins;
        sum.losses += line.losses;
        sum.ties += line.ties;
        sum.score += line.score;
        ++met;
    }
    if (met > 0) {
        const double count = static_cast<double>(met);
        sum = {sum.wins / count, sum.losses / count, sum.ties / count, sum.score / count};
    }
    return sum;
}

std::optional<double> score_percent(std::uint64_t score, std::uint64_t rounds)
{
    if (rounds == 0) {
        return std::nullopt;
    }
    // Two wins, a tie and a loss score 7 of the 12 points possible in 4 rounds, which is 58.3
    // percent.
    return 100.0 * static_cast<double>(score) / (3.0 * static_cast<double>(rounds));
}

}  // namespace redtrace
