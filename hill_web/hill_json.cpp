// The JSON of hills, standings, history, warriors and challenges, through the common writer.
#include "hill_web/hill_json.h"

#include <charconv>

#include "common/json_writer.h"

namespace redtrace {

namespace {

// Builds each JSON document by appending to one string, from the opening brace to a final newline.
// Values go through the common writer or hill_json_number, while member names and punctuation are
// written as they stand. The put_ helpers append pieces of an object and the public functions put
// those pieces together, so commas and braces have to match between them. Nothing checks the
// finished text, so a member added in the wrong place gives broken JSON without an error.
void put_names(std::string& out, const std::vector<std::string>& names)
{
    out += '[';
    for (std::size_t k = 0; k < names.size(); ++k) {
        out += k == 0 ? "" : ",";
        json_put_string(out, names[k]);
    }
    out += ']';
}

// The comma comes first, so the object must already hold a member; that is why first members are
// written by hand. A double passed here would silently convert to an integer, 12.5 becoming 12, so
// scores go through hill_json_number instead.
void put_member(std::string& out, const char* name, std::int64_t value)
{
    out += ",\"";
    out += name;
    out += "\":";
    json_put_integer(out, value);
}

// Only the value goes through the string writer. The name is copied raw, so it must be a literal
// that needs no escaping.
void put_member(std::string& out, const char* name, const std::string& value)
{
    out += ",\"";
    out += name;
    out += "\":";
    json_put_string(out, value);
}

void put_settings(std::string& out, const hill_settings& s)
{
    const battle_parameters& p = s.parameters;
    out += "{\"core_size\":";
    json_put_integer(out, p.core_size);
    put_member(out, "cycles", p.cycles);
    put_member(out, "max_processes", p.max_processes);
    put_member(out, "max_length", p.max_length);
    put_member(out, "min_distance", p.min_distance);
    put_member(out, "pspace_size", static_cast<std::int64_t>(p.pspace_size));
    put_member(out, "rounds", p.rounds);
    put_member(out, "size", s.size);
    // A bool given to put_member would convert to an integer and be written as a number, so it is
    // written by hand.
    out += ",\"open\":";
    json_put_bool(out, s.open);
    put_member(out, "challenges_per_hour", s.challenges_per_hour);
    out += '}';
}

// Starts with a comma like put_member, so it too must follow another member. Without results it
// still writes "results":[], so a reader finds the array in either case.
void put_results(std::string& out, const std::vector<hill_result_row>& results)
{
    out += ",\"results\":[";
    for (std::size_t k = 0; k < results.size(); ++k) {
        const hill_result_row& r = results[k];
        out += k == 0 ? "{\"id\":" : ",{\"id\":";
        json_put_integer(out, r.id);
        put_member(out, "name", r.name);
        put_member(out, "author", r.author);
        put_member(out, "wins", r.wins);
        put_member(out, "losses", r.losses);
        put_member(out, "ties", r.ties);
        out += '}';
    }
    out += ']';
}

// Leaves the object open on purpose: hill_challenge_json goes on adding members to it, while
// hill_history_json closes it at once. A new caller has to write the closing brace itself.
void put_challenge_row(std::string& out, const hill_challenge_row& r)
{
    out += "{\"id\":";
    json_put_integer(out, r.id);
    put_member(out, "name", r.name);
    put_member(out, "player", r.player);
    put_member(out, "status", r.status);
    put_member(out, "seed", r.seed);
    out += ",\"opponents\":";
    put_names(out, r.opponents);
    out += ",\"left\":";
    put_names(out, r.left);
    put_member(out, "messages", r.messages);
}

}  // namespace

std::string hill_json_number(double value)
{
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 64 is ample and the result's error code need not be checked.
    char digits[64];
    // to_chars ignores the locale, so the decimal mark is always a point, as JSON requires. 0.1 is
    // written as 0.1 and 150.0 as 150.
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, written.ptr);
}

std::string hill_standings_json(const std::string& hill, const std::vector<hill_standing_row>& rows,
                                const hill_settings* settings)
{
    std::string out = "{\"hill\":";
    json_put_string(out, hill);
    // A null pointer leaves the whole "settings" member out, rather than writing it as null or
    // empty.
    if (settings != nullptr) {
        out += ",\"settings\":";
        put_settings(out, *settings);
    }
    out += ",\"warriors\":[";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const hill_standing_row& r = rows[k];
        out += k == 0 ? "{\"rank\":" : ",{\"rank\":";
        json_put_integer(out, r.rank);
        put_member(out, "id", r.id);
        put_member(out, "name", r.name);
        put_member(out, "author", r.author);
        put_member(out, "player", r.player);
        // The number's text is appended without quotes, so it reads as a JSON number.
        out += ",\"score\":" + hill_json_number(r.score);
        put_member(out, "age", r.age);
        out += ",\"wins\":" + hill_json_number(r.wins) + ",\"losses\":" + hill_json_number(r.losses) +
               ",\"ties\":" + hill_json_number(r.ties) + "}";
    }
    out += "]}\n";
    return out;
}

std::string hill_history_json(const std::vector<hill_challenge_row>& rows, const std::string& hill)
{
    std::string out = "{";
    // The comma is written together with "hill", so without a name the object starts directly with
    // "challenges".
    if (!hill.empty()) {
        out += "\"hill\":";
        json_put_string(out, hill);
        out += ',';
    }
    out += "\"challenges\":[";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        out += k == 0 ? "" : ",";
        put_challenge_row(out, rows[k]);
        // Closes the object that put_challenge_row left open.
        out += '}';
    }
    out += "]}\n";
    return out;
}

std::string hill_list_json(const std::vector<hill_summary>& hills)
{
    std::string out = "{\"hills\":[";
    for (std::size_t k = 0; k < hills.size(); ++k) {
        out += k == 0 ? "{\"name\":" : ",{\"name\":";
        // The name stands beside the settings because put_settings does not write it.
        json_put_string(out, hills[k].settings.name);
        out += ",\"settings\":";
        put_settings(out, hills[k].settings);
        put_member(out, "warriors", hills[k].warriors);
        put_member(out, "queued", hills[k].queued);
        out += '}';
    }
    out += "]}\n";
    return out;
}

std::string hill_warrior_json(const std::string& hill, const hill_warrior_view& v, bool with_source)
{
    std::string out = "{\"hill\":";
    json_put_string(out, hill);
    put_member(out, "id", v.id);
    put_member(out, "name", v.name);
    put_member(out, "author", v.author);
    put_member(out, "player", v.player);
    out += ",\"on_hill\":";
    json_put_bool(out, v.on_hill);
    put_member(out, "rank", v.rank);
    out += ",\"score\":" + hill_json_number(v.score);
    put_member(out, "age", v.age);
    put_member(out, "entered", v.entered);
    put_member(out, "challenge", v.challenge_id);
    put_member(out, "left_with", v.left_with);
    put_results(out, v.results);
    // The decision is the caller's. When it is false the three members are absent, not empty, so a
    // reader can tell a withheld source from an empty one.
    if (with_source) {
        put_member(out, "source", v.source);
        put_member(out, "load_file", v.load_file);
        if (v.has_profile) {
            // Counts of 5, 0 and 2 with 1 elsewhere give "profile":{"own":[5,0,2],"elsewhere":1}.
            out += ",\"profile\":{\"own\":[";
            for (std::size_t k = 0; k < v.profile.own.size(); ++k) {
                out += k == 0 ? "" : ",";
                json_put_integer(out, v.profile.own[k]);
            }
            out += "],\"elsewhere\":";
            json_put_integer(out, v.profile.elsewhere);
            out += '}';
        }
    }
    out += "}\n";
    return out;
}

// All members are written whatever the challenge's state, so a queued challenge has the same shape
// as a finished one, with the view's values as they stand.
std::string hill_challenge_json(const hill_challenge_view& v)
{
    std::string out;
    put_challenge_row(out, v.row);
    put_member(out, "hill", v.hill);
    put_member(out, "submitted", v.submitted);
    put_member(out, "finished", v.finished);
    put_member(out, "place", v.place);
    put_member(out, "warrior", v.warrior_id);
    out += ",\"stays\":";
    json_put_bool(out, v.stays);
    put_results(out, v.results);
    out += "}\n";
    return out;
}

std::string hill_error_json(int status, const std::string& message)
{
    std::string out = "{\"status\":";
    json_put_integer(out, static_cast<std::int64_t>(status));
    // The message may quote text from the request, such as a bad id, so it goes through the string
    // writer.
    put_member(out, "message", message);
    out += "}\n";
    return out;
}

}  // namespace redtrace
