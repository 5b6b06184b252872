// The rounds log of a run's folder read against the record: every line parsed and checked before it is handed on.
#include "runrecord/run_rounds.h"

#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include "common/file_bytes.h"
#include "runrecord/rounds_log_format.h"

namespace redtrace {

namespace {

// The longest line the writer makes: nine numbers of at most 20 digits, their commas and the newline.
constexpr std::uint64_t ROUNDS_LOG_LINE_MAX_BYTES = 9 * 20 + 8 + 1;

// The log is read whole: at most as many lines as the record's rounds, each no longer than the
// writer makes, so a crafted log costs no more memory than a true one.
status read_log_text(const std::string& path, std::uint64_t rounds, std::string& text)
{
    file_read_rules rules;
    rules.follow_links = false;
    rules.link_refused = "a symbolic link, not a file in the run's folder";
    // A caller's overflow cap of the largest value minus 2 leaves room for this addition. With 10
    // rounds the limit is 12 lines of 189 bytes, 2268 bytes in all.
    const std::uint64_t lines = rounds + 2;  // the header, and one line too many to be told apart
    // The division finds the largest line count whose product still fits, so the multiplication
    // below cannot wrap round to a small limit.
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / ROUNDS_LOG_LINE_MAX_BYTES;
    rules.max_bytes = lines > most ? std::numeric_limits<std::uint64_t>::max() : lines * ROUNDS_LOG_LINE_MAX_BYTES;
    if (status read = read_file_bytes(path, rules, text); !read.ok()) {
        return status_error(error_code::run_record_unreadable, "cannot read " + path + ": " + read.message);
    }
    return status_ok();
}

// The fields of one line: nine, the winner's possibly empty.
struct line_fields {
    // Views into the log's text, not copies: they hold only while that text lives unchanged.
    std::string_view field[9];
};

bool split_line(std::string_view line, line_fields& out)
{
    std::size_t k = 0;
    while (k < 9) {
        const std::size_t comma = line.find(',');
        // Without a further comma, find gives npos and substr takes the rest of the line. Two
        // commas in a row give an empty field, which is how a tie's winner arrives here.
        out.field[k++] = line.substr(0, comma);
        if (comma == std::string_view::npos) {
            break;
        }
        line.remove_prefix(comma + 1);
    }
    return k == 9 && out.field[8].size() == line.size();
}

// The whole field must be digits: from_chars skips no blanks, takes no plus sign and stops at the
// first foreign character, so "12x" fails on the stop test. The range is that of T, so 4294967296
// is refused for a 32-bit field instead of being cut down.
template <typename T>
bool number_of(std::string_view text, T& out)
{
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && error == std::errc() && stop == text.data() + text.size();
}

}  // namespace

status read_run_rounds(const run_folder& folder, const std::function<void(const logged_round&)>& each)
{
    const run_record& record = folder.record;
    if (!record.has_rounds_log || folder.rounds_log_path.empty()) {
        return status_error(error_code::run_record_bad,
                            folder.record_path + ": names no rounds log (written before run folders kept one)");
    }
    const run_shape shape = run_shape_of(record);
    const std::uint64_t pairings = record.pairings.size();
    // The division tests for overflow before the product is formed, and the zero test keeps it
    // from dividing by 0.
    const std::uint64_t rounds =
        shape.rounds != 0 && pairings > std::numeric_limits<std::uint64_t>::max() / shape.rounds
            ? std::numeric_limits<std::uint64_t>::max() - 2
            : pairings * shape.rounds;
    // Owned here for the whole parse. The rounds handed to the callback hold only numbers, so they
    // may outlive it.
    std::string text;
    if (status read = read_log_text(folder.rounds_log_path, rounds, text); !read.ok()) {
        return read;
    }
    return parse_run_rounds(record, folder.record_path, text, folder.rounds_log_path, each);
}

status parse_run_rounds(const run_record& record, const std::string& record_path, std::string_view text,
                        const std::string& path, const std::function<void(const logged_round&)>& each)
{
    const run_shape shape = run_shape_of(record);
    std::uint64_t line_number = 1;
    auto bad = [&](const std::string& what) {
        return status_error(error_code::run_record_bad, path + ":" + std::to_string(line_number) + ": " + what);
    };
    if (!std::string_view(text).starts_with(ROUNDS_LOG_HEADER)) {
        return bad("not a rounds log of trace-battle (another header)");
    }
    std::size_t at = ROUNDS_LOG_HEADER.size();
    const auto core_size = static_cast<std::uint64_t>(record.parameters.core_size);
    for (std::size_t k = 0; k < record.pairings.size(); ++k) {
        const run_pairing& p = record.pairings[k];
        // A shard holds every count-th pairing of the whole run: shard 1 of 4 has the numbers 1,
        // 5, 9 for k = 0, 1, 2.
        const std::uint64_t number = shape.shard.index + k * shape.shard.count;
        std::uint64_t wins_a = 0;
        std::uint64_t wins_b = 0;
        std::uint64_t ties = 0;
        for (std::uint64_t round = 0; round < shape.rounds; ++round) {
            ++line_number;
            const std::size_t end = text.find('\n', at);
            const std::string expected = "round " + std::to_string(round) + " of pairing " + std::to_string(number) +
                                         " (" + std::to_string(p.a) + " against " + std::to_string(p.b) + ")";
            // A last line without its newline ends up here too, so a log cut off in the middle of
            // a line is not taken for a complete one.
            if (end == std::string::npos) {
                return bad("expected " + expected + ", found the end of the log");
            }
            const std::string_view line(text.data() + at, end - at);
            at = end + 1;
            line_fields f;
            logged_round r;
            r.pairing_at = k;
            // Field 6, the winner, is left out because it may be empty. For example,
            // "5,0,1,2,100,2,1,39,40" is round 0 of pairing 5: 1 against 2, b at 100, 2 moving
            // first, 1 winning, with 39 and 40 instructions executed.
            bool ok = split_line(line, f) && number_of(f.field[0], r.pairing) && number_of(f.field[1], r.round) &&
                      number_of(f.field[2], r.a) && number_of(f.field[3], r.b) && number_of(f.field[4], r.position) &&
                      number_of(f.field[5], r.first) && number_of(f.field[7], r.executed_a) &&
                      number_of(f.field[8], r.executed_b);
            // On a tie the winner keeps its default 0, which can also be a warrior's index, so
            // test the tie flag before reading the winner.
            r.tie = ok && f.field[6].empty();
            if (ok && !r.tie) {
                ok = number_of(f.field[6], r.winner);
            }
            if (!ok) {
                return bad("not a line of nine fields of whole numbers (the winner's empty for a tie)");
            }
            // The order is strict: a missing, repeated or swapped line fails at the first place
            // where the log departs from the record.
            if (r.pairing != number || r.round != round || r.a != p.a || r.b != p.b) {
                return bad("expected " + expected + ", as " + record_path + " says");
            }
            if ((r.first != p.a && r.first != p.b) || (!r.tie && r.winner != p.a && r.winner != p.b) ||
                r.position >= core_size) {
                return bad("the first mover, the winner or the position is not one of this pairing");
            }
            (r.tie ? ties : r.winner == p.a ? wins_a : wins_b) += 1;
            // The round is handed on before its pairing's totals are checked, so a callback can
            // have seen rounds of a log that fails later.
            each(r);
        }
        if (wins_a != p.wins_a || wins_b != p.wins_b || ties != p.ties) {
            return bad("pairing " + std::to_string(number) + "'s wins and ties are not those of " + record_path);
        }
    }
    // After the last round `at` stands just past its newline, so even one blank line more is an
    // error, reported on the line after the last.
    if (at != text.size()) {
        ++line_number;
        return bad("more lines than the run's pairings");
    }
    return status_ok();
}

status find_lost_round(const run_folder& folder, std::uint32_t w, std::uint64_t nth, std::uint64_t& losses,
                       std::optional<logged_round>& found)
{
    losses = 0;
    found.reset();
    // The reading goes on after the wanted round is found, because the losses must be counted to
    // the end and the rest of the log still has to pass its checks.
    status read = read_run_rounds(folder, [&](const logged_round& r) {
        if (!r.tie && (r.a == w || r.b == w) && r.winner != w) {
            // Compared before the count goes up, so nth = 2 picks the third loss.
            if (losses == nth) {
                found = r;
            }
            ++losses;
        }
    });
    // The callback may already have counted losses before the bad line, so both results are
    // cleared and no partial answer gets out.
    if (!read.ok()) {
        losses = 0;
        found.reset();
    }
    return read;
}

}  // namespace redtrace
