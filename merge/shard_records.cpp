// The shards' records compared with each other and put together.
#include "merge/shard_records.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "battle/tournament.h"

namespace redtrace {

namespace {

// Checks that a set of run records are the shards of one run, then folds them into a single
// record. order_shards compares each record with the first, sorts them by shard index, checks the
// number of every pairing and adds up the counts; it hands out the order only when all of this
// passed. merge_run_records repeats none of these checks, so it must follow a successful
// order_shards on the same records. Both rest on one layout: pairing p of the run is at position p
// / M in shard p mod M.
run_shard shard_of(const run_record& record)
{
    return run_shape_of(record).shard;
}

status mismatch(const std::string& name, const std::string& what)
{
    return status_error(error_code::merge_mismatch, name + ": " + what);
}

// Whether (a, b) is a pairing of the run in the order it is played: the challenger first in a
// benchmark, the lower index first in a round robin.
bool played_pair(std::uint32_t n, std::uint32_t challengers, std::uint32_t a, std::uint32_t b)
{
    // The range comes first: merge_run_records later uses a and b as indexes into the warriors
    // without a test of its own.
    if (a >= n || b >= n) {
        return false;
    }
    // With 5 warriors and 2 challengers, (1, 3) is played but (3, 1), (0, 1) and (2, 3) are not.
    // Without challengers (1, 3) and (2, 3) are played and (3, 1) is not.
    return challengers != 0 ? a < challengers && b >= challengers : a < b;
}

// What makes `record` another run than `first`, in words; empty when it is the same run.
std::string other_run(const run_record& first, const run_record& record)
{
    const battle_parameters& p = first.parameters;
    const battle_parameters& q = record.parameters;
    // x is the first record's value and y this record's: seeds 7 and 9 give "another run (seed 9,
    // not 7)".
    auto differs = [](const char* what, auto x, auto y) {
        return std::string("another run (") + what + " " + std::to_string(y) + ", not " + std::to_string(x) + ")";
    };
    // The first difference found becomes the message, so those that can be named with their values
    // are tested before the vaguer ones.
    if (p.seed != q.seed) {
        return differs("seed", p.seed, q.seed);
    }
    if (p.rounds != q.rounds) {
        return differs("rounds", p.rounds, q.rounds);
    }
    // The position is compared only when it is fixed; otherwise differing values do not make
    // another run.
    if (p.core_size != q.core_size || p.cycles != q.cycles || p.max_processes != q.max_processes ||
        p.max_length != q.max_length || p.min_distance != q.min_distance || p.pspace_size != q.pspace_size ||
        p.fixed_position != q.fixed_position || (p.fixed_position && p.position != q.position) ||
        p.positions != q.positions) {
        return "another run (other parameters)";
    }
    if (first.load_file != record.load_file || first.challengers != record.challengers) {
        return "another run (another mode: source or load files, round robin or challengers)";
    }
    // The sizes must agree before the loop below indexes both lists with the same k.
    if (first.warriors.size() != record.warriors.size()) {
        return differs("warriors", first.warriors.size(), record.warriors.size());
    }
    for (std::size_t k = 0; k < first.warriors.size(); ++k) {
        const run_warrior& w = first.warriors[k];
        const run_warrior& v = record.warriors[k];
        if (w.sha256 != v.sha256) {
            return "another run (warrior " + std::to_string(k) + " is another file: its SHA-256 differs)";
        }
        if (w.has_load_file_text != v.has_load_file_text || w.load_file_text != v.load_file_text) {
            return "another run (warrior " + std::to_string(k) + " was played from another load-file text)";
        }
        // Profiles are summed cell by cell, so every shard must count the same cells.
        if (w.has_profile != v.has_profile || w.profile.own.size() != v.profile.own.size()) {
            return "another run (warrior " + std::to_string(k) + "'s profile counts other cells)";
        }
    }
    // Tested last, so that a differing identifier is the reason given only when nothing above
    // explains it.
    return first.run != record.run ? "another run (another run identifier)" : "";
}

// The whole run's sums stay below 2^64: each shard's counts agree with its pairings (the reader
// checked them), so the totals, the executed count and, below it, every profile's cell do.
status check_sums(std::span<const run_record> records, std::span<const std::string> names)
{
    // Needs at least one record and the same number of warriors in each; order_shards has checked
    // both before it calls this.
    const std::size_t n = records[0].warriors.size();
    std::vector<warrior_totals> totals(n);
    std::uint64_t executed = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        // The builtin returns true when the sum does not fit. `fits` then stops the additions, so
        // the folder named is the first one whose counts no longer fit with those before it.
        // merge_run_records can add without testing again.
        bool fits = !__builtin_add_overflow(executed, records[k].executed, &executed);
        for (std::size_t w = 0; fits && w < n; ++w) {
            const warrior_totals& t = records[k].warriors[w].totals;
            warrior_totals& sum = totals[w];
            fits = !__builtin_add_overflow(sum.wins, t.wins, &sum.wins) &&
                   !__builtin_add_overflow(sum.losses, t.losses, &sum.losses) &&
                   !__builtin_add_overflow(sum.ties, t.ties, &sum.ties) &&
                   !__builtin_add_overflow(sum.score, t.score, &sum.score);
        }
        if (!fits) {
            return mismatch(names[k], "with the shards before it, its counts add up past 2^64 - 1");
        }
    }
    return status_ok();
}

}  // namespace

status order_shards(std::span<const run_record> records, std::span<const std::string> names,
                    std::vector<std::size_t>& by_index)
{
    // Emptied at once and filled only at the very end, so a failure leaves no partial order
    // behind.
    by_index.clear();
    if (records.empty()) {
        return status_error(error_code::merge_mismatch, "no shard folders");
    }
    // The first folder given is the reference for the comparisons, whatever its shard index is.
    const run_record& first = records[0];
    const std::uint64_t count = shard_of(first).count;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const run_record& record = records[k];
        if (!record.has_files) {
            return mismatch(names[k], "its " + std::string(RUN_RECORD_NAME) + " is not the record of a run's folder");
        }
        // The stored identifier is held against one computed from the record itself, so that equal
        // identifiers across the shards also stand for equal contents.
        if (run_identifier(record) != record.run) {
            return mismatch(names[k], "its run identifier does not match its parameters and warriors");
        }
        if (std::string other = other_run(first, record); !other.empty()) {
            return mismatch(names[k], other + " than " + names[0]);
        }
        // All or none must keep a log, because the merged record takes this flag from shard 0
        // alone.
        if (record.has_rounds_log != first.has_rounds_log) {
            return mismatch(names[k], record.has_rounds_log ? "it keeps a rounds log and " + names[0] + " does not"
                                                            : "it keeps no rounds log and " + names[0] + " does");
        }
        if (shard_of(record).count != count) {
            return mismatch(names[k], "a shard of " + std::to_string(shard_of(record).count) + ", not of " +
                                          std::to_string(count) + " like " + names[0]);
        }
    }
    // (index, position) sorted: a repeated index sits next to itself, a missing one leaves a gap.
    std::vector<std::pair<std::uint64_t, std::size_t>> given;
    for (std::size_t k = 0; k < records.size(); ++k) {
        given.emplace_back(shard_of(records[k]).index, k);
    }
    std::sort(given.begin(), given.end());
    // Shards 2, 0, 0 of 3, given in that order, sort to (0, 1), (0, 2), (2, 0). The pair of equal
    // indexes is found at k = 1, and the message names folder 2 with folder 1 as the earlier one.
    for (std::size_t k = 1; k < given.size(); ++k) {
        if (given[k].first == given[k - 1].first) {
            return mismatch(names[given[k].second], "shard " + std::to_string(given[k].first) + "/" +
                                                        std::to_string(count) + " is given twice (also " +
                                                        names[given[k - 1].second] + ")");
        }
    }
    // The indexes now rise strictly, so the first mismatch is the lowest missing shard: 0 and 2 of
    // 3 stop at index 1. The size test catches shards missing at the end, such as 0 and 1 of 3.
    for (std::uint64_t index = 0; index < count; ++index) {
        if (index >= given.size() || given[index].first != index) {
            return status_error(error_code::merge_mismatch,
                                "shard " + std::to_string(index) + "/" + std::to_string(count) + " is missing");
        }
    }
    // `given` is in order of shard index, so the positions alone are enough from here on: seen[i]
    // is the record of shard i.
    std::vector<std::size_t> seen;
    for (const auto& entry : given) {
        seen.push_back(entry.second);
    }
    const auto n = static_cast<std::uint32_t>(first.warriors.size());
    const std::uint64_t total = pairing_count(n, first.challengers);
    for (std::uint64_t index = 0; index < count; ++index) {
        const run_record& record = records[seen[index]];
        const std::string& name = names[seen[index]];
        // Shards need not hold equally many: 10 pairings over 3 shards are 4, 3 and 3.
        const std::uint64_t expected = shard_pairing_count(total, index, count);
        if (record.pairings.size() != expected) {
            return mismatch(name, "it holds " + std::to_string(record.pairings.size()) + " pairings, not the " +
                                      std::to_string(expected) + " of shard " + std::to_string(index));
        }
        for (std::size_t k = 0; k < record.pairings.size(); ++k) {
            const run_pairing& r = record.pairings[k];
            // In shard 1 of 3, positions 0, 1 and 2 must hold pairings 1, 4 and 7. Comparing
            // numbers rather than only sizes catches a repeated or misplaced pairing.
            const std::uint64_t number = index + k * count;
            if (!played_pair(n, first.challengers, r.a, r.b) ||
                pairing_number(n, first.challengers, r.a, r.b) != number) {
                return mismatch(name, "its pairing " + std::to_string(k) + " (" + std::to_string(r.a) + " against " +
                                          std::to_string(r.b) + ") is not pairing " + std::to_string(number) +
                                          " of the run");
            }
        }
    }
    if (status sums = check_sums(records, names); !sums.ok()) {
        return sums;
    }
    by_index = std::move(seen);
    return status_ok();
}

run_record merge_run_records(std::span<const run_record> records, std::span<const std::size_t> by_index,
                             const std::string& out)
{
    // Shard 0, not the first folder given, supplies whatever is not replaced below. `by_index`
    // must not be empty.
    const run_record& first = records[by_index[0]];
    run_record merged = first;
    merged.has_out = true;
    merged.out = out;
    merged.has_shard = false;
    merged.shard = run_shard{};
    if (merged.has_rounds_log) {
        merged.rounds_log = ROUNDS_LOG_NAME;
    }
    // The copy still holds shard 0's own pairings and counts. They are reset because the loops
    // below add every shard, shard 0 included, and would count its share twice.
    merged.pairings.clear();
    merged.executed = 0;
    for (run_warrior& w : merged.warriors) {
        w.totals = warrior_totals{};
        // Set to zero in place, so the profile keeps its number of cells for the sums that follow.
        std::fill(w.profile.own.begin(), w.profile.own.end(), 0);
        w.profile.overwritten = 0;
        w.profile.elsewhere = 0;
    }
    const std::uint64_t count = by_index.size();
    std::uint64_t total = 0;
    // Executed counts and profiles can be added in any order of shards; the pairings cannot, so
    // this loop only counts them and the next one places them.
    for (std::size_t index : by_index) {
        total += records[index].pairings.size();
        merged.executed += records[index].executed;
        for (std::size_t k = 0; k < merged.warriors.size(); ++k) {
            // order_shards has checked that every shard counts the same cells.
            add_profile(merged.warriors[k].profile, records[index].warriors[k].profile);
        }
    }
    // Pairing p of the whole run is pairing p / M of shard p mod M.
    for (std::uint64_t p = 0; p < total; ++p) {
        // With 3 shards, pairing 7 is at position 2 of shard 1, and by_index[1] says which record
        // that is.
        const run_pairing& r = records[by_index[shard_of_pairing(p, count)]].pairings[p / count];
        merged.pairings.push_back(r);
        // The totals are built up from the pairings, not from the shards' own totals.
        add_pairing_totals(merged.warriors[r.a].totals, merged.warriors[r.b].totals, r.wins_a, r.wins_b, r.ties);
    }
    return merged;
}

}  // namespace redtrace
