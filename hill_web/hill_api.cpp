// The API's handlers: each borrows a connection, reads or queues, and answers JSON.
#include "hill_web/hill_api.h"

#include <httplib.h>

#include <charconv>

#include "hill/hill_store.h"
#include "hill/hill_views.h"
#include "hill_web/hill_json.h"
#include "hill_web/hill_lookup.h"
#include "hill_web/hill_submission.h"

namespace redtrace {

namespace {

// Answers HTTP requests for hill data with JSON. A handler checks what the request itself says
// first, then borrows a connection, reads through it and builds the whole body before answering. A
// helper that returns false has already written the error answer, so its caller only has to
// return. The lease is local to its handler, so the connection goes back to the pool on whichever
// path the handler leaves. Submitting a challenge borrows nothing here and leaves that work to
// hill_web_submit.
constexpr char JSON_TYPE[] = "application/json";

// Error answers pass through here too, so they also carry no-store. That header matters most for a
// warrior, where one URL gives different bodies depending on the Authorization header.
void answer(httplib::Response& res, int code, const std::string& body)
{
    res.status = code;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, JSON_TYPE);
}

// A failed read of the store: an unknown name is the client's 404, anything else the server's 500.
void answer_failure(httplib::Response& res, const status& st)
{
    hill_api_error(res, st.code == error_code::hill_refused ? 404 : 500, st.message);
}

// The decimal id of a path's match; false (and a 404) when it is not one.
bool read_id(const std::string& text, std::int64_t& id, httplib::Response& res, const char* what)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, id);
    // from_chars stops at the first character that is not a digit, so "12x" reads 12 but leaves
    // read.ptr before the end and is refused. A number too large for 64 bits sets read.ec, and "0"
    // and "-5" fail the test for less than 1.
    if (read.ec != std::errc() || read.ptr != end || id < 1) {
        hill_api_error(res, 404, std::string("unknown ") + what + " " + text);
        return false;
    }
    return true;
}

// An idle connection is handed over directly, so a failure here comes from opening a new one. It
// is the server's 500 whatever its code, which is why answer_failure is not used.
bool borrow(const hill_web_context& context, hill_db_lease& lease, httplib::Response& res)
{
    if (status st = context.pool->borrow(lease); !st.ok()) {
        hill_api_error(res, 500, st.message);
        return false;
    }
    return true;
}

void list_hills(const hill_web_context& context, httplib::Response& res)
{
    hill_db_lease lease;
    std::vector<hill_summary> hills;
    if (!borrow(context, lease, res)) {
        return;
    }
    if (status st = hill_list(*lease, hills); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    // With no hills read this is still a 200, with an empty array.
    answer(res, 200, hill_list_json(hills));
}

void show_hill(const hill_web_context& context, const std::string& hill, httplib::Response& res)
{
    hill_db_lease lease;
    if (!borrow(context, lease, res)) {
        return;
    }
    std::int64_t id = 0;
    hill_settings settings;
    std::vector<hill_standing_row> rows;
    // Finding the hill comes first: it fills the settings, and when it fails the standings are not
    // read, so st keeps the first failure.
    status st = hill_find(*lease, hill, id, settings);
    if (st.ok()) {
        st = hill_standings(*lease, hill, rows);
    }
    if (!st.ok()) {
        answer_failure(res, st);
        return;
    }
    answer(res, 200, hill_standings_json(hill, rows, &settings));
}

void show_history(const hill_web_context& context, const std::string& hill, httplib::Response& res)
{
    hill_db_lease lease;
    std::vector<hill_challenge_row> rows;
    if (!borrow(context, lease, res)) {
        return;
    }
    if (status st = hill_history(*lease, hill, rows); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    // The route's pattern needs at least one character for the hill, so the name is not empty and
    // the answer has its "hill" member.
    answer(res, 200, hill_history_json(rows, hill));
}

// The path's id and the header are checked before borrowing, so a malformed request takes no
// connection from the pool.
void show_warrior(const hill_web_context& context, const httplib::Request& req, httplib::Response& res)
{
    std::int64_t id = 0;
    if (!read_id(req.matches[2], id, res, "warrior")) {
        return;
    }
    const std::string hill = req.matches[1];
    bool malformed = false;
    const std::string token = hill_bearer_token(req.get_header_value("Authorization"), malformed);
    if (malformed) {
        hill_api_error(res, 401, "the Authorization header is not 'Bearer TOKEN'");
        return;
    }
    hill_db_lease lease;
    if (!borrow(context, lease, res)) {
        return;
    }
    std::string player;
    // Without a token the request goes on as anonymous and player stays empty. A token that is
    // given has to belong to a player: a refused one ends the request instead of falling back to
    // anonymous.
    if (!token.empty()) {
        if (status st = hill_player_by_token(*lease, token, player); !st.ok()) {
            // answer_failure would turn hill_refused into 404, but here the refusal is about the
            // token and not the path, so it becomes 401.
            hill_api_error(res, st.code == error_code::hill_refused ? 401 : 500, st.message);
            return;
        }
    }
    hill_settings settings;
    hill_warrior_view view;
    // The settings are read along with the warrior because settings.open helps decide whether the
    // source is shown.
    if (status st = find_hill_warrior(*lease, hill, id, settings, view); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    // The source is the author's own unless the hill is open.
    answer(res, 200, hill_warrior_json(hill, view, settings.open || (!player.empty() && player == view.player)));
}

void submit(const hill_web_context& context, const httplib::Request& req, httplib::Response& res)
{
    bool malformed = false;
    const std::string token = hill_bearer_token(req.get_header_value("Authorization"), malformed);
    if (malformed) {
        res.set_header("WWW-Authenticate", "Bearer");
        hill_api_error(res, 401, "the Authorization header is not 'Bearer TOKEN'");
        return;
    }
    // The library takes a multipart body apart into its parts and leaves no body.
    if (req.is_multipart_form_data()) {
        hill_api_error(res, 400, "a challenge's body is the Redcode source itself (text/plain), not a multipart form");
        return;
    }
    // The submission carries its own HTTP status, and the code below only adds the headers that go
    // with it.
    const hill_web_submission s = hill_web_submit(context, req.matches[1], token, req.body);
    if (s.status == 401) {
        res.set_header("WWW-Authenticate", "Bearer");
    }
    if (s.status == 429) {
        // HTTP reads a bare number in Retry-After as seconds, so retry_after has to be in seconds.
        res.set_header("Retry-After", std::to_string(s.retry_after));
    }
    // 202 is the one status treated as success. The headers set above stay on the response when
    // the error body is written.
    if (s.status != 202) {
        hill_api_error(res, s.status, s.message);
        return;
    }
    const std::string id = std::to_string(s.challenge_id);
    res.set_header("Location", "/api/challenges/" + id);
    // Only integers and a fixed word go into this body, so it needs no escaping. Challenge 17 in
    // place 3 gives {"id":17,"status":"queued","place":3}, with /api/challenges/17 as its
    // Location.
    answer(res, 202, "{\"id\":" + id + ",\"status\":\"queued\",\"place\":" + std::to_string(s.place) + "}\n");
}

void show_challenge(const hill_web_context& context, const httplib::Request& req, httplib::Response& res)
{
    std::int64_t id = 0;
    if (!read_id(req.matches[1], id, res, "challenge")) {
        return;
    }
    hill_db_lease lease;
    if (!borrow(context, lease, res)) {
        return;
    }
    hill_challenge_view view;
    hill_settings settings;
    // The JSON takes nothing from settings, but find_challenge reads them as well, so a failure to
    // read them fails this answer too.
    if (status st = find_challenge(*lease, id, view, settings); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    answer(res, 200, hill_challenge_json(view));
}

}  // namespace

// One status goes into both the HTTP status line and the body, so the two cannot disagree.
void hill_api_error(httplib::Response& res, int status, const std::string& message)
{
    answer(res, status, hill_error_json(status, message));
}

void hill_add_api_routes(httplib::Server& server, const hill_web_context& context)
{
    // The handlers run long after this function returns, so they capture this pointer by value and
    // reach the caller's context through it, without copying it.
    const hill_web_context* c = &context;
    server.Get("/api/hills", [c](const httplib::Request&, httplib::Response& res) { list_hills(*c, res); });
    // [^/]+ takes exactly one path segment and the library matches the whole path, so
    // /api/hills/x/history does not land here and the order of these routes does not matter.
    server.Get(R"(/api/hills/([^/]+))",
               [c](const httplib::Request& req, httplib::Response& res) { show_hill(*c, req.matches[1], res); });
    server.Get(R"(/api/hills/([^/]+)/history)",
               [c](const httplib::Request& req, httplib::Response& res) { show_history(*c, req.matches[1], res); });
    // Group 1 is the hill and group 2 the warrior's id. show_warrior reads them by these numbers,
    // so a new group in the pattern would shift them.
    server.Get(R"(/api/hills/([^/]+)/warriors/([^/]+))",
               [c](const httplib::Request& req, httplib::Response& res) { show_warrior(*c, req, res); });
    server.Post(R"(/api/hills/([^/]+)/challenges)",
                [c](const httplib::Request& req, httplib::Response& res) { submit(*c, req, res); });
    server.Get(R"(/api/challenges/([^/]+))",
               [c](const httplib::Request& req, httplib::Response& res) { show_challenge(*c, req, res); });
}

}  // namespace redtrace
