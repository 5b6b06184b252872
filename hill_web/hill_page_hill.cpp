// The list of hills, a hill's standings with its score matrix, and its history, as HTML.
#include "hill_web/hill_page_hill.h"

#include <map>

#include "hill_web/hill_page_layout.h"
#include "runrecord/run_record.h"
#include "stats/color_scale.h"
#include "stats/results_html.h"
#include "stats/text_out.h"

namespace redtrace {

namespace {

// Builds three complete HTML pages as strings from data the caller has already read; nothing here
// touches the store. Each format_ function opens its page, adds a heading and a table, and has to
// reach page_close on every return, including the early ones for an empty list. Names and other
// free text go through page_text or page_link, while numbers and fixed markup are appended
// directly. The standings page also draws a score matrix, whose styles have to be in the head
// before the table is written.
void put_number_cell(std::string& out, std::int64_t value)
{
    out += "<td class=\"n\">" + std::to_string(value) + "</td>";
}

// For text that comes from warriors and players. Cells whose content is already markup, such as a
// link, are written by hand instead.
void put_text_cell(std::string& out, std::string_view text)
{
    out += "<td>";
    page_text(out, text);
    out += "</td>";
}

void put_settings(std::string& out, const hill_settings& s)
{
    const battle_parameters& p = s.parameters;
    out += "<p class=\"note\" id=\"settings\">";
    out += s.open ? "Open hill (sources shown to all)" : "Closed hill (sources shown only to their authors)";
    out += ": " + std::to_string(s.size) + " warriors, " + std::to_string(p.rounds) + " rounds a pairing, core " +
           std::to_string(p.core_size) + ", " + std::to_string(p.cycles) + " cycles, " +
           std::to_string(p.max_processes) + " processes, length " + std::to_string(p.max_length) + ", distance " +
           std::to_string(p.min_distance);
    // Zero or less adds nothing to the sentence, so a page that names no limit belongs to a hill
    // without a positive one.
    if (s.challenges_per_hour > 0) {
        out += ", " + std::to_string(s.challenges_per_hour) + " challenges an hour per player";
    }
    out += ".</p>\n";
}

// The score matrix as trace-stats draws it, over a record of the warriors in rank order.
std::string score_matrix(const hill_board& board)
{
    // The record exists only in memory, filled with just the parameters, warriors and pairings the
    // matrix is drawn from.
    run_record record;
    record.parameters = board.settings.parameters;
    // Maps a warrior's database id to its position in the record. Standings with ids 42 and 7 give
    // 42 -> 0 and 7 -> 1, so a pairing of 7 and 42 is stored as 1 and 0.
    std::map<std::int64_t, std::uint32_t> index;
    for (const hill_standing_row& row : board.standings) {
        // The size is taken before the warrior is added, so it is the position the new one gets.
        index[row.id] = static_cast<std::uint32_t>(record.warriors.size());
        // The reference holds only until the next emplace_back, which may move the vector's
        // elements.
        run_warrior& w = record.warriors.emplace_back();
        w.name = row.name;
        w.has_author = !row.author.empty();
        w.author = row.author;
    }
    for (const hill_pairing& p : board.pairings) {
        // find is used rather than [], which would add a missing id at position 0 and credit its
        // results to the top warrior.
        const auto a = index.find(p.first);
        const auto b = index.find(p.second);
        // A pairing with a warrior that is not in the standings has no row in the matrix and is
        // skipped.
        if (a != index.end() && b != index.end()) {
            // The wins stay in the order of the pair: wins_first belongs to a and wins_second to
            // b, whichever of them ranks higher.
            record.pairings.push_back({a->second, b->second, static_cast<std::uint64_t>(p.wins_first),
                                       static_cast<std::uint64_t>(p.wins_second), static_cast<std::uint64_t>(p.ties)});
        }
    }
    text_out matrix;
    write_score_matrix_html(matrix, record);
    return matrix.buffer;
}

// The matrix needs both parts: the generated colour classes and the fixed style of the results
// tables.
std::string matrix_style()
{
    text_out style;
    put_color_classes(style);
    text_put(style, RESULTS_STYLE);
    return style.buffer;
}

}  // namespace

// The three links share the hill's own URL as their base, so the history and submit pages have to
// stay directly below it.
void put_hill_navigation(std::string& out, const std::string& hill)
{
    const std::string url = hill_url(hill);
    out += "<nav class=\"hill\">";
    page_link(out, url, "Standings");
    page_link(out, url + "/history", "History");
    page_link(out, url + "/submit", "Submit a warrior");
    out += "</nav>\n";
}

std::string format_hills_page(const std::vector<hill_summary>& hills)
{
    std::string out;
    page_open(out, "Hills");
    out += "<h1>Hills</h1>\n";
    // Without hills a note replaces the table, so there is never a header row with nothing under
    // it.
    if (hills.empty()) {
        out += "<p class=\"note\">No hills yet.</p>\n";
    } else {
        out +=
            "<table id=\"hills\">\n<tr><th>hill</th><th>warriors</th><th>size</th><th>rounds</th>"
            "<th>waiting</th><th>sources</th></tr>\n";
        for (const hill_summary& h : hills) {
            out += "<tr><td>";
            // The name serves twice: hill_url makes the address from it, and page_link shows it as
            // the link's text.
            page_link(out, hill_url(h.settings.name), h.settings.name);
            out += "</td>";
            put_number_cell(out, h.warriors);
            put_number_cell(out, h.settings.size);
            put_number_cell(out, h.settings.parameters.rounds);
            put_number_cell(out, h.queued);
            out += h.settings.open ? "<td>open</td>" : "<td>closed</td>";
            out += "</tr>\n";
        }
        out += "</table>\n";
    }
    page_close(out);
    return out;
}

std::string format_standings_page(const hill_board& board)
{
    const std::string& hill = board.settings.name;
    std::string out;
    // The styles are passed in before the standings are looked at, so an empty hill's page carries
    // them too.
    page_open(out, "Hill " + hill, "<style>\n" + matrix_style() + "</style>\n");
    out += "<h1>Hill ";
    page_text(out, hill);
    out += "</h1>\n";
    put_hill_navigation(out, hill);
    put_settings(out, board.settings);
    out += "<h2>Standings</h2>\n";
    // The navigation and settings are already written at this point, so an empty hill still shows
    // its rules and the link for submitting.
    if (board.standings.empty()) {
        out += "<p class=\"note\" id=\"empty\">No warrior on the hill yet.</p>\n";
        page_close(out);
        return out;
    }
    out +=
        "<table id=\"standings\">\n<tr><th>rank</th><th>warrior</th><th>author</th><th>player</th><th>score</th>"
        "<th>wins</th><th>losses</th><th>ties</th><th>age</th></tr>\n";
    for (const hill_standing_row& row : board.standings) {
        out += "<tr>";
        put_number_cell(out, row.rank);
        out += "<td>";
        // The link is made from the warrior's id and not its name, so two warriors with the same
        // name still lead to different pages.
        page_link(out, warrior_url(hill, row.id), row.name);
        out += "</td>";
        put_text_cell(out, row.author);
        put_text_cell(out, row.player);
        out += "<td class=\"n\">" + score_text(row.score) + "</td>";
        out += "<td class=\"n\">" + share_text(row.wins) + "</td>";
        out += "<td class=\"n\">" + share_text(row.losses) + "</td>";
        out += "<td class=\"n\">" + share_text(row.ties) + "</td>";
        put_number_cell(out, row.age);
        out += "</tr>\n";
    }
    out += "</table>\n";
    // A matrix sets warriors against each other, so it is left out when there is only one.
    if (board.standings.size() > 1) {
        out += "<h2>Score matrix</h2>\n";
        out += score_matrix(board);
    }
    page_close(out);
    return out;
}

std::string format_history_page(const hill_settings& settings, const std::vector<hill_challenge_row>& rows)
{
    const std::string& hill = settings.name;
    std::string out;
    page_open(out, "History of " + hill);
    out += "<h1>History of ";
    page_text(out, hill);
    out += "</h1>\n";
    put_hill_navigation(out, hill);
    // This return closes the page itself, since it skips the page_close at the end.
    if (rows.empty()) {
        out += "<p class=\"note\">No challenge yet.</p>\n";
        page_close(out);
        return out;
    }
    out +=
        "<table id=\"history\">\n<tr><th>challenge</th><th>warrior</th><th>player</th><th>status</th>"
        "<th>opponents</th><th>left the hill</th></tr>\n";
    for (const hill_challenge_row& row : rows) {
        out += "<tr><td>";
        page_link(out, challenge_url(row.id), std::to_string(row.id));
        out += "</td>";
        put_text_cell(out, row.name);
        put_text_cell(out, row.player);
        put_text_cell(out, row.status);
        // Only the number of opponents is shown here, while the JSON history lists their names.
        put_number_cell(out, static_cast<std::int64_t>(row.opponents.size()));
        out += "<td>";
        // The separator goes before each name but the first, so A and B give "A, B", and a
        // challenge that pushed nobody off leaves the cell empty.
        for (std::size_t k = 0; k < row.left.size(); ++k) {
            if (k > 0) {
                out += ", ";
            }
            page_text(out, row.left[k]);
        }
        out += "</td></tr>\n";
    }
    out += "</table>\n";
    page_close(out);
    return out;
}

}  // namespace redtrace
