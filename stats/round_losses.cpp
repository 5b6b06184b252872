// The rounds lost per pairing: gathered from the rounds log, written as text and as a part of the HTML page.
#include "stats/round_losses.h"

#include "common/html_text.h"
#include "common/terminal_text.h"
#include "runrecord/run_rounds.h"

namespace redtrace {

// Collects the rounds each side of a pairing lost and writes them as text or HTML, each with a
// command that replays it. read_round_losses has to succeed first: it fills a run_losses whose
// pairings stand in the record's order, and both writers then only read it, looking up names in
// the same record. Throughout, side 0 is the pairing's a and side 1 its b. The command is built in
// one place, replay_command_text, so both outputs name the folder alike.
const std::string_view ROUND_LOSSES_STYLE =
    "table.losses{border-collapse:collapse;margin-bottom:14px}\n"
    "table.losses th,table.losses td{padding:1px 10px;border-bottom:1px solid #eee;text-align:left}\n"
    "table.losses td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
    "table.losses td.code{font-family:ui-monospace,monospace;white-space:pre}\n";

namespace {

// Characters a POSIX shell takes literally in a word.
bool shell_plain(char c)
{
    // Anything outside this list, such as a space, a quote, "$" or a byte of a non-ASCII
    // character, makes shell_word quote the whole word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./+,:=@%").find(c) != std::string_view::npos;
}

std::string shell_word(const std::string& word)
{
    // An empty word counts as not plain and comes out as two quotes; written bare it would vanish
    // from the command and shift the arguments.
    bool plain = !word.empty();
    for (char c : word) {
        plain = plain && shell_plain(c);
    }
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        // Nothing can be escaped inside single quotes, so a quote in the word closes the quoting,
        // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string side_label(const run_record& record, std::uint32_t w)
{
    // The index in front tells apart warriors that share a name.
    return std::to_string(w) + " " + record.warriors[w].name;
}

}  // namespace

status read_round_losses(const run_folder& folder, const std::string& dir, run_losses& losses)
{
    losses.dir = dir;
    std::vector<pairing_losses>& out = losses.pairings;
    // Sized before the log is read, so that pairing_at can index it directly and a pairing without
    // losses still has its entry.
    out.assign(folder.record.pairings.size(), pairing_losses{});
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k].a = folder.record.pairings[k].a;
        out[k].b = folder.record.pairings[k].b;
    }
    status read = read_run_rounds(folder, [&](const logged_round& r) {
        if (!r.tie) {
            // The index is that of the loser, not the winner: with a = 4 and b = 7, a round won by
            // 4 goes to lost[1], b's list. Ties are skipped above because neither side lost.
            out[r.pairing_at].lost[r.winner == r.a ? 1 : 0].push_back({r.round, logged_round_last_cycle(r)});
        }
    });
    if (!read.ok()) {
        // Rounds may already have been added when the reading fails; clearing them keeps a partial
        // list from passing for the whole.
        out.clear();
    }
    return read;
}

std::string replay_command_text(const std::string& dir, std::uint32_t a, std::uint32_t b, std::uint64_t round)
{
    return "trace-replay " + shell_word(dir) + " --pairing " + std::to_string(a) + "," + std::to_string(b) +
           " --round " + std::to_string(round);
}

void write_round_losses_text(text_out& out, const run_record& record, const run_losses& losses)
{
    const std::string& dir = losses.dir;
    text_put(out, "\nrounds lost (round, the cycle it ended in, the command that replays it)\n");
    for (const pairing_losses& p : losses.pairings) {
        text_put(out, printable(side_label(record, p.a)) + " vs " + printable(side_label(record, p.b)) + "\n");
        for (int side = 0; side < 2; ++side) {
            // Must pick the same side as lost[side], or the losses would appear under the other
            // warrior's name.
            const std::uint32_t w = side == 0 ? p.a : p.b;
            const std::vector<lost_round>& lost = p.lost[side];
            text_put(out, "  " + printable(side_label(record, w)) + " lost ");
            if (lost.empty()) {
                text_put(out, "no round\n");
                continue;
            }
            text_put_decimal(out, lost.size());
            text_put(out, lost.size() == 1 ? " round\n" : " rounds\n");
            for (const lost_round& r : lost) {
                text_put(out, "    round ");
                text_put_decimal(out, r.round);
                text_put(out, "  cycle ");
                text_put_decimal(out, r.cycle);
                text_put(out, "  " + printable(replay_command_text(dir, p.a, p.b, r.round)) + "\n");
            }
        }
    }
}

void write_round_losses_html(text_out& out, const run_record& record, const run_losses& losses)
{
    const std::string& dir = losses.dir;
    text_put(out,
             "<h2>Rounds lost</h2>\n<p>For each pairing, the rounds each side lost, the cycle each ended in "
             "and the command that replays it.</p>\n");
    for (std::size_t k = 0; k < losses.pairings.size(); ++k) {
        const pairing_losses& p = losses.pairings[k];
        text_put(out, "<h3>");
        html_put_text(out.buffer, side_label(record, p.a) + " vs " + side_label(record, p.b));
        text_put(out, "</h3>\n<table class=\"losses\" id=\"losses-");
        // The id uses the pairing's place, which is unique even when a warrior appears in several
        // pairings.
        text_put_decimal(out, k);
        text_put(out, "\">\n<tr><th>lost by</th><th>round</th><th>cycle</th><th>replay</th></tr>\n");
        for (int side = 0; side < 2; ++side) {
            const std::uint32_t w = side == 0 ? p.a : p.b;
            // A side without losses still gets a row; its cell spans the round, cycle and replay
            // columns.
            if (p.lost[side].empty()) {
                text_put(out, "<tr><td>");
                html_put_text(out.buffer, side_label(record, w));
                text_put(out, "</td><td colspan=\"3\">no round</td></tr>\n");
            }
            for (const lost_round& r : p.lost[side]) {
                text_put(out, "<tr><td>");
                html_put_text(out.buffer, side_label(record, w));
                text_put(out, "</td><td class=\"n\">");
                text_put_decimal(out, r.round);
                text_put(out, "</td><td class=\"n\">");
                text_put_decimal(out, r.cycle);
                text_put(out, "</td><td class=\"code\">");
                // Quoted for the shell first and escaped for HTML after, so the browser shows the
                // command exactly as the shell should receive it.
                html_put_text(out.buffer, replay_command_text(dir, p.a, p.b, r.round));
                text_put(out, "</td></tr>\n");
            }
        }
        text_put(out, "</table>\n");
    }
}

}  // namespace redtrace
