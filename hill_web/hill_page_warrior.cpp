// A warrior's page, a challenge's page and the submit form, as HTML.
#include "hill_web/hill_page_warrior.h"

#include <map>

#include "common/redcode_parameters.h"

#include "hill_web/hill_page_hill.h"
#include "hill_web/hill_page_layout.h"
#include "stats/listings.h"

namespace redtrace {

namespace {

// Turns data already read by the route handlers into complete pages, with no database or cache
// access of its own. The three page functions follow the same order: page_open, heading, hill
// navigation, sections, page_close. Whether the hill is open decides if source, listing and lost
// rounds are mentioned, and hill_rounds_replayable decides if a lost round becomes a link. Names,
// messages and sources are escaped through page_text or page_link; the listing is the one argument
// inserted as markup.
void put_number_cell(std::string& out, std::int64_t value)
{
    out += "<td class=\"n\">" + std::to_string(value) + "</td>";
}

// Both parts are escaped, so a caller can pass a stored name as it is.
void put_heading(std::string& out, std::string_view prefix, std::string_view text)
{
    out += "<h1>";
    page_text(out, prefix);
    page_text(out, text);
    out += "</h1>\n";
}

}  // namespace

// The round route asks this same function before serving a viewer page, so the links on the
// challenge page and the rounds answered stay in step. A hill at exactly the cycle limit still
// qualifies.
bool hill_rounds_replayable(const hill_settings& settings)
{
    return settings.open && settings.parameters.cycles <= LARGEST_TRACED_CYCLES;
}

// The order of the parts must match the round route's pattern: challenge 12, opponent 5, round 37
// gives /challenges/12/rounds/5/37. The opponent is a warrior's id, not its rank.
std::string round_url(std::int64_t challenge, std::int64_t opponent, std::uint32_t round)
{
    return challenge_url(challenge) + "/rounds/" + std::to_string(opponent) + "/" + std::to_string(round);
}

std::string format_warrior_page(const hill_settings& settings, const hill_warrior_view& w,
                                std::string_view listing_html)
{
    const std::string& hill = settings.name;
    std::string out;
    // page_open inserts its extra head as it stands, so the listing's rules need their own style
    // element here.
    page_open(out, w.name + " on " + hill, "<style>\n" + std::string(LISTINGS_STYLE) + "</style>\n");
    put_heading(out, "", w.name);
    put_hill_navigation(out, hill);
    out += "<table id=\"about\">\n<tr><th>author</th><td>";
    page_text(out, w.author);
    out += "</td></tr>\n<tr><th>player</th><td>";
    page_text(out, w.player);
    out += "</td></tr>\n<tr><th>entered</th><td>";
    page_text(out, w.entered);
    out += " with challenge ";
    page_link(out, challenge_url(w.challenge_id), std::to_string(w.challenge_id));
    out += "</td></tr>\n<tr><th>age</th><td>" + std::to_string(w.age) + "</td></tr>\n<tr><th>on the hill</th><td>";
    // Rank and score are shown only for a warrior still on the hill; for one that left, left_with
    // names the challenge that removed it.
    if (w.on_hill) {
        out += "yes, rank " + std::to_string(w.rank) + ", score " + score_text(w.score);
    } else {
        out += "left with challenge ";
        page_link(out, challenge_url(w.left_with), std::to_string(w.left_with));
    }
    out += "</td></tr>\n</table>\n";
    if (!w.results.empty()) {
        out +=
            "<h2>Against the hill</h2>\n<table id=\"results\">\n<tr><th>opponent</th><th>author</th><th>wins</th>"
            "<th>losses</th><th>ties</th><th>score</th></tr>\n";
        const std::int64_t rounds = settings.parameters.rounds;
        for (const hill_result_row& r : w.results) {
            out += "<tr><td>";
            page_link(out, warrior_url(hill, r.id), r.name);
            out += "</td><td>";
            page_text(out, r.author);
            out += "</td>";
            put_number_cell(out, r.wins);
            put_number_cell(out, r.losses);
            put_number_cell(out, r.ties);
            // A win counts 3 and a tie 1, as a share of winning every round: 50 wins and 20 ties
            // in 100 rounds give 170 of 300, or 56.7%. With zero rounds percent_text answers a
            // dash.
            out += "<td class=\"n\">" + percent_text(3 * r.wins + r.ties, 3 * rounds) + "</td></tr>\n";
        }
        out += "</table>\n";
    }
    // On a closed hill neither the source nor the listing is shown, nor the note about a missing
    // listing.
    if (settings.open) {
        out += "<h2>Source</h2>\n<pre id=\"source\">";
        page_text(out, w.source);
        out += "</pre>\n";
        if (listing_html.empty()) {
            out += "<p class=\"note\">The annotated listing could not be made.</p>\n";
        } else {
            // Already markup, so it must not go through page_text, which would show its tags as
            // text.
            out += listing_html;
        }
    }
    page_close(out);
    return out;
}

// A null replay means no lost rounds are known, which differs from a replay whose list is empty:
// the first drops the column, the second leaves its cells blank.
std::string format_challenge_page(const hill_challenge_view& d, const hill_settings& settings,
                                  const std::vector<std::int64_t>& leavers, const hill_challenge_replay* replay)
{
    const hill_challenge_row& c = d.row;
    // The refresh is written only in these two states, so the reloading ends by itself once the
    // status is anything else.
    const bool waiting = c.status == "queued" || c.status == "playing";
    const bool replayable = hill_rounds_replayable(settings);
    std::string out;
    page_open(out, "Challenge " + std::to_string(c.id),
              waiting
                  ? "<meta http-equiv=\"refresh\" content=\"" + std::to_string(HILL_CHALLENGE_REFRESH_SECONDS) + "\">\n"
                  : std::string());
    put_heading(out, "Challenge ", std::to_string(c.id));
    put_hill_navigation(out, d.hill);
    out += "<p>";
    page_text(out, c.name);
    out += " by ";
    page_text(out, c.player);
    out += " on hill ";
    page_link(out, hill_url(d.hill), d.hill);
    out += ": <span class=\"status";
    // The leading space separates the two class names, giving "status failed".
    out += c.status == "failed" ? " failed" : "";
    out += "\" id=\"status\">";
    page_text(out, c.status);
    out += "</span>";
    // A challenge being played has no place in the queue, and a place of 0 or less is left out.
    if (c.status == "queued" && d.place > 0) {
        out += " (place " + std::to_string(d.place) + " in the queue)";
    }
    out += "</p>\n";
    if (waiting) {
        out += "<p class=\"note\">This page reloads itself until the challenge is played.</p>\n";
    }
    if (c.status == "done") {
        out += "<p id=\"entered\">";
        // An id of 0 means the challenge made no warrior on the hill; the paragraph is then left
        // empty.
        if (d.warrior_id != 0) {
            out += "It entered the hill as ";
            page_link(out, warrior_url(d.hill, d.warrior_id), c.name);
            out += ".";
        }
        out += "</p>\n";
        if (d.results.empty()) {
            out += "<p class=\"note\">It met no warrior: the hill was empty.</p>\n";
        } else {
            // Groups the replay's flat list by opponent id, keeping its order, so each results row
            // below can find its own rounds.
            std::map<std::int64_t, std::vector<std::uint32_t>> lost;
            if (replay != nullptr) {
                for (const hill_lost_round& l : replay->lost) {
                    lost[l.opponent_id].push_back(l.round);
                }
            }
            out +=
                "<h2>Results</h2>\n<table id=\"results\">\n<tr><th>opponent</th><th>wins</th><th>losses</th>"
                "<th>ties</th><th>score</th>";
            // Must depend on the same test as the cells in the rows, or headings and columns would
            // no longer line up.
            out += replay != nullptr ? "<th>lost rounds</th>" : "";
            out += "</tr>\n";
            for (const hill_result_row& r : d.results) {
                out += "<tr><td>";
                page_link(out, warrior_url(d.hill, r.id), r.name);
                out += "</td>";
                put_number_cell(out, r.wins);
                put_number_cell(out, r.losses);
                put_number_cell(out, r.ties);
                out += "<td class=\"n\">" + percent_text(3 * r.wins + r.ties, 3 * settings.parameters.rounds) + "</td>";
                if (replay != nullptr) {
                    out += "<td class=\"lost\">";
                    // Looking up an opponent with no lost rounds adds an empty list, so its cell
                    // stays blank.
                    const std::vector<std::uint32_t>& rounds = lost[r.id];
                    for (std::size_t k = 0; k < rounds.size() && k < HILL_LOST_ROUNDS_SHOWN; ++k) {
                        // A replay can exist although the rounds are too long for viewer pages;
                        // the numbers are then plain text, and a note below the table explains it.
                        if (replayable) {
                            page_link(out, round_url(c.id, r.id, rounds[k]), std::to_string(rounds[k]));
                        } else {
                            out += std::to_string(rounds[k]);
                        }
                        out += ' ';
                    }
                    // The comparison also guards the unsigned subtraction, which would wrap around
                    // for a shorter list.
                    if (rounds.size() > HILL_LOST_ROUNDS_SHOWN) {
                        out += "and " + std::to_string(rounds.size() - HILL_LOST_ROUNDS_SHOWN) + " more";
                    }
                    out += "</td>";
                }
                out += "</tr>\n";
            }
            out += "</table>\n";
            if (replay != nullptr && !replayable) {
                out += "<p class=\"note\">Rounds of more than " + std::to_string(LARGEST_TRACED_CYCLES) +
                       " cycles are not played again as viewer pages.</p>\n";
            }
            // Said only on an open hill, because on a closed one a missing replay is the normal
            // case.
            if (settings.open && replay == nullptr) {
                out += "<p class=\"note\">The lost rounds could not be played again.</p>\n";
            }
        }
        out += "<h2>Left the hill</h2>\n<p id=\"left\">";
        if (c.left.empty()) {
            out += "Nobody.";
        }
        for (std::size_t k = 0; k < c.left.size(); ++k) {
            if (k > 0) {
                out += ", ";
            }
            // Names and ids are paired by position. If there are fewer ids than names, the
            // remaining names are written without a link instead of reading past the end of
            // leavers.
            if (k < leavers.size()) {
                page_link(out, warrior_url(d.hill, leavers[k]), c.left[k]);
            } else {
                page_text(out, c.left[k]);
            }
        }
        out += "</p>\n";
    }
    // Depends on the text alone, not on the status, so messages of a finished challenge appear
    // too.
    if (!c.messages.empty()) {
        out += "<h2>Messages</h2>\n<pre id=\"messages\">";
        page_text(out, c.messages);
        out += "</pre>\n";
    }
    page_close(out);
    return out;
}

// Serves both the first visit, with message and source empty, and a refused post, where the
// handler passes back the reason and the source.
std::string format_submit_page(const hill_settings& settings, std::string_view message, std::string_view source)
{
    const std::string& hill = settings.name;
    std::string out;
    page_open(out, "Submit to " + hill);
    put_heading(out, "Submit a warrior to ", hill);
    put_hill_navigation(out, hill);
    if (!message.empty()) {
        out += "<p class=\"failed\" id=\"error\">";
        page_text(out, message);
        out += "</p>\n";
    }
    out += "<form method=\"post\" action=\"";
    // The same path as the form's own page, where the POST route listens. The hill name is
    // percent-encoded for the URL first, then the whole is escaped for the attribute.
    page_text(out, hill_url(hill) + "/submit");
    out +=
        "\" enctype=\"multipart/form-data\">\n"
        "<label for=\"token\">Token</label>\n"
        "<input type=\"password\" id=\"token\" name=\"token\" autocomplete=\"off\" required>\n"
        "<label for=\"source\">Redcode source</label>\n"
        // The parser drops a line feed just after <textarea>: this one, not the source's own.
        "<textarea id=\"source\" name=\"source\" rows=\"20\" required>\n";
    // Escaping keeps a closing textarea tag inside the source from ending the field early.
    page_text(out, source);
    out += "</textarea>\n<div><button type=\"submit\" id=\"submit\">Submit</button></div>\n</form>\n";
    page_close(out);
    return out;
}

}  // namespace redtrace
