// Standings and history as aligned text and as JSON through the common writer.
#include "programs/redtrace_hill/hill_text.h"

#include <charconv>
#include <cstdio>

#include "common/json_writer.h"

namespace redtrace {

namespace {

void put_names(std::string& out, const std::vector<std::string>& names)
{
    out += '[';
    for (std::size_t k = 0; k < names.size(); ++k) {
        out += k == 0 ? "" : ",";
        json_put_string(out, names[k]);
    }
    out += ']';
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

}  // namespace

std::string format_score(double score)
{
    char digits[64];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, score);
    return std::string(digits, written.ptr);
}

std::string format_standings_text(const std::string& hill, const std::vector<hill_standing_row>& rows)
{
    std::string out =
        "hill " + hill + ": " + std::to_string(rows.size()) + (rows.size() == 1 ? " warrior\n" : " warriors\n");
    out += "rank      id    score   age  warrior\n";
    for (const hill_standing_row& r : rows) {
        char line[96];
        std::snprintf(line, sizeof line, "%4lld %7lld %8.2f %5lld  ", static_cast<long long>(r.rank),
                      static_cast<long long>(r.id), r.score, static_cast<long long>(r.age));
        out += line + r.name + (r.author.empty() ? "" : " by " + r.author) + " (" + r.player + ")\n";
    }
    return out;
}

std::string format_standings_json(const std::string& hill, const std::vector<hill_standing_row>& rows)
{
    std::string out = "{\"hill\":";
    json_put_string(out, hill);
    out += ",\"warriors\":[";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const hill_standing_row& r = rows[k];
        out += k == 0 ? "{\"rank\":" : ",{\"rank\":";
        json_put_integer(out, r.rank);
        out += ",\"id\":";
        json_put_integer(out, r.id);
        out += ",\"name\":";
        json_put_string(out, r.name);
        out += ",\"author\":";
        json_put_string(out, r.author);
        out += ",\"player\":";
        json_put_string(out, r.player);
        out += ",\"score\":" + format_score(r.score) + ",\"age\":";
        json_put_integer(out, r.age);
        out += '}';
    }
    out += "]}\n";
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
                end = end == std::string::npos ? r.messages.size() : end;
                out += "  " + r.messages.substr(start, end - start) + "\n";
                start = end + 1;
            }
        }
    }
    return out;
}

std::string format_history_json(const std::vector<hill_challenge_row>& rows)
{
    std::string out = "{\"challenges\":[";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const hill_challenge_row& r = rows[k];
        out += k == 0 ? "{\"id\":" : ",{\"id\":";
        json_put_integer(out, r.id);
        out += ",\"name\":";
        json_put_string(out, r.name);
        out += ",\"player\":";
        json_put_string(out, r.player);
        out += ",\"status\":";
        json_put_string(out, r.status);
        out += ",\"seed\":";
        json_put_integer(out, r.seed);
        out += ",\"opponents\":";
        put_names(out, r.opponents);
        out += ",\"left\":";
        put_names(out, r.left);
        out += ",\"messages\":";
        json_put_string(out, r.messages);
        out += '}';
    }
    out += "]}\n";
    return out;
}

}  // namespace redtrace
