// The counts of a record checked against each other: what a played run can hold, and nothing
// that wraps when it is summed.
#include <string>
#include <vector>

#include "runrecord/run_record.h"

namespace redtrace {

namespace {

// Checks that the numbers in a run record agree with each other, and reports the first
// disagreement as run_record_bad with the place where it was found. First each warrior's totals
// are rebuilt from the pairings and compared with the stored ones; then the profiles' instruction
// counts are held against the record's executed count, which is also limited by rounds and cycles.
// Sums over many entries use overflow checks, so a wrapped total cannot pass as a match.
status bad(const std::string& where, const std::string& what)
{
    return status_error(error_code::run_record_bad, where + ": " + what);
}

// Returns true when the sum fits. On false, sum already holds the wrapped value, so callers must
// stop using it.
bool add(std::uint64_t& sum, std::uint64_t value)
{
    return !__builtin_add_overflow(sum, value, &sum);
}

// Recomputes what every warrior should have from the pairings alone, then requires the stored
// totals to match exactly.
status check_totals(const run_record& record)
{
    const std::size_t n = record.warriors.size();
    std::vector<warrior_totals> expected(n);
    const auto rounds = static_cast<std::uint64_t>(record.parameters.rounds);
    for (std::size_t k = 0; k < record.pairings.size(); ++k) {
        const run_pairing& r = record.pairings[k];
        // Each below the rounds first, so that the sum cannot wrap.
        if (r.wins_a > rounds || r.wins_b > rounds || r.ties > rounds || r.wins_a + r.wins_b + r.ties != rounds) {
            return bad("pairings[" + std::to_string(k) + "]",
                       "wins_a + wins_b + ties is not the run's " + std::to_string(rounds) + " rounds");
        }
        // The two indices are used as they are, so both must be below the number of warriors
        // before this check runs.
        warrior_totals& a = expected[r.a];
        warrior_totals& b = expected[r.b];
        // One side's wins are the other side's losses. With 10 rounds, wins_a 6, wins_b 3 and ties
        // 1 add 6 wins, 3 losses and 1 tie to a, and 3 wins, 6 losses and 1 tie to b.
        if (!add(a.wins, r.wins_a) || !add(a.losses, r.wins_b) || !add(a.ties, r.ties) || !add(b.wins, r.wins_b) ||
            !add(b.losses, r.wins_a) || !add(b.ties, r.ties)) {
            return bad("pairings", "the results add up past 2^64 - 1");
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        const warrior_totals& given = record.warriors[k].totals;
        const warrior_totals& sum = expected[k];
        const std::string where = "warriors[" + std::to_string(k) + "].";
        struct member {
            const char* name;
            std::uint64_t given;
            std::uint64_t sum;
        };
        const member members[] = {
            {"wins", given.wins, sum.wins}, {"losses", given.losses, sum.losses}, {"ties", given.ties, sum.ties}};
        for (const member& m : members) {
            if (m.given != m.sum) {
                return bad(where + m.name,
                           std::to_string(m.given) + ", not the " + std::to_string(m.sum) + " its pairings add up to");
            }
        }
        // A win scores 3 and a tie 1, so 6 wins and 1 tie must give 19. A score that overflows is
        // refused too, since no stored 64-bit value could equal it.
        std::uint64_t score = 0;
        if (__builtin_mul_overflow(sum.wins, std::uint64_t{3}, &score) || !add(score, sum.ties) ||
            score != given.score) {
            return bad(where + "score", std::to_string(given.score) + ", not the score of its wins and ties");
        }
    }
    return status_ok();
}

status check_profiles(const run_record& record)
{
    std::uint64_t profiled = 0;
    bool every_warrior = true;
    for (std::size_t k = 0; k < record.warriors.size(); ++k) {
        const run_warrior& w = record.warriors[k];
        // One warrior without a profile turns this off for good. With no warriors it stays true,
        // and executed must then be 0.
        every_warrior = every_warrior && w.has_profile;
        if (!w.has_profile) {
            continue;
        }
        std::uint64_t executed = 0;
        if (!profile_executed(w.profile, executed)) {
            return bad("warriors[" + std::to_string(k) + "].profile", "its counts add up past 2^64 - 1");
        }
        if (!add(profiled, executed)) {
            return bad("executed", "the warriors' profiles add up past 2^64 - 1");
        }
    }
    // When every warrior has a profile, their sum must equal executed; otherwise it is only a
    // lower bound. Profiles counting 700 against 1000 executed pass if one is absent and fail if
    // all are present.
    if (every_warrior ? profiled != record.executed : profiled > record.executed) {
        return bad("executed", std::to_string(record.executed) + ", not the " + std::to_string(profiled) +
                                   " instructions the warriors' profiles count");
    }
    // Each round runs at most `cycles` cycles of one instruction of each of its two warriors.
    std::uint64_t most = 0;
    // The limit is pairings * rounds * cycles * 2: 3 pairings of 10 rounds of 100 cycles allow
    // 6000 instructions. If one of the checked products overflows, bounded is false and the limit
    // is not applied.
    const bool bounded = !__builtin_mul_overflow(static_cast<std::uint64_t>(record.pairings.size()),
                                                 static_cast<std::uint64_t>(record.parameters.rounds), &most) &&
                         !__builtin_mul_overflow(most, static_cast<std::uint64_t>(record.parameters.cycles) * 2, &most);
    if (bounded && record.executed > most) {
        return bad("executed", std::to_string(record.executed) + ", more than the record's " +
                                   std::to_string(record.pairings.size()) + " pairings of " +
                                   std::to_string(record.parameters.rounds) + " rounds of " +
                                   std::to_string(record.parameters.cycles) + " cycles can execute");
    }
    return status_ok();
}

}  // namespace

status check_run_record_counts(const run_record& record)
{
    status totals = check_totals(record);
    // The totals go first, so when both checks would fail, the caller sees the error about the
    // totals.
    return totals.ok() ? check_profiles(record) : totals;
}

}  // namespace redtrace
