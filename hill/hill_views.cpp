// The reads of a hill database that a server shows.
#include "hill/hill_views.h"

#include <algorithm>
#include <charconv>

#include "hill/hill_tables.h"
#include "hill/sqlite_statement.h"

namespace redtrace {

namespace {

// A warrior's results against others, seen from the warrior `id` whichever side it played.
status results_of(sqlite3* db, const char* where, std::int64_t key, std::int64_t id,
                  std::vector<hill_result_row>& results)
{
    // ?1 is the warrior whose side is taken, ?2 the key that `where` must use, or binding it
    // fails. If 7 challenged 3 with 60 wins, 30 losses and 10 ties, the row for 7 is (3, 60, 30,
    // 10) and for 3 it is (7, 30, 60, 10). Any challenger other than ?1 is read as the other side,
    // so `where` must select only pairings that ?1 took part in.
    sqlite_statement query(
        db, std::string("SELECT CASE WHEN p.challenger_id = ?1 THEN p.opponent_id ELSE "
                        "p.challenger_id END AS other, w.name, w.author, "
                        "CASE WHEN p.challenger_id = ?1 THEN p.wins_challenger ELSE p.wins_opponent END, "
                        "CASE WHEN p.challenger_id = ?1 THEN p.wins_opponent ELSE p.wins_challenger END, "
                        "p.ties FROM pairings p JOIN warriors w ON w.id = (CASE WHEN "
                        "p.challenger_id = ?1 THEN p.opponent_id ELSE p.challenger_id END) ") +
                where);
    query.bind(1, id).bind(2, key);
    while (query.row()) {
        // Rows are appended, so the caller passes an empty vector.
        results.push_back(
            {query.integer(0), query.text(1), query.text(2), query.integer(3), query.integer(4), query.integer(5)});
    }
    return query.result();
}

// The profile column: the count elsewhere, then one per offset; false when empty or not that.
bool read_profile(const std::string& text, warrior_profile& profile)
{
    std::vector<std::uint64_t> counts;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        std::uint64_t count = 0;
        const std::from_chars_result read = std::from_chars(at, end, count);
        // from_chars skips no blanks and takes no minus sign, so a double space, a sign or a count
        // beyond 64 bits fails the whole text. One trailing space is accepted.
        if (read.ec != std::errc() || (read.ptr != end && *read.ptr != ' ')) {
            return false;
        }
        counts.push_back(count);
        at = read.ptr == end ? end : read.ptr + 1;
    }
    // "5 10 20" gives elsewhere 5 and own {10, 20}. Empty text or a lone count has no offsets and
    // is refused, with profile left untouched.
    if (counts.size() < 2) {
        return false;
    }
    profile.elsewhere = counts[0];
    profile.own.assign(counts.begin() + 1, counts.end());
    return true;
}

}  // namespace

status hill_list(hill_db& db, std::vector<hill_summary>& hills)
{
    hills.clear();
    sqlite_statement query(db.get(),
                           "SELECT h.id, (SELECT count(*) FROM warriors w WHERE w.hill_id = h.id AND w.on_hill = 1), "
                           "(SELECT count(*) FROM challenges c WHERE c.hill_id = h.id AND c.status IN ('queued', "
                           "'playing')) FROM hills h ORDER BY h.name");
    // ids[k] belongs to hills[k]; the summary itself carries no id, so the ids are kept aside for
    // the settings reads below.
    std::vector<std::int64_t> ids;
    while (query.row()) {
        ids.push_back(query.integer(0));
        hills.push_back({});
        hills.back().warriors = query.integer(1);
        hills.back().queued = query.integer(2);
    }
    // If the list query failed part way, no settings are read and the return below reports that
    // failure.
    for (std::size_t k = 0; query.result().ok() && k < ids.size(); ++k) {
        if (status st = hill_read_settings(db.get(), ids[k], hills[k].settings); !st.ok()) {
            return st;
        }
    }
    return query.result();
}

status hill_warrior(hill_db& db, const std::string& hill, std::int64_t id, bool& found, hill_warrior_view& view)
{
    found = false;
    view = hill_warrior_view{};
    std::int64_t hill_id = 0;
    hill_settings settings;
    if (status st = hill_find(db, hill, hill_id, settings); !st.ok()) {
        return st;
    }
    std::vector<hill_standing_row> standings;
    if (status st = hill_standings(db, hill, standings); !st.ok()) {
        return st;
    }
    sqlite_statement query(
        db.get(),
        "SELECT w.id, w.name, w.author, p.name, w.entered, w.on_hill, w.age, w.challenge_id, "
        "coalesce(w.left_challenge_id, 0), w.source, w.load_file, w.profile FROM warriors w JOIN players p ON "
        "p.id = w.player_id WHERE w.id = ? AND w.hill_id = ?");
    query.bind(1, id).bind(2, hill_id);
    // No row without a failure returns ok with found still false; that includes a warrior that
    // belongs to another hill.
    if (!query.row()) {
        return query.result();
    }
    found = true;
    view.id = query.integer(0);
    view.name = query.text(1);
    view.author = query.text(2);
    view.player = query.text(3);
    view.entered = query.text(4);
    view.on_hill = query.integer(5) != 0;
    view.age = query.integer(6);
    view.challenge_id = query.integer(7);
    view.left_with = query.integer(8);
    view.source = query.text(9);
    view.load_file = query.text(10);
    // A null column reads as empty text, so it gives has_profile false and an empty profile.
    view.has_profile = read_profile(query.text(11), view.profile);
    std::vector<hill_result_row> all;
    // The id is both the side taken and the key, which picks its pairings as challenger and as
    // opponent. These include pairings with warriors that have since left; the loop below drops
    // them.
    if (status st = results_of(db.get(), "WHERE p.challenger_id = ?2 OR p.opponent_id = ?2", id, id, all); !st.ok()) {
        return st;
    }
    // In rank order, against those on the hill now; standings read a moment apart from the pairings
    // may miss a warrior that entered between, which then shows on the next read.
    for (const hill_standing_row& s : standings) {
        // Its own row supplies rank and score, and is no result. A warrior off the hill matches no
        // row here, so both stay 0. With standings 4, 9, 2 and id 9, the rank is that of the
        // second row and the results are those against 4, then 2.
        if (s.id == id) {
            view.rank = s.rank;
            view.score = s.score;
            view.age = s.age;
            continue;
        }
        const auto match = std::find_if(all.begin(), all.end(), [&](const hill_result_row& r) { return r.id == s.id; });
        if (match != all.end()) {
            view.results.push_back(*match);
        }
    }
    return status_ok();
}

status hill_challenge_detail(hill_db& db, std::int64_t id, bool& found, hill_challenge_view& view)
{
    found = false;
    view = hill_challenge_view{};
    // One read transaction, so the place, the results and the leavers are of one state.
    sqlite_exec(db.get(), "BEGIN");
    status st = hill_challenge(db, id, view.row);
    // An unknown id is an answer, not an error: ok with found false. The transaction must still be
    // ended here, or the next BEGIN on this connection would fail. Other failures fall through to
    // the COMMIT at the end.
    if (st.code == error_code::hill_refused) {
        sqlite_exec(db.get(), "COMMIT");
        return status_ok();
    }
    // The place counts queued challenges of all hills up to this id: with 3, 5 and 8 queued,
    // challenge 5 is at place 2. The LEFT JOIN keeps a challenge that has no warrior, which then
    // reads as warrior id 0.
    sqlite_statement query(db.get(),
                           "SELECT h.name, c.submitted, coalesce(c.finished, ''), coalesce(w.id, 0), "
                           "coalesce(w.left_challenge_id, 0), (SELECT count(*) FROM challenges q WHERE q.status = "
                           "'queued' AND q.id <= c.id) FROM challenges c JOIN hills h ON h.id = c.hill_id LEFT JOIN "
                           "warriors w ON w.challenge_id = c.id WHERE c.id = ?");
    if (st.ok()) {
        query.bind(1, id);
        if (query.row()) {
            found = true;
            view.hill = query.text(0);
            view.submitted = query.text(1);
            view.finished = query.text(2);
            view.warrior_id = query.integer(3);
            // Only leaving with this very challenge means it did not stay. For challenge 12, a
            // left_challenge_id of 12 gives false, while 0 (still there) or 15 (pushed out later)
            // gives true.
            view.stays = view.warrior_id != 0 && query.integer(4) != id;
            view.place = view.row.status == "queued" ? query.integer(5) : 0;
        }
        st = query.result();
    }
    if (st.ok() && found && view.warrior_id != 0) {
        // The key is now the challenge and the side taken is its warrior. In the ordering, w is
        // the other warrior as joined in results_of, so its position among the opponents sets the
        // order.
        st = results_of(db.get(),
                        "WHERE p.challenge_id = ?2 ORDER BY (SELECT o.position FROM challenge_opponents o "
                        "WHERE o.challenge_id = ?2 AND o.warrior_id = w.id)",
                        id, view.warrior_id, view.results);
    }
    sqlite_exec(db.get(), "COMMIT");
    return st;
}

}  // namespace redtrace
