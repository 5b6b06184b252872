// The reads of the hill's web pages and API: hills, a hill's board, a warrior, a challenge in detail.
#include "hill/hill_details.h"

#include <sqlite3.h>

#include <map>

#include "hill/hill_tables.h"
#include "hill/sqlite_statement.h"

namespace redtrace {

namespace {

status refused(std::string message)
{
    return status_error(error_code::hill_refused, std::move(message));
}

// A read transaction, so that several statements see one state of the database.
class read_snapshot {
public:
    explicit read_snapshot(sqlite3* db) : db_(db) {}
    ~read_snapshot()
    {
        if (open_) {
            sqlite_exec(db_, "COMMIT");
        }
    }
    read_snapshot(const read_snapshot&) = delete;
    read_snapshot& operator=(const read_snapshot&) = delete;
    status begin()
    {
        status st = sqlite_exec(db_, "BEGIN");
        open_ = st.ok();
        return st;
    }

private:
    sqlite3* db_;
    bool open_ = false;
};

status hill_id_of(sqlite3* db, const std::string& hill, std::int64_t& id)
{
    sqlite_statement query(db, "SELECT id FROM hills WHERE name = ?");
    query.bind(1, hill);
    if (query.row()) {
        id = query.integer(0);
        return status_ok();
    }
    return query.result().ok() ? refused("unknown hill '" + hill + "'") : query.result();
}

}  // namespace

status hill_list(hill_db& db, std::vector<hill_summary>& hills)
{
    hills.clear();
    read_snapshot snapshot(db.get());
    status st = snapshot.begin();
    if (!st.ok()) {
        return st;
    }
    std::vector<std::int64_t> ids;
    sqlite_statement query(db.get(),
                           "SELECT h.id, (SELECT count(*) FROM warriors w WHERE w.hill_id = h.id AND w.on_hill = 1), "
                           "(SELECT count(*) FROM challenges c WHERE c.hill_id = h.id AND c.status IN ('queued', "
                           "'playing')) FROM hills h ORDER BY h.name");
    while (query.row()) {
        ids.push_back(query.integer(0));
        hill_summary& s = hills.emplace_back();
        s.warriors = query.integer(1);
        s.waiting = query.integer(2);
    }
    st = query.result();
    for (std::size_t k = 0; st.ok() && k < ids.size(); ++k) {
        st = hill_read_settings(db.get(), ids[k], hills[k].settings);
    }
    return st;
}

status hill_read_board(hill_db& db, const std::string& hill, hill_board& board)
{
    board = hill_board{};
    read_snapshot snapshot(db.get());
    status st = snapshot.begin();
    std::int64_t hill_id = 0;
    if (st.ok()) {
        st = hill_id_of(db.get(), hill, hill_id);
    }
    if (st.ok()) {
        st = hill_read_settings(db.get(), hill_id, board.settings);
    }
    std::vector<hill_member> members;
    std::vector<hill_pairing> pairings;
    if (st.ok()) {
        st = hill_read_members(db.get(), hill_id, members, pairings);
    }
    if (!st.ok()) {
        return st;
    }
    struct described {
        std::string name, author, player;
    };
    std::map<std::int64_t, described> about;
    sqlite_statement query(db.get(),
                           "SELECT w.id, w.name, w.author, p.name FROM warriors w JOIN players p ON p.id = "
                           "w.player_id WHERE w.hill_id = ? AND w.on_hill = 1");
    query.bind(1, hill_id);
    while (query.row()) {
        about[query.integer(0)] = {query.text(1), query.text(2), query.text(3)};
    }
    if (!query.result().ok()) {
        return query.result();
    }
    std::int64_t rank = 0;
    for (const hill_standing& s : hill_rank(members, pairings, board.settings.parameters.rounds)) {
        const described& d = about[s.member.id];
        board.standings.push_back({++rank, s.member.id, d.name, d.author, d.player, s.score, s.member.age});
    }
    for (const hill_pairing& p : pairings) {
        if (about.count(p.first) != 0 && about.count(p.second) != 0) {
            board.pairings.push_back(p);
        }
    }
    return status_ok();
}

status hill_warrior(hill_db& db, const std::string& hill, std::int64_t id, hill_warrior_row& w)
{
    w = hill_warrior_row{};
    std::int64_t hill_id = 0;
    status st = hill_id_of(db.get(), hill, hill_id);
    if (!st.ok()) {
        return st;
    }
    sqlite_statement query(db.get(),
                           "SELECT w.id, w.challenge_id, w.name, w.author, p.name, w.source, w.entered, w.age, "
                           "w.on_hill, coalesce(w.left_challenge_id, 0) FROM warriors w JOIN players p ON p.id = "
                           "w.player_id WHERE w.id = ? AND w.hill_id = ?");
    query.bind(1, id).bind(2, hill_id);
    if (!query.row()) {
        return query.result().ok() ? refused("unknown warrior " + std::to_string(id) + " on hill '" + hill + "'")
                                   : query.result();
    }
    w.id = query.integer(0);
    w.challenge_id = query.integer(1);
    w.name = query.text(2);
    w.author = query.text(3);
    w.player = query.text(4);
    w.source = query.text(5);
    w.entered = query.text(6);
    w.age = query.integer(7);
    w.on_hill = query.integer(8) != 0;
    w.left_challenge_id = query.integer(9);
    return status_ok();
}

status hill_challenge_details(hill_db& db, std::int64_t id, hill_challenge_detail& d)
{
    d = hill_challenge_detail{};
    read_snapshot snapshot(db.get());
    status st = snapshot.begin();
    if (st.ok()) {
        st = hill_challenge(db, id, d.row);
    }
    if (!st.ok()) {
        return st;
    }
    sqlite_statement about(db.get(),
                           "SELECT h.name, h.open, h.rounds, coalesce(w.id, 0), CASE WHEN c.status = 'queued' THEN "
                           "(SELECT count(*) FROM challenges q WHERE q.status = 'queued' AND q.id <= c.id) ELSE 0 END "
                           "FROM challenges c JOIN hills h ON h.id = c.hill_id LEFT JOIN warriors w ON "
                           "w.challenge_id = c.id WHERE c.id = ?");
    about.bind(1, id);
    if (!about.row()) {
        return about.result().ok() ? refused("unknown challenge " + std::to_string(id)) : about.result();
    }
    d.hill = about.text(0);
    d.open = about.integer(1) != 0;
    d.rounds = about.integer(2);
    d.warrior_id = about.integer(3);
    d.queue_position = about.integer(4);
    sqlite_statement results(db.get(),
                             "SELECT p.opponent_id, w.name, p.wins_challenger, p.wins_opponent, p.ties FROM "
                             "challenge_opponents o JOIN pairings p ON p.challenge_id = o.challenge_id AND "
                             "p.opponent_id = o.warrior_id JOIN warriors w ON w.id = o.warrior_id "
                             "WHERE o.challenge_id = ? ORDER BY o.position");
    results.bind(1, id);
    while (results.row()) {
        d.results.push_back(
            {results.integer(0), results.text(1), results.integer(2), results.integer(3), results.integer(4)});
    }
    if (!results.result().ok()) {
        return results.result();
    }
    sqlite_statement left(db.get(), "SELECT warrior_id FROM leavers WHERE challenge_id = ? ORDER BY position");
    left.bind(1, id);
    while (left.row()) {
        d.left_ids.push_back(left.integer(0));
    }
    return left.result();
}

status hill_challenge_warriors(hill_db& db, std::int64_t id, hill_challenge_play& play)
{
    play = hill_challenge_play{};
    read_snapshot snapshot(db.get());
    status st = snapshot.begin();
    if (!st.ok()) {
        return st;
    }
    sqlite_statement challenge(db.get(),
                               "SELECT hill_id, seed, file_name, source, status FROM challenges WHERE id = ?");
    challenge.bind(1, id);
    if (!challenge.row()) {
        return challenge.result().ok() ? refused("unknown challenge " + std::to_string(id)) : challenge.result();
    }
    if (challenge.text(4) != "done") {
        return refused("challenge " + std::to_string(id) + " is not done");
    }
    play.seed = challenge.integer(1);
    play.file_name = challenge.text(2);
    play.source = challenge.text(3);
    st = hill_read_settings(db.get(), challenge.integer(0), play.settings);
    if (!st.ok()) {
        return st;
    }
    sqlite_statement opponents(db.get(),
                               "SELECT w.id, w.player_id, w.name, w.source, c.file_name, w.load_file FROM "
                               "challenge_opponents o JOIN warriors w ON w.id = o.warrior_id JOIN challenges c ON "
                               "c.id = w.challenge_id WHERE o.challenge_id = ? ORDER BY o.position");
    opponents.bind(1, id);
    while (opponents.row()) {
        play.opponents.push_back({opponents.integer(0), opponents.integer(1), opponents.text(2), opponents.text(3),
                                  opponents.text(4), opponents.text(5)});
    }
    return opponents.result();
}

}  // namespace redtrace
