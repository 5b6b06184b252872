// Where each warrior of a run spends its cycles: its annotated listing.
#include "stats/listings.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/html_text.h"
#include "common/terminal_text.h"
#include "common/utf8_text.h"

namespace redtrace {

// Shows how often each warrior executed each of its loaded instructions, as aligned text or as
// HTML tables. Both writers go through the record's warriors by index, ask annotated whether there
// is anything to tabulate, take the total from executed_by and turn counts into percentages with
// share_text. The text writer collects a warrior's rows before printing, because column widths
// depend on the longest entry, while the HTML writer sends each row straight out. Two closing rows
// hold the counts that belong to no listed instruction.
const std::string_view LISTINGS_STYLE =
    "table.listing{border-collapse:collapse;margin-bottom:18px}\n"
    "table.listing th,table.listing td{padding:1px 8px;border-bottom:1px solid #eee;text-align:left}\n"
    "table.listing td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
    "table.listing td.code{font-family:ui-monospace,monospace;white-space:pre}\n"
    "table.listing .share{display:inline-block;height:10px;background:#3b6ea5;vertical-align:middle}\n"
    "table.listing tr.start td.code{font-weight:700}\n";

namespace {

// The reader has checked that the profiles add up to the record's executed count, so the sum
// cannot wrap; were it to, no share is shown rather than a wrapped one.
std::uint64_t executed_by(const run_warrior& w)
{
    std::uint64_t executed = 0;
    return profile_executed(w.profile, executed) ? executed : 0;
}

// A total of 0, which executed_by also returns when the sum fails, gives 0.0% instead of a
// division by zero. The count becomes a double before it is multiplied, so 100 times a large count
// cannot wrap; 1 of 3 gives 33.3%.
std::string share_text(std::uint64_t count, std::uint64_t all)
{
    text_out text;
    text_put_fixed(text, all == 0 ? 0.0 : 100.0 * static_cast<double>(count) / static_cast<double>(all),
                   LISTING_SHARE_DECIMALS);
    text_put(text, '%');
    return text.buffer;
}

// The equal sizes matter as much as the two flags: both writers index profile.own by position in
// the listing, and a shorter profile would be read past its end.
bool annotated(const run_warrior& w)
{
    return w.has_listing && w.has_profile && w.profile.own.size() == w.listing.size();
}

// Pads by characters rather than bytes, so that multi-byte text still lines up. Text as wide as
// the column or wider gets no blanks; the comparison guards the unsigned width - shown, which
// would otherwise wrap to a huge count.
void put_padded(text_out& out, const std::string& text, std::size_t width, bool right)
{
    const std::size_t shown = character_count(text);
    if (right) {
        text_put(out, std::string(shown < width ? width - shown : 0, ' '));
    }
    text_put(out, text);
    if (!right) {
        text_put(out, std::string(shown < width ? width - shown : 0, ' '));
    }
}

}  // namespace

void write_listings_text(text_out& out, const run_record& record)
{
    for (std::size_t k = 0; k < record.warriors.size(); ++k) {
        const run_warrior& w = record.warriors[k];
        text_put(out, "\nlisting of ");
        text_put(out, printable(w.name));
        text_put(out, " (warrior ");
        text_put_decimal(out, k);
        text_put(out, ")");
        // The heading is already written at this point, so a warrior without usable counts still
        // appears under its name and number.
        if (!annotated(w)) {
            text_put(out, ": not in the record\n");
            continue;
        }
        const std::uint64_t all = executed_by(w);
        text_put(out, ": ");
        text_put_decimal(out, w.listing.size());
        text_put(out, w.listing.size() == 1 ? " instruction, " : " instructions, ");
        text_put_decimal(out, all);
        text_put(out, " executed\n");
        // Columns: offset, executed, share, instruction, source.
        std::vector<std::vector<std::string>> rows;
        rows.push_back({"offset", "executed", "share", "instruction", "source"});
        for (std::size_t i = 0; i < w.listing.size(); ++i) {
            const run_instruction& line = w.listing[i];
            std::string source;
            if (line.has_source) {
                source = std::to_string(line.line) + ": " + printable(line.source);
            }
            // The start mark is part of the offset cell and so counts towards that column's width;
            // with start 2 the third instruction's offset reads >2.
            rows.push_back({(i == w.start ? ">" : "") + std::to_string(i), std::to_string(w.profile.own[i]),
                            share_text(w.profile.own[i], all), printable(line.text), source});
        }
        rows.push_back(
            {"overwritten", std::to_string(w.profile.overwritten), share_text(w.profile.overwritten, all), "", ""});
        rows.push_back(
            {"elsewhere", std::to_string(w.profile.elsewhere), share_text(w.profile.elsewhere, all), "", ""});
        // Widths are measured over the headings, the instructions and the two closing rows before
        // any of them is printed.
        std::size_t widths[5] = {};
        for (const auto& row : rows) {
            for (std::size_t c = 0; c < 5; ++c) {
                widths[c] = std::max(widths[c], character_count(row[c]));
            }
        }
        for (const auto& row : rows) {
            std::string line;
            text_out cells;
            for (std::size_t c = 0; c < 5; ++c) {
                text_put(cells, "  ");
                // A row without source ends at its instruction, which is then left unpadded
                // because nothing follows it.
                const bool last = c == 4 || (c == 3 && row[4].empty());
                if (last) {
                    text_put(cells, row[c]);
                    break;
                }
                put_padded(cells, row[c], widths[c], c == 1 || c == 2);
            }
            // No blanks at the end of a line.
            std::string& text = cells.buffer;
            // The closing rows have an empty instruction, so the gap written before it is cut
            // here. If a line held nothing but blanks, find_last_not_of would give npos, and npos
            // + 1 is 0, which erases the whole line.
            text.erase(text.find_last_not_of(' ') + 1);
            text_put(out, text);
            text_put(out, '\n');
        }
    }
}

void write_listings_html(text_out& out, const run_record& record)
{
    text_put(out,
             "<h2>Where the warriors spend their cycles</h2>\n<p>Each warrior's instructions as loaded "
             "(the start in bold), the instructions it executed at each of them in all its rounds "
             "while they held them, those it executed in its own cells once they held other "
             "instructions (overwritten), and their share of all it executed.</p>\n");
    for (std::size_t k = 0; k < record.warriors.size(); ++k) {
        const run_warrior& w = record.warriors[k];
        text_put(out, "<h3>");
        html_put_text(out.buffer, w.name);
        text_put(out, "</h3>\n");
        if (!annotated(w)) {
            text_put(out, "<p>Not in the record.</p>\n");
            continue;
        }
        const std::uint64_t all = executed_by(w);
        text_put(out, "<table class=\"listing\" id=\"listing-");
        // The id is built from the index, which is unique in the page even if two warriors share a
        // name.
        text_put_decimal(out, k);
        text_put(out,
                 "\">\n<tr><th>offset</th><th>executed</th><th>share</th><th></th><th>instruction</th>"
                 "<th>line</th><th>source</th></tr>\n");
        // Writes one row of seven cells to match the headings, with shares taken against the
        // enclosing warrior's total. A null line leaves the instruction and source cells empty but
        // present, which keeps the columns aligned. klass and offset are not escaped, so callers
        // must pass plain words or digits.
        auto put_row = [&](std::string_view klass, std::string_view offset, std::uint64_t count,
                           const run_instruction* line) {
            text_put(out, "<tr");
            if (!klass.empty()) {
                text_put(out, " class=\"");
                text_put(out, klass);
                text_put(out, "\"");
            }
            text_put(out, "><td class=\"n\">");
            text_put(out, offset);
            text_put(out, "</td><td class=\"n\">");
            text_put_decimal(out, count);
            text_put(out, "</td><td class=\"n\">");
            text_put(out, share_text(count, all));
            text_put(out, "</td><td><span class=\"share\" style=\"width:");
            // The bar is 120 pixels long for the warrior's whole total, so 25 of 100 executed
            // gives 30.0.
            text_put_fixed(out, all == 0 ? 0.0 : 120.0 * static_cast<double>(count) / static_cast<double>(all), 1);
            text_put(out, "px\"></span></td><td class=\"code\">");
            if (line != nullptr) {
                html_put_text(out.buffer, line->text);
            }
            text_put(out, "</td><td class=\"n\">");
            if (line != nullptr && line->has_source) {
                text_put_decimal(out, line->line);
            }
            text_put(out, "</td><td class=\"code\">");
            if (line != nullptr && line->has_source) {
                html_put_text(out.buffer, line->source);
            }
            text_put(out, "</td></tr>\n");
        };
        for (std::size_t i = 0; i < w.listing.size(); ++i) {
            // The offset is passed as a view of a temporary string, which lives until the call
            // returns; put_row must not keep it.
            put_row(i == w.start ? "start" : "", std::to_string(i), w.profile.own[i], &w.listing[i]);
        }
        put_row("overwritten", "overwritten", w.profile.overwritten, nullptr);
        put_row("elsewhere", "elsewhere", w.profile.elsewhere, nullptr);
        text_put(out, "</table>\n");
    }
}

}  // namespace redtrace
