// The reads of the hill's pages: a hill's board, a challenge's leavers and how it was played.
#include "hill/hill_details.h"

#include <sqlite3.h>

#include <map>

#include "hill/hill_tables.h"
#include "hill/sqlite_statement.h"

namespace redtrace {

namespace {

// Answers each page's read from one connection and fills the caller's result, which is emptied
// first. Reads that need several statements hold a read_snapshot, so a challenge finishing
// meanwhile cannot mix old and new rows. Requests that cannot be met, such as an unknown name or
// an unfinished challenge, give hill_refused, while database errors pass through as they are. A
// result may be partly filled when the status is not ok.
status refused(std::string message)
{
    return status_error(error_code::hill_refused, std::move(message));
}

// A read transaction, so that several statements see one state of the database.
class read_snapshot {
public:
    explicit read_snapshot(sqlite3* db) : db_(db) {}
    // Runs after the statements declared later in the same function are destroyed, so the COMMIT
    // comes last. It does nothing when begin failed.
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
        // A plain BEGIN takes no lock: the state is fixed by the first SELECT after it. SQLite has
        // no nested BEGIN, so this fails if the connection is already in a transaction, and open_
        // then stays false so that the outer transaction is not committed by mistake.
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
    // No row can mean no such hill or a failed query; the statement's result tells which.
    return query.result().ok() ? refused("unknown hill '" + hill + "'") : query.result();
}

}  // namespace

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
    struct tally {
        std::int64_t wins = 0, losses = 0, ties = 0;
    };
    std::map<std::int64_t, tally> tallies;
    for (const hill_pairing& p : pairings) {
        // Both warriors must still be on the hill, so results against those that left count
        // neither in the board's pairings nor in its percentages.
        if (about.count(p.first) != 0 && about.count(p.second) != 0) {
            board.pairings.push_back(p);
            // One pairing is booked from both sides: 60 wins, 30 losses and 10 ties for the first
            // are 30, 60 and 10 for the second. The first reference stays valid while the second
            // entry is inserted because std::map does not move its elements.
            tally& first = tallies[p.first];
            tally& second = tallies[p.second];
            first.wins += p.wins_first;
            first.losses += p.wins_second;
            first.ties += p.ties;
            second.wins += p.wins_second;
            second.losses += p.wins_first;
            second.ties += p.ties;
        }
    }
    const auto per_cent = [](std::int64_t part, const tally& t) {
        const std::int64_t all = t.wins + t.losses + t.ties;
        // A warrior with no counted pairings, such as the only one on a hill, gets 0 rather than a
        // division by zero.
        return all == 0 ? 0.0 : static_cast<double>(part) * 100.0 / static_cast<double>(all);
    };
    std::int64_t rank = 0;
    // The rank is the position in hill_rank's order, so equal scores still get different ranks.
    for (const hill_standing& s : hill_rank(members, pairings, board.settings.parameters.rounds)) {
        const described& d = about[s.member.id];
        const tally& t = tallies[s.member.id];
        board.standings.push_back({++rank, s.member.id, d.name, d.author, d.player, s.score, s.member.age,
                                   per_cent(t.wins, t), per_cent(t.losses, t), per_cent(t.ties, t)});
    }
    return status_ok();
}

// One SELECT sees one state by itself, so no snapshot is needed. An unknown id gives an empty list
// and an ok status, just as a challenge that pushed nobody off does.
status hill_challenge_leavers(hill_db& db, std::int64_t id, std::vector<std::int64_t>& leavers)
{
    leavers.clear();
    sqlite_statement left(db.get(), "SELECT warrior_id FROM leavers WHERE challenge_id = ? ORDER BY position");
    left.bind(1, id);
    while (left.row()) {
        leavers.push_back(left.integer(0));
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
    // There is no on_hill condition, so opponents that have left since are still listed, in their
    // stored positions. The join back to challenges finds the file name each opponent was itself
    // submitted under.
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
