// Formatting of trace-battle's results.
#include "programs/trace_battle/results.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "common/load_file_text.h"
#include "common/terminal_text.h"

namespace redtrace {

namespace {

// Turns a finished tournament into its two text tables and into the run record. The warriors,
// command.warrior_files and, where they are used, the totals are parallel lists, so index k must
// mean the same warrior in each of them; the pairings refer to warriors by the same index. Names
// are appended as strings, since they can have any length, while the numeric columns go through a
// fixed buffer. add_listings_and_profiles needs a record whose warriors results_record has already
// filled in, because it adds to the entries it finds there and creates none.
std::string format(const char* fmt, auto... args)
{
    char buffer[256];
    int length = std::snprintf(buffer, sizeof buffer, fmt, args...);
    // snprintf returns the length the whole text would have had, or a negative number on error.
    // The clamp keeps it within 0 .. 255, so a longer text is cut at 255 characters and an error
    // gives an empty string.
    return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof buffer} - 1)));
}

// A warrior's name (its ;name or its file's name, both from outside) as the tables show it on
// the terminal.
std::string shown_name(const redcode_warrior& warrior, const std::string& file)
{
    return printable(warrior_name(warrior, file));
}

}  // namespace

std::string format_results_table(const battle_command& command, std::span<const redcode_warrior> warriors,
                                 const tournament_result& result)
{
    const std::size_t n = command.warrior_files.size();
    std::vector<std::string> names(n);
    for (std::size_t k = 0; k < n; ++k) {
        names[k] = shown_name(warriors[k], command.warrior_files[k]);
    }
    // Indexes are sorted instead of the totals, so that names, totals and rounds can still be
    // looked up by warrior number. The sort is stable: equal scores stay in command-line order.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return result.totals[x].score > result.totals[y].score; });
    // The rounds each warrior played: (n - 1) x rounds in a whole run, fewer in a shard.
    std::vector<double> rounds_played(n, 0.0);
    for (const pairing_result& r : result.pairings) {
        rounds_played[r.a] += static_cast<double>(command.parameters.rounds);
        rounds_played[r.b] += static_cast<double>(command.parameters.rounds);
    }
    std::string out = "rank  score  %max    wins  losses    ties  warrior\n";
    std::size_t rank = 0;
    for (std::size_t place = 0; place < n; ++place) {
        const warrior_totals& t = result.totals[order[place]];
        // Warriors with equal scores share a rank and the next one skips ahead: scores 9, 7, 7, 4
        // get ranks 1, 2, 2, 4.
        if (place == 0 || t.score != result.totals[order[place - 1]].score) {
            rank = place + 1;
        }
        // A win is worth 3 points, so this is the score of a warrior that won every round it
        // played. With 200 rounds played the most is 600, and a score of 300 shows as 50.0. A
        // shard may hold no pairing of a warrior; its most is then 0 and the test below avoids the
        // division.
        const double most = 3.0 * rounds_played[order[place]];
        double percent = most > 0 ? 100.0 * static_cast<double>(t.score) / most : 0.0;
        out += format("%4zu %6llu %5.1f %7llu %7llu %7llu  ", rank, static_cast<unsigned long long>(t.score), percent,
                      static_cast<unsigned long long>(t.wins), static_cast<unsigned long long>(t.losses),
                      static_cast<unsigned long long>(t.ties));
        // The number shown is the warrior's index, the same one the pairing lines use. The name
        // stays out of format, which would cut a long one.
        out += std::to_string(order[place]) + " " + names[order[place]] + "\n";
    }
    out += "\npairing (wins of the first / wins of the second / ties)\n";
    for (const pairing_result& r : result.pairings) {
        out += std::to_string(r.a) + " " + names[r.a] + " vs " + std::to_string(r.b) + " " + names[r.b] + ": " +
               format("%u/%u/%u\n", r.wins_a, r.wins_b, r.ties);
    }
    return out;
}

std::string format_benchmark_table(const battle_command& command, std::span<const redcode_warrior> warriors,
                                   const tournament_result& result)
{
    const std::size_t challengers = command.challenger_files.size();
    const double rounds = static_cast<double>(command.parameters.rounds);
    std::string out;
    // Pairings come challenger by challenger, each against every opponent in order (a shard
    // holds some of them).
    std::size_t next = 0;
    // `next` runs once through all pairings and is not reset per challenger, so the pairings must
    // be grouped by `a` in ascending order. One out of place would stop the cursor and leave the
    // later challengers without lines.
    for (std::size_t c = 0; c < challengers; ++c) {
        out += c == 0 ? "" : "\n";
        // Challengers take the first places in warrior_files, so c indexes both lists directly.
        out += "challenger " + std::to_string(c) + " " + shown_name(warriors[c], command.warrior_files[c]) + "\n";
        out += "  wins  losses    ties   score  opponent\n";
        double sums[4] = {};
        std::size_t opponents = 0;
        for (; next < result.pairings.size() && result.pairings[next].a == c; ++next, ++opponents) {
            const pairing_result& r = result.pairings[next];
            // With 250 rounds, 100 wins, 120 losses and 30 ties this gives 40.0, 48.0, 12.0 and a
            // score of 100 x 330 / 250 = 132.0. The score is thus not a percentage: it reaches 300
            // when every round is won.
            const double line[4] = {100.0 * r.wins_a / rounds, 100.0 * r.wins_b / rounds, 100.0 * r.ties / rounds,
                                    100.0 * (3.0 * r.wins_a + r.ties) / rounds};
            for (int k = 0; k < 4; ++k) {
                sums[k] += line[k];
            }
            out += format("%6.1f %7.1f %7.1f %7.1f  ", line[0], line[1], line[2], line[3]) + std::to_string(r.b) + " " +
                   shown_name(warriors[r.b], command.warrior_files[r.b]) + "\n";
        }
        // A challenger without pairings in this shard keeps its heading but gets no average, which
        // would divide by zero.
        if (opponents == 0) {
            continue;
        }
        // Each pairing is scaled by the same number of rounds, so the plain mean of the lines
        // equals the percentage over all rounds together.
        const double count = static_cast<double>(opponents);
        out += format("%6.1f %7.1f %7.1f %7.1f  average\n", sums[0] / count, sums[1] / count, sums[2] / count,
                      sums[3] / count);
    }
    return out;
}

run_record results_record(const battle_command& command, std::span<const redcode_warrior> warriors,
                          const tournament_result& result)
{
    run_record record;
    record.parameters = command.parameters;
    record.load_file = command.load_file;
    record.challengers = static_cast<std::uint32_t>(command.challenger_files.size());
    record.has_out = command.has_out;
    record.out = command.out_dir;
    record.has_shard = command.has_shard;
    record.shard = command.shard;
    for (std::size_t k = 0; k < command.warrior_files.size(); ++k) {
        const warrior_totals& t = result.totals[k];
        run_warrior& w = record.warriors.emplace_back();
        w.file = command.warrior_files[k];
        // The record takes the name as warrior_name gives it; only the tables pass it through
        // printable.
        w.name = warrior_name(warriors[k], command.warrior_files[k]);
        w.has_author = !warriors[k].author.empty();
        w.author = warriors[k].author;
        w.totals = t;
    }
    for (const pairing_result& r : result.pairings) {
        record.pairings.push_back({r.a, r.b, r.wins_a, r.wins_b, r.ties});
    }
    record.executed = result.executed;
    return record;
}

void add_listings_and_profiles(run_record& record, std::span<const redcode_warrior> warriors,
                               const tournament_result& result, std::int64_t core_size)
{
    // Bounded by both lists, so a record with more warriors than were passed in keeps its
    // remaining entries unchanged.
    for (std::size_t k = 0; k < record.warriors.size() && k < warriors.size(); ++k) {
        run_warrior& w = record.warriors[k];
        const redcode_warrior& played = warriors[k];
        w.has_listing = true;
        w.start = played.start;
        // Clearing first means that a second call replaces the listing and does not append to it.
        w.listing.clear();
        for (std::size_t i = 0; i < played.code.size(); ++i) {
            run_instruction& line = w.listing.emplace_back();
            append_load_file_instruction(line.text, played.code[i], static_cast<std::uint32_t>(core_size));
            // lines[i] is the source line of code[i]. The list may be shorter than the code, and
            // an instruction beyond its end gets only its load-file text.
            if (i < played.lines.size()) {
                line.has_source = true;
                line.line = played.lines[i].number;
                line.source = played.lines[i].text;
            }
        }
        if (k < result.profiles.size()) {
            w.has_profile = true;
            w.profile = result.profiles[k];
        }
    }
}

}  // namespace redtrace
