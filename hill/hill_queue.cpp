// Claiming, playing and committing challenges; a claim belongs to a process told apart by pid and start time.
#include "hill/hill_queue.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "assembler/assemble.h"
#include "assembler/load_file_form.h"
#include "battle/battle_warrior.h"
#include "battle/tournament.h"
#include "hill/hill_tables.h"
#include "hill/sqlite_statement.h"

namespace redtrace {

namespace {

// Field 22 of /proc/PID/stat, the start time; 0 when it cannot be read.
std::int64_t process_start(std::int64_t pid)
{
    // A pid that does not exist leaves the stream unopened, so the text is empty, no ')' is found
    // and the result is 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name (field 2) may hold spaces; the fields after it follow its last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // The text after ')' begins with field 3, so k starts there and the start time is the 20th
    // word read.
    for (int k = 3; k <= 22 && fields >> field; ++k) {
        if (k == 22) {
            // stoll throws on a word that is not a number or does not fit; both become 0, the
            // value for an unknown start.
            try {
                return std::stoll(field);
            } catch (...) {
                return 0;
            }
        }
    }
    return 0;
}

// The warrior's name in results: its ;name, else its file's name without folder and extension.
std::string name_of(const redcode_warrior& w, const std::string& file)
{
    if (!w.name.empty()) {
        return w.name;
    }
    // For "a/b/imp.red" the stem is "imp.red", and what is returned below is "imp".
    std::string stem = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
    const std::size_t dot = stem.find_last_of('.');
    // A dot in first place is part of the name, so ".red" stays ".red" and does not become empty.
    return dot == std::string::npos || dot == 0 ? stem : stem.substr(0, dot);
}

// The parameters a source is assembled with. Challenger and opponents both go through here, so
// they are assembled under the same settings.
redcode_parameters source_parameters(const battle_parameters& p)
{
    // Every round is one warrior against one.
    redcode_parameters source = p;
    source.warriors = 2;
    return source;
}

// Appends the hill's present warriors to `members`, so the caller passes an empty list. The order
// by id becomes the play order of the opponents in prepare.
status claimed_members(sqlite3* db, std::int64_t hill_id, std::vector<hill_entry>& members)
{
    sqlite_statement query(db,
                           "SELECT w.id, w.player_id, w.name, w.source, c.file_name, w.load_file FROM warriors w "
                           "JOIN challenges c ON c.id = w.challenge_id WHERE w.hill_id = ? AND w.on_hill = 1 "
                           "ORDER BY w.id");
    query.bind(1, hill_id);
    while (query.row()) {
        members.push_back(
            {query.integer(0), query.integer(1), query.text(2), query.text(3), query.text(4), query.text(5)});
    }
    return query.result();
}

// Returns the claims of processes that are gone to the queue.
status requeue_abandoned(sqlite3* db)
{
    // The ids are gathered first and updated afterwards, so the table is not changed while the
    // SELECT is still stepping through it.
    std::vector<std::int64_t> abandoned;
    sqlite_statement playing(db, "SELECT id, claim_pid, claim_start FROM challenges WHERE status = 'playing'");
    while (playing.row()) {
        if (!hill_worker_alive({playing.integer(1), playing.integer(2)})) {
            abandoned.push_back(playing.integer(0));
        }
    }
    if (!playing.result().ok()) {
        return playing.result();
    }
    // Both claim columns are cleared with the status, but `claims` keeps its count, so the next
    // claim gets a new number and a late commit under the old one is refused.
    sqlite_statement requeue(db,
                             "UPDATE challenges SET status = 'queued', claim_pid = NULL, claim_start = NULL "
                             "WHERE id = ? AND status = 'playing'");
    for (std::int64_t id : abandoned) {
        requeue.reset();
        requeue.bind(1, id);
        if (status st = requeue.run(); !st.ok()) {
            return st;
        }
    }
    return status_ok();
}

// Writes an ordered list of warriors, one row for each. `sql` must take the challenge, the
// position and the warrior's id in that order; positions count from 0 and are what readers sort
// by.
status record_ids(sqlite3* db, const char* sql, std::int64_t challenge_id, const std::vector<std::int64_t>& ids)
{
    sqlite_statement insert(db, sql);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        insert.reset();
        insert.bind(1, challenge_id).bind(2, static_cast<std::int64_t>(k)).bind(3, ids[k]);
        if (status st = insert.run(); !st.ok()) {
            return st;
        }
    }
    return status_ok();
}

// The profile as one line of numbers: `elsewhere` first, then the counts of `own` in order. With
// elsewhere 5 and own {2, 0, 7} the text is "5 2 0 7"; a profile without own counts gives an empty
// text.
std::string profile_text(const warrior_profile& profile)
{
    if (profile.own.empty()) {
        return {};
    }
    std::string text = std::to_string(profile.elsewhere);
    for (std::uint64_t count : profile.own) {
        text += ' ' + std::to_string(count);
    }
    return text;
}

// Writes all that a challenge which did not fail changes on the hill. It returns at the first
// failure with earlier rows already written, so it must run inside the caller's transaction, which
// then must not be committed.
status commit_entry(sqlite3* db, const claimed_challenge& c, const played_challenge& played, std::int64_t& entered)
{
    sqlite_statement warrior(db,
                             "INSERT INTO warriors (hill_id, challenge_id, player_id, name, author, source, load_file, "
                             "profile) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    warrior.bind(1, c.hill_id).bind(2, c.id).bind(3, c.player_id).bind(4, played.name).bind(5, played.author);
    warrior.bind_blob(6, c.source).bind(7, played.load_file).bind(8, profile_text(played.profile));
    status st = warrior.run();
    if (!st.ok()) {
        return st;
    }
    // The new warrior's id has to be read before record_ids inserts again on this connection,
    // since each insert into a rowid table replaces the last rowid.
    entered = sqlite3_last_insert_rowid(db);
    st = record_ids(db, "INSERT INTO challenge_opponents (challenge_id, position, warrior_id) VALUES (?, ?, ?)", c.id,
                    played.opponents);
    sqlite_statement pairing(db,
                             "INSERT INTO pairings (challenge_id, hill_id, challenger_id, opponent_id, "
                             "wins_challenger, wins_opponent, ties) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // A failure of record_ids above is caught by the check in the loop, or by the one after it
    // when there are no pairings. The challenger's id was still 0 while playing, so `entered` is
    // bound in place of p.first.
    for (const hill_pairing& p : played.pairings) {
        if (!st.ok()) {
            return st;
        }
        pairing.reset();
        pairing.bind(1, c.id).bind(2, c.hill_id).bind(3, entered).bind(4, p.second).bind(5, p.wins_first);
        pairing.bind(6, p.wins_second).bind(7, p.ties);
        st = pairing.run();
    }
    if (!st.ok()) {
        return st;
    }
    // The hill before the challenge, less the warrior the challenger replaces.
    std::vector<hill_member> before;
    std::vector<hill_pairing> pairings;
    st = hill_read_members(db, c.hill_id, before, pairings);
    // The challenger's row is already stored and may be among the members read.
    // hill_challenge_outcome adds the challenger itself, so leaving it in would rank it twice.
    std::erase_if(before, [&](const hill_member& m) { return m.id == entered || m.id == played.replaces; });
    if (!st.ok()) {
        return st;
    }
    const hill_outcome outcome =
        hill_challenge_outcome(before, entered, pairings, c.hill.parameters.rounds, c.hill.size);
    // The replaced warrior leaves first, then those pushed off by rank. With 4 replaced and 9
    // pushed off, leavers holds 4 at position 0 and 9 at position 1. The challenger may be in this
    // list too, when it ranks too low to stay.
    std::vector<std::int64_t> left;
    if (played.replaces != 0) {
        left.push_back(played.replaces);
    }
    left.insert(left.end(), outcome.left.begin(), outcome.left.end());
    sqlite_statement leave(db, "UPDATE warriors SET on_hill = 0, left_challenge_id = ? WHERE id = ?");
    for (std::int64_t id : left) {
        leave.reset();
        leave.bind(1, c.id).bind(2, id);
        if (st = leave.run(); !st.ok()) {
            return st;
        }
    }
    st = record_ids(db, "INSERT INTO leavers (challenge_id, position, warrior_id) VALUES (?, ?, ?)", c.id, left);
    sqlite_statement age(db, "UPDATE warriors SET age = ? WHERE id = ?");
    // Only the warriors that remain are in the standings, so one that left keeps the age it had.
    for (const hill_standing& s : outcome.standings) {
        if (!st.ok()) {
            return st;
        }
        age.reset();
        age.bind(1, s.member.age).bind(2, s.member.id);
        st = age.run();
    }
    return st;
}

}  // namespace

hill_worker hill_this_worker()
{
    const std::int64_t pid = getpid();
    return {pid, process_start(pid)};
}

bool hill_worker_alive(const hill_worker& worker)
{
    // To kill(), 0 and negative pids mean process groups, not one process, and a pid above
    // INT32_MAX would turn into another number in the cast below.
    if (worker.pid <= 0 || worker.pid > INT32_MAX) {
        return false;
    }
    // Signal 0 delivers nothing and only tests that the process exists. Any error but ESRCH, such
    // as EPERM for another user's process, still means that it is there.
    if (kill(static_cast<pid_t>(worker.pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    // A pid taken again by a later process is not the claim's.
    const std::int64_t start = process_start(worker.pid);
    // When either start time is unknown the pid alone decides and the worker counts as alive. Its
    // claim is then kept rather than handed to a second worker.
    return worker.start == 0 || start == 0 || start == worker.start;
}

status hill_claim(hill_db& db, const hill_worker& worker, bool& claimed, claimed_challenge& c)
{
    claimed = false;
    // Requeueing, choosing and marking share one transaction, so two workers cannot pick the same
    // challenge.
    sqlite_transaction transaction(db.get());
    status st = transaction.begin();
    if (st.ok()) {
        st = requeue_abandoned(db.get());
    }
    if (!st.ok()) {
        return st;
    }
    // One challenge of a hill at a time: the next is played against the hill the last one left.
    sqlite_statement next(db.get(),
                          "SELECT c.id, c.hill_id, c.player_id, c.seed, c.file_name, c.source, c.claims + 1 "
                          "FROM challenges c WHERE c.status = 'queued' AND NOT EXISTS (SELECT 1 FROM challenges o "
                          "WHERE o.hill_id = c.hill_id AND o.status = 'playing') ORDER BY c.id LIMIT 1");
    if (!next.row()) {
        // Nothing to claim; the abandoned claims returned to the queue are kept.
        return next.result().ok() ? transaction.commit() : next.result();
    }
    // Clears what an earlier claim left in `c`; claimed_members appends, so old members would
    // otherwise be played again.
    c = claimed_challenge{};
    c.id = next.integer(0);
    c.hill_id = next.integer(1);
    c.player_id = next.integer(2);
    c.seed = next.integer(3);
    c.file_name = next.text(4);
    c.source = next.text(5);
    // The number this claim will have. A first claim reads claims 0 and gets 1; if its worker dies
    // and the challenge is claimed again, that claim gets 2, and hill_commit refuses a commit that
    // carries 1.
    c.claim = next.integer(6);
    st = hill_read_settings(db.get(), c.hill_id, c.hill);
    if (st.ok()) {
        st = claimed_members(db.get(), c.hill_id, c.members);
    }
    if (st.ok()) {
        sqlite_statement mark(db.get(),
                              "UPDATE challenges SET status = 'playing', claim_pid = ?, claim_start = ?, claims = ? "
                              "WHERE id = ?");
        mark.bind(1, worker.pid).bind(2, worker.start).bind(3, c.claim).bind(4, c.id);
        st = mark.run();
    }
    if (st.ok()) {
        st = transaction.commit();
    }
    // True only once the mark is committed. On a failure `c` may be partly filled and must not be
    // played.
    claimed = st.ok();
    return st;
}

status hill_queue_counts(hill_db& db, std::int64_t& queued, std::int64_t& playing)
{
    // A comparison is 1 or 0 in SQLite, so each sum counts rows. Over no rows a sum is NULL, which
    // coalesce turns into 0.
    sqlite_statement query(db.get(),
                           "SELECT coalesce(sum(status = 'queued'), 0), coalesce(sum(status = 'playing'), 0) "
                           "FROM challenges WHERE status IN ('queued', 'playing')");
    if (query.row()) {
        queued = query.integer(0);
        playing = query.integer(1);
    }
    return query.result();
}

namespace {

// The work shared by hill_prepare and hill_play. A challenger that is turned down is a result, not
// an error: `played.failed` is set with the reason in `messages`, and the status stays ok, so
// callers must look at both.
status prepare(const claimed_challenge& c, played_challenge& played, redcode_warrior& challenger)
{
    played = played_challenge{};
    const battle_parameters& p = c.hill.parameters;
    assembly_result assembled = assemble_source(c.source, c.file_name, source_parameters(p));
    // Warnings are taken before any check, so they are kept in the messages whether the challenge
    // fails or not.
    for (const std::string& line : assembled.warnings) {
        played.messages += line + "\n";
    }
    status checked = assembly_status(assembled);
    if (checked.ok()) {
        // A source that assembles may still break the hill's limits, and that fails the challenge
        // in the same way.
        checked = check_battle_warrior(assembled.warrior, p.core_size, p.max_length);
        if (!checked.ok()) {
            checked.message = c.file_name + ": " + checked.message;
        }
    }
    if (!checked.ok()) {
        played.failed = true;
        played.messages += checked.message + "\n";
        return status_ok();
    }
    // Name, author and load file are read here because the warrior is moved out just after.
    played.name = name_of(assembled.warrior, c.file_name);
    played.author = assembled.warrior.author;
    played.load_file = format_load_file(assembled.warrior, p.core_size);
    challenger = std::move(assembled.warrior);
    // This comes before the search for a warrior to replace, so a player who submits an unchanged
    // warrior again gets a failed challenge, not a replacement. Load files are compared, so
    // sources that differ only in ways the load file does not show count as the same.
    for (const hill_entry& m : c.members) {
        if (m.load_file == played.load_file) {
            played.failed = true;
            played.messages +=
                c.file_name + ": the same warrior as '" + m.name + "' (" + std::to_string(m.id) + ") on the hill\n";
            return status_ok();
        }
    }
    // Both player and name must match for a replacement. If player 1 enters "Imp" while the hill
    // holds 3 ("Imp" of player 1) and 5 ("Imp" of player 2), then 3 is replaced and 5 is an
    // opponent.
    for (const hill_entry& m : c.members) {
        if (m.player_id == c.player_id && m.name == played.name) {
            played.replaces = m.id;
        } else {
            played.opponents.push_back(m.id);
        }
    }
    return status_ok();
}

}  // namespace

status hill_prepare(const claimed_challenge& c, played_challenge& played)
{
    redcode_warrior challenger;
    return prepare(c, played, challenger);
}

// The pointer leads into `c.members`, so it holds only while that list lives and is not changed.
const hill_entry* hill_member_entry(const claimed_challenge& c, std::int64_t id)
{
    for (const hill_entry& m : c.members) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

status hill_play(const claimed_challenge& c, unsigned threads, played_challenge& played)
{
    redcode_warrior challenger;
    status st = prepare(c, played, challenger);
    if (!st.ok() || played.failed || played.opponents.empty()) {
        return st;  // the first warrior of a hill enters unopposed
    }
    const battle_parameters& p = c.hill.parameters;
    // The challenger first, then the opponents in play order, each assembled as when it entered.
    std::vector<redcode_warrior> warriors{std::move(challenger)};
    // Order matters here: warriors[0] is the challenger and opponents[k] becomes warriors[k + 1],
    // which the pairings below rely on.
    for (std::int64_t id : played.opponents) {
        // Never null, since prepare took these ids from the same `c.members`.
        const hill_entry* m = hill_member_entry(c, id);
        assembly_result member = assemble_source(m->source, m->file_name, source_parameters(p));
        // A hill warrior that does not assemble is no fault of the challenger, so it is an error
        // status and not a failed challenge.
        if (!member.ok()) {
            return status_error(error_code::hill_database,
                                "warrior " + std::to_string(m->id) +
                                    " on the hill no longer assembles: " + assembly_status(member).message);
        }
        warriors.push_back(std::move(member.warrior));
    }
    // The challenge's own seed goes into a copy of the hill's parameters, so the same challenge
    // can be played again with the same seed.
    battle_parameters seeded = p;
    seeded.seed = static_cast<std::uint64_t>(c.seed);
    tournament_options options;
    options.threads = threads == 0 ? 1 : threads;
    options.challengers = 1;
    options.profile = true;
    tournament_result result;
    st = run_tournament(warriors, seeded, options, {}, {}, result);
    if (!st.ok()) {
        return st;
    }
    // r.b counts warriors with the challenger as 0, so b = 1 is opponents[0]. The challenger has
    // no id yet and stands as 0; commit_entry puts in the real one.
    for (const pairing_result& r : result.pairings) {
        // Pairings come in play order: the challenger (0) against warrior b, placed second.
        played.pairings.push_back({0, played.opponents[r.b - 1], r.wins_a, r.wins_b, r.ties});
    }
    played.executed = result.executed;
    if (!result.profiles.empty()) {
        played.profile = result.profiles[0];
    }
    return status_ok();
}

status hill_commit(hill_db& db, const claimed_challenge& c, const played_challenge& played,
                   const std::function<void()>& before_commit)
{
    sqlite_transaction transaction(db.get());
    status st = transaction.begin();
    if (!st.ok()) {
        return st;
    }
    // Playing ran outside any transaction, so the claim is checked again here, inside the one that
    // writes. The status alone would not do: another worker may hold the challenge as 'playing'
    // under a later claim number.
    sqlite_statement mine(db.get(), "SELECT status, claims FROM challenges WHERE id = ?");
    mine.bind(1, c.id);
    if (!mine.row() || mine.text(0) != "playing" || mine.integer(1) != c.claim) {
        return mine.result().ok() ? status_error(error_code::hill_refused,
                                                 "challenge " + std::to_string(c.id) + " is no longer this worker's")
                                  : mine.result();
    }
    std::int64_t entered = 0;
    if (!played.failed) {
        st = commit_entry(db.get(), c, played, entered);
    }
    // A failed challenge skips commit_entry but is finished here as well. `played` is one more
    // than the highest so far, over all hills, which gives the order in which challenges ended;
    // hill_history sorts by it.
    if (st.ok()) {
        sqlite_statement finish(db.get(),
                                "UPDATE challenges SET status = ?, messages = ?, claim_pid = NULL, claim_start = NULL, "
                                "finished = strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), "
                                "played = (SELECT coalesce(max(played), 0) + 1 FROM challenges) WHERE id = ?");
        finish.bind(1, std::string_view(played.failed ? "failed" : "done")).bind(2, played.messages).bind(3, c.id);
        st = finish.run();
    }
    // At this point every row is written but other connections cannot see any of it yet.
    if (st.ok() && before_commit) {
        before_commit();
    }
    return st.ok() ? transaction.commit() : st;
}

}  // namespace redtrace
