// The HTML pages of a hill server: each route borrows a connection, reads the store and answers a page.
#include "hill_web/hill_pages.h"

#include <httplib.h>

#include <charconv>
#include <memory>

#include "hill/hill_details.h"
#include "hill/hill_store.h"
#include "hill/hill_views.h"
#include "hill_web/hill_lookup.h"
#include "hill_web/hill_page_cache.h"
#include "hill_web/hill_page_hill.h"
#include "hill_web/hill_page_layout.h"
#include "hill_web/hill_page_warrior.h"
#include "hill_web/hill_replays.h"
#include "hill_web/hill_submission.h"

namespace redtrace {

namespace {

constexpr char HTML_TYPE[] = "text/html; charset=utf-8";

struct page_routes {
    page_routes(const hill_web_context& c, std::string folder) : context(&c), cache(std::move(folder)) {}
    const hill_web_context* context;
    hill_page_cache cache;
};

void answer(httplib::Response& res, int code, const std::string& page)
{
    res.status = code;
    res.set_header("Cache-Control", "no-store");
    // The pages carry their own style and nothing else: no script, no resource from elsewhere.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'self'; "
                   "frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(page, HTML_TYPE);
}

void answer_error(httplib::Response& res, int code, const std::string& message)
{
    answer(res, code, format_error_page(code, message));
}

// A failed read: an unknown hill, warrior or challenge is the client's 404, anything else the server's 500.
void answer_failure(httplib::Response& res, const status& st)
{
    answer_error(res, st.code == error_code::hill_refused ? 404 : 500, st.message);
}

bool read_number(const std::string& text, std::int64_t& value)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, value);
    return read.ec == std::errc() && read.ptr == end && value >= 0;
}

bool borrow(const hill_web_context& context, hill_db_lease& lease, httplib::Response& res)
{
    if (status st = context.pool->borrow(lease); !st.ok()) {
        answer_error(res, 500, st.message);
        return false;
    }
    return true;
}

// The challenge played again (lost rounds and listing), kept after the first time; false when it
// cannot be made (a warrior no longer assembles). Keeping is best effort: a folder that cannot be
// written costs the playing again on the next request, not the page.
bool challenge_replay(page_routes& routes, hill_db& db, std::int64_t id, hill_challenge_replay& replay)
{
    const std::string lost_name = "challenge-" + std::to_string(id) + ".lost";
    const std::string listing_name = "challenge-" + std::to_string(id) + ".listing.html";
    std::lock_guard<std::mutex> lock(routes.cache.making());
    std::string lost;
    if (routes.cache.find(lost_name, lost) && parse_lost_rounds(lost, replay.lost) &&
        routes.cache.find(listing_name, replay.listing_html)) {
        return true;
    }
    hill_challenge_play play;
    if (!hill_challenge_warriors(db, id, play).ok() || !hill_replay_challenge(play, replay).ok()) {
        return false;
    }
    // The listing first: the lost rounds' file is what says both are there.
    if (routes.cache.keep(listing_name, replay.listing_html).ok()) {
        static_cast<void>(routes.cache.keep(lost_name, format_lost_rounds(replay.lost)));
    }
    return true;
}

void show_hills(page_routes& routes, httplib::Response& res)
{
    hill_db_lease lease;
    std::vector<hill_summary> hills;
    if (!borrow(*routes.context, lease, res)) {
        return;
    }
    if (status st = hill_list(*lease, hills); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    answer(res, 200, format_hills_page(hills));
}

void show_standings(page_routes& routes, const std::string& hill, httplib::Response& res)
{
    hill_db_lease lease;
    hill_board board;
    if (!borrow(*routes.context, lease, res)) {
        return;
    }
    if (status st = hill_read_board(*lease, hill, board); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    answer(res, 200, format_standings_page(board));
}

void show_history(page_routes& routes, const std::string& hill, httplib::Response& res)
{
    hill_db_lease lease;
    if (!borrow(*routes.context, lease, res)) {
        return;
    }
    std::int64_t id = 0;
    hill_settings settings;
    std::vector<hill_challenge_row> rows;
    status st = hill_find(*lease, hill, id, settings);
    if (st.ok()) {
        st = hill_history(*lease, hill, rows);
    }
    if (!st.ok()) {
        answer_failure(res, st);
        return;
    }
    answer(res, 200, format_history_page(settings, rows));
}

void show_warrior(page_routes& routes, const std::string& hill, const std::string& id_text, httplib::Response& res)
{
    std::int64_t id = 0;
    if (!read_number(id_text, id)) {
        answer_error(res, 404, "unknown warrior " + id_text);
        return;
    }
    hill_db_lease lease;
    if (!borrow(*routes.context, lease, res)) {
        return;
    }
    hill_settings settings;
    hill_warrior_view view;
    if (status st = find_hill_warrior(*lease, hill, id, settings, view); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    // The profile the warrior keeps from its entry challenge; a database from before profiles
    // were kept has the challenge played again instead.
    hill_challenge_replay replay;
    if (settings.open && view.has_profile) {
        if (!hill_listing_html(settings.parameters, view.source, view.name, &view.profile, replay.listing_html).ok()) {
            replay.listing_html.clear();
        }
    } else if (settings.open && !challenge_replay(routes, *lease, view.challenge_id, replay)) {
        replay.listing_html.clear();
    }
    answer(res, 200, format_warrior_page(settings, view, replay.listing_html));
}

void show_challenge(page_routes& routes, const std::string& id_text, httplib::Response& res)
{
    std::int64_t id = 0;
    if (!read_number(id_text, id)) {
        answer_error(res, 404, "unknown challenge " + id_text);
        return;
    }
    hill_db_lease lease;
    if (!borrow(*routes.context, lease, res)) {
        return;
    }
    hill_challenge_view view;
    hill_settings settings;
    std::vector<std::int64_t> leavers;
    status st = find_challenge(*lease, id, view, settings);
    if (st.ok()) {
        st = hill_challenge_leavers(*lease, id, leavers);
    }
    if (!st.ok()) {
        answer_failure(res, st);
        return;
    }
    hill_challenge_replay replay;
    const bool replayed = settings.open && view.row.status == "done" && !view.results.empty() &&
                          challenge_replay(routes, *lease, id, replay);
    answer(res, 200, format_challenge_page(view, settings, leavers, replayed ? &replay : nullptr));
}

// A lost round's viewer page, made the first time it is asked for and kept.
void show_round(page_routes& routes, const httplib::Request& req, httplib::Response& res)
{
    std::int64_t id = 0;
    std::int64_t opponent = 0;
    std::int64_t round = 0;
    if (!read_number(req.matches[1], id) || !read_number(req.matches[2], opponent) ||
        !read_number(req.matches[3], round)) {
        answer_error(res, 404, "no such round");
        return;
    }
    hill_db_lease lease;
    if (!borrow(*routes.context, lease, res)) {
        return;
    }
    hill_challenge_view view;
    hill_settings settings;
    status st = find_challenge(*lease, id, view, settings);
    // An unknown challenge has no lost round either: the answer below says so.
    const bool found = st.ok();
    if (!found && st.code != error_code::hill_refused) {
        answer_failure(res, st);
        return;
    }
    // Only the rounds the challenge page links to: those the challenger lost on an open hill.
    hill_challenge_replay replay;
    bool lost = false;
    if (found && hill_rounds_replayable(settings) && view.row.status == "done" &&
        challenge_replay(routes, *lease, id, replay)) {
        for (const hill_lost_round& l : replay.lost) {
            lost = lost || (l.opponent_id == opponent && l.round == round);
        }
    }
    if (!lost) {
        answer_error(res, 404,
                     "no lost round " + std::to_string(round) + " against warrior " + std::to_string(opponent) +
                         " in challenge " + std::to_string(id) + " on an open hill");
        return;
    }
    const std::string name =
        "challenge-" + std::to_string(id) + "-" + std::to_string(opponent) + "-" + std::to_string(round) + ".html";
    std::lock_guard<std::mutex> lock(routes.cache.making());
    std::string page;
    if (!routes.cache.find(name, page)) {
        hill_challenge_play play;
        st = hill_challenge_warriors(*lease, id, play);
        if (st.ok()) {
            st = hill_round_page(play, opponent, static_cast<std::uint32_t>(round), page);
        }
        if (!st.ok()) {
            answer_error(res, st.code == error_code::hill_refused ? 404 : 500, st.message);
            return;
        }
        static_cast<void>(routes.cache.keep(name, page));  // best effort, as above
    }
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    // The viewer's own scripts are inline in the page; nothing else may load.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; "
                   "frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(page, HTML_TYPE);
}

void show_submit(page_routes& routes, const std::string& hill, httplib::Response& res)
{
    hill_db_lease lease;
    if (!borrow(*routes.context, lease, res)) {
        return;
    }
    std::int64_t id = 0;
    hill_settings settings;
    if (status st = hill_find(*lease, hill, id, settings); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    answer(res, 200, format_submit_page(settings, "", ""));
}

// A form field's text with the CR LF line breaks browsers send turned back into LF.
std::string field_text(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) {
            out += text[k];
        }
    }
    return out;
}

// The form's post (multipart, so that a source may fill the whole 64 KiB of a body; the HTTP
// library bounds a URL-encoded one to 8 KiB): queued, it goes on to the challenge's page (303);
// refused, the form again with the reason and the source, under the refusal's status.
void submit(page_routes& routes, const httplib::Request& req, httplib::Response& res)
{
    const std::string hill = req.matches[1];
    std::string token;
    std::string source;
    if (req.is_multipart_form_data()) {
        token = req.get_file_value("token").content;
        source = req.get_file_value("source").content;
    } else if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        token = req.get_param_value("token");
        source = req.get_param_value("source");
    } else {
        answer_error(res, 400, "the form is sent as multipart/form-data or application/x-www-form-urlencoded");
        return;
    }
    source = field_text(std::move(source));
    const hill_web_submission s = hill_web_submit(*routes.context, hill, token, source);
    if (s.status == 202) {
        res.status = 303;
        res.set_header("Location", challenge_url(s.challenge_id));
        res.set_header("Cache-Control", "no-store");
        res.set_content("", HTML_TYPE);
        return;
    }
    if (s.status == 404) {
        answer_error(res, 404, s.message);
        return;
    }
    if (s.status == 429) {
        res.set_header("Retry-After", std::to_string(s.retry_after));
    }
    hill_db_lease lease;
    std::int64_t id = 0;
    hill_settings settings;
    if (!borrow(*routes.context, lease, res)) {
        return;
    }
    if (status st = hill_find(*lease, hill, id, settings); !st.ok()) {
        answer_failure(res, st);
        return;
    }
    answer(res, s.status, format_submit_page(settings, s.message, source));
}

}  // namespace

void hill_add_page_routes(httplib::Server& server, const hill_web_context& context)
{
    // Shared by the handlers, which the server keeps as long as it runs.
    auto routes = std::make_shared<page_routes>(context, hill_page_cache_folder(context.pool->path()));
    server.Get("/", [routes](const httplib::Request&, httplib::Response& res) { show_hills(*routes, res); });
    server.Get(R"(/hills/([^/]+))", [routes](const httplib::Request& req, httplib::Response& res) {
        show_standings(*routes, req.matches[1], res);
    });
    server.Get(R"(/hills/([^/]+)/history)", [routes](const httplib::Request& req, httplib::Response& res) {
        show_history(*routes, req.matches[1], res);
    });
    server.Get(R"(/hills/([^/]+)/warriors/([^/]+))", [routes](const httplib::Request& req, httplib::Response& res) {
        show_warrior(*routes, req.matches[1], req.matches[2], res);
    });
    server.Get(R"(/hills/([^/]+)/submit)", [routes](const httplib::Request& req, httplib::Response& res) {
        show_submit(*routes, req.matches[1], res);
    });
    server.Post(R"(/hills/([^/]+)/submit)",
                [routes](const httplib::Request& req, httplib::Response& res) { submit(*routes, req, res); });
    server.Get(R"(/challenges/([^/]+))", [routes](const httplib::Request& req, httplib::Response& res) {
        show_challenge(*routes, req.matches[1], res);
    });
    server.Get(R"(/challenges/([^/]+)/rounds/([^/]+)/([^/]+))",
               [routes](const httplib::Request& req, httplib::Response& res) { show_round(*routes, req, res); });
}

}  // namespace redtrace
