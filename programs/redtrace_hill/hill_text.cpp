// Standings and history as aligned text.
#include "programs/redtrace_hill/hill_text.h"

#include <cstdio>

namespace redtrace {

namespace {

// Builds a hill's standings table and challenge history as strings for the caller to print. Both
// formatters append the rows in the order given, without sorting, and the history uses joined to
// turn a list of names into one comma-separated piece. Nothing is kept between calls.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

}  // namespace

std::string format_standings_text(const std::string& hill, const std::vector<hill_standing_row>& rows)
{
    std::string out =
        "hill " + hill + ": " + std::to_string(rows.size()) + (rows.size() == 1 ? " warrior\n" : " warriors\n");
    out += "rank      id    score   age  warrior\n";
    for (const hill_standing_row& r : rows) {
        char line[96];
        // The widths 4, 7, 8 and 5 with their gaps take 29 characters, which puts the warrior
        // under its heading. Only numbers go through the fixed buffer; names are appended to the
        // string, so their length is not limited by it.
        std::snprintf(line, sizeof line, "%4lld %7lld %8.2f %5lld  ", static_cast<long long>(r.rank),
                      static_cast<long long>(r.id), r.score, static_cast<long long>(r.age));
        out += line + r.name + (r.author.empty() ? "" : " by " + r.author) + " (" + r.player + ")\n";
    }
    return out;
}

std::string format_history_text(const std::vector<hill_challenge_row>& rows)
{
    std::string out;
    for (const hill_challenge_row& r : rows) {
        out += "challenge " + std::to_string(r.id) + " " + r.status + ": " + r.name + " (" + r.player + "), seed " +
               std::to_string(r.seed);
        if (r.status == "done") {
            out += ", against " + std::to_string(r.opponents.size());
            out += r.left.empty() ? ", none left" : ", left: " + joined(r.left);
        }
        out += "\n";
        if (r.status == "failed") {
            std::size_t start = 0;
            while (start < r.messages.size()) {
                std::size_t end = r.messages.find('\n', start);
                // A last line without a newline runs to the end of the text, while "a\nb\n" gives
                // two lines and no empty third.
                end = end == std::string::npos ? r.messages.size() : end;
                out += "  " + r.messages.substr(start, end - start) + "\n";
                start = end + 1;
            }
        }
    }
    return out;
}

}  // namespace redtrace
