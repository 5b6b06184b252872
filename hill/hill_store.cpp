// Hills, players, submissions, standings, history and backups in the hill database.
#include "hill/hill_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

#include "common/sha256.h"
#include "hill/hill_details.h"
#include "hill/hill_rules.h"
#include "hill/hill_tables.h"
#include "hill/sqlite_statement.h"

namespace redtrace {

namespace {

status refused(std::string message)
{
    return status_error(error_code::hill_refused, std::move(message));
}

// Two lower-case digits for each byte, high half first: the byte 10 gives "0a", and 32 bytes give
// 64 characters.
std::string hex(const unsigned char* bytes, std::size_t size)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::size_t k = 0; k < size; ++k) {
        text += DIGITS[bytes[k] >> 4];
        text += DIGITS[bytes[k] & 15];
    }
    return text;
}

// The digest as 32 raw bytes, not as hex. It may hold zero bytes, so it is stored as a blob and
// compared by length and content.
std::string token_hash(const std::string& token)
{
    const std::array<std::uint8_t, 32> digest =
        sha256(std::span(reinterpret_cast<const unsigned char*>(token.data()), token.size()));
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Equal bytes, in a time that depends only on the lengths.
bool same_bytes(const std::string& x, const std::string& y)
{
    if (x.size() != y.size()) {
        return false;
    }
    // Differences are gathered with OR and judged only at the end; leaving the loop at the first
    // one would show by the time taken how many leading bytes agree.
    unsigned char differ = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        differ =
            static_cast<unsigned char>(differ | (static_cast<unsigned char>(x[k]) ^ static_cast<unsigned char>(y[k])));
    }
    return differ == 0;
}

// Looks up one id by name; `sql` must take the name as its one parameter and give the id first. No
// row means an unknown name only if the query itself ended well, otherwise the database's error is
// returned.
status find_id(sqlite3* db, const char* sql, const std::string& name, const char* what, std::int64_t& id)
{
    sqlite_statement query(db, sql);
    query.bind(1, name);
    if (query.row()) {
        id = query.integer(0);
        return status_ok();
    }
    return query.result().ok() ? refused(std::string("unknown ") + what + " '" + name + "'") : query.result();
}

// The names of the warriors a statement lists, in its order (first column).
status names_of(sqlite_statement& query, std::vector<std::string>& names)
{
    while (query.row()) {
        names.push_back(query.text(0));
    }
    return query.result();
}

// Adds the names of the opponents and of the leavers, each in its stored position order. Both
// lists are appended to, so `row` must come fresh from challenge_row.
status fill_challenge(sqlite3* db, hill_challenge_row& row)
{
    sqlite_statement opponents(db,
                               "SELECT w.name FROM challenge_opponents o JOIN warriors w ON w.id = o.warrior_id "
                               "WHERE o.challenge_id = ? ORDER BY o.position");
    opponents.bind(1, row.id);
    status st = names_of(opponents, row.opponents);
    if (!st.ok()) {
        return st;
    }
    sqlite_statement left(db,
                          "SELECT w.name FROM leavers l JOIN warriors w ON w.id = l.warrior_id "
                          "WHERE l.challenge_id = ? ORDER BY l.position");
    left.bind(1, row.id);
    return names_of(left, row.left);
}

// The start of a query that callers finish with their own WHERE; the last space keeps the two
// apart. The LEFT JOIN keeps challenges that have no warrior, such as queued and failed ones,
// which then show their file name. challenge_row reads these columns by position, so the two must
// change together.
constexpr char CHALLENGE_COLUMNS[] =
    "SELECT c.id, coalesce(w.name, c.file_name), p.name, c.status, c.seed, c.messages "
    "FROM challenges c JOIN players p ON p.id = c.player_id LEFT JOIN warriors w ON w.challenge_id = c.id ";

hill_challenge_row challenge_row(const sqlite_statement& query)
{
    hill_challenge_row row;
    row.id = query.integer(0);
    row.name = query.text(1);
    row.player = query.text(2);
    row.status = query.text(3);
    row.seed = query.integer(4);
    row.messages = query.text(5);
    return row;
}

}  // namespace

status hill_create(hill_db& db, const hill_settings& s)
{
    if (s.name.empty()) {
        return refused("a hill needs a name");
    }
    if (s.size < 1 || s.size > HILL_LARGEST_SIZE) {
        return refused("a hill's size is 1 .. " + std::to_string(HILL_LARGEST_SIZE) + ", not " +
                       std::to_string(s.size));
    }
    if (s.parameters.rounds < 1 || s.parameters.rounds > HILL_LARGEST_ROUNDS) {
        return refused("a hill's rounds are 1 .. " + std::to_string(HILL_LARGEST_ROUNDS) + ", not " +
                       std::to_string(s.parameters.rounds));
    }
    if (status checked = check_battle_parameters(s.parameters, false); !checked.ok()) {
        return checked;
    }
    // Looked up first so that a name in use gets a plain refusal and not whatever error the insert
    // would give.
    sqlite_statement taken(db.get(), "SELECT 1 FROM hills WHERE name = ?");
    taken.bind(1, s.name);
    if (taken.row()) {
        return refused("a hill called '" + s.name + "' exists already");
    }
    const battle_parameters& p = s.parameters;
    sqlite_statement insert(
        db.get(),
        "INSERT INTO hills (name, core_size, cycles, max_processes, max_length, min_distance, "
        "pspace_size, rounds, size, open, challenges_per_hour) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, s.name).bind(2, p.core_size).bind(3, p.cycles).bind(4, p.max_processes).bind(5, p.max_length);
    insert.bind(6, p.min_distance).bind(7, static_cast<std::int64_t>(p.pspace_size)).bind(8, p.rounds);
    insert.bind(9, s.size).bind(10, static_cast<std::int64_t>(s.open)).bind(11, s.challenges_per_hour);
    return insert.run();
}

status hill_find(hill_db& db, const std::string& name, std::int64_t& id, hill_settings& s)
{
    sqlite_statement query(db.get(), "SELECT id FROM hills WHERE name = ?");
    query.bind(1, name);
    if (!query.row()) {
        return query.result().ok() ? refused("unknown hill '" + name + "'") : query.result();
    }
    id = query.integer(0);
    return hill_read_settings(db.get(), id, s);
}

status hill_add_player(hill_db& db, const std::string& name, std::string& token)
{
    if (name.empty()) {
        return refused("a player needs a name");
    }
    unsigned char bytes[32];
    // The token comes from these 32 random bytes, so no player is made when they cannot be drawn.
    if (status drawn = hill_random_bytes(bytes, sizeof bytes); !drawn.ok()) {
        return drawn;
    }
    sqlite_statement taken(db.get(), "SELECT 1 FROM players WHERE name = ?");
    taken.bind(1, name);
    if (taken.row()) {
        return refused("a player called '" + name + "' exists already");
    }
    // The hash is of the token's hex text, not of the bytes behind it, because
    // hill_player_by_token hashes the text it is given. Only the hash is stored, so this call is
    // the one chance to hand the token out.
    const std::string made = hex(bytes, sizeof bytes);
    sqlite_statement insert(db.get(), "INSERT INTO players (name, token_sha256) VALUES (?, ?)");
    insert.bind(1, name).bind_blob(2, token_hash(made));
    status st = insert.run();
    // The caller's `token` is left alone unless the player was really stored.
    if (st.ok()) {
        token = made;
    }
    return st;
}

status hill_player_by_token(hill_db& db, const std::string& token, std::string& player)
{
    const std::string hash = token_hash(token);
    sqlite_statement query(db.get(), "SELECT name, token_sha256 FROM players ORDER BY id");
    bool found = false;
    // Every hash is compared, whichever matches, so the time tells nothing of the match.
    while (query.row()) {
        const bool match = same_bytes(query.text(1), hash);
        // `found` keeps the first match in id order; later rows are still read and compared.
        if (match && !found) {
            player = query.text(0);
        }
        found = found || match;
    }
    // A read that broke off may have missed the player, so the database's error goes before
    // "unknown token".
    if (!query.result().ok()) {
        return query.result();
    }
    return found ? status_ok() : refused("unknown token");
}

status hill_submit(hill_db& db, const std::string& hill, const std::string& player, const std::string& file_name,
                   const std::string& source, std::int64_t& challenge_id)
{
    // Exactly HILL_LARGEST_SOURCE bytes are still accepted. The source is only stored here, not
    // assembled, so errors in it come to light when the challenge is played.
    if (source.size() > HILL_LARGEST_SOURCE) {
        return refused(file_name + ": the source is larger than " + std::to_string(HILL_LARGEST_SOURCE) +
                       " bytes (64 KiB)");
    }
    std::int64_t hill_id = 0;
    std::int64_t player_id = 0;
    status st = find_id(db.get(), "SELECT id FROM hills WHERE name = ?", hill, "hill", hill_id);
    if (st.ok()) {
        st = find_id(db.get(), "SELECT id FROM players WHERE name = ?", player, "player", player_id);
    }
    unsigned char bytes[8];
    // Random bytes are drawn only when both hill and player were found; the first failure is the
    // one returned below.
    if (st.ok()) {
        st = hill_random_bytes(bytes, sizeof bytes);
    }
    if (!st.ok()) {
        return st;
    }
    // A seed of 63 bits: every seed is a number trace-battle's --seed takes.
    std::uint64_t seed = 0;
    // The first byte ends up highest. Eight bytes of 255 give 2^64 - 1, and the shift below makes
    // that 2^63 - 1, the largest value the signed column holds, so a seed is never stored as
    // negative.
    for (unsigned char b : bytes) {
        seed = seed << 8 | b;
    }
    seed >>= 1;
    sqlite_statement insert(db.get(),
                            "INSERT INTO challenges (hill_id, player_id, file_name, source, seed, status) "
                            "VALUES (?, ?, ?, ?, ?, 'queued')");
    insert.bind(1, hill_id).bind(2, player_id).bind(3, file_name).bind_blob(4, source);
    insert.bind(5, static_cast<std::int64_t>(seed));
    st = insert.run();
    if (st.ok()) {
        challenge_id = sqlite3_last_insert_rowid(db.get());
    }
    return st;
}

status hill_standings(hill_db& db, const std::string& hill, std::vector<hill_standing_row>& rows)
{
    hill_board board;
    status st = hill_read_board(db, hill, board);
    // The rows are replaced even when the read failed, so the status must be checked before they
    // are used.
    rows = std::move(board.standings);
    return st;
}

status hill_history(hill_db& db, const std::string& hill, std::vector<hill_challenge_row>& rows)
{
    rows.clear();
    std::int64_t hill_id = 0;
    hill_settings settings;
    status st = hill_find(db, hill, hill_id, settings);
    if (!st.ok()) {
        return st;
    }
    // `c.played IS NULL` is 0 for finished challenges and 1 for the others, so finished ones come
    // first in the order they ended, followed by those still queued or playing in the order of
    // their ids.
    sqlite_statement query(
        db.get(), std::string(CHALLENGE_COLUMNS) + "WHERE c.hill_id = ? ORDER BY c.played IS NULL, c.played, c.id");
    query.bind(1, hill_id);
    while (query.row()) {
        rows.push_back(challenge_row(query));
    }
    // The names are filled in after the list has been read to its end, and the first failure stops
    // the loop.
    for (std::size_t k = 0; st.ok() && k < rows.size(); ++k) {
        st = fill_challenge(db.get(), rows[k]);
    }
    return query.result().ok() ? st : query.result();
}

status hill_challenge(hill_db& db, std::int64_t id, hill_challenge_row& row)
{
    sqlite_statement query(db.get(), std::string(CHALLENGE_COLUMNS) + "WHERE c.id = ?");
    query.bind(1, id);
    if (!query.row()) {
        return query.result().ok() ? refused("unknown challenge " + std::to_string(id)) : query.result();
    }
    row = challenge_row(query);
    return fill_challenge(db.get(), row);
}

status hill_backup(hill_db& db, const std::string& file)
{
    // The copy is made under another name in the same folder, so the rename at the end stays
    // within one file system and an older backup remains whole until then. The pid keeps backups
    // by two processes apart.
    const std::string temporary = file + ".tmp-" + std::to_string(getpid());
    sqlite3* target = nullptr;
    int result = sqlite3_open_v2(temporary.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string why;
    if (result == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", db.get(), "main");
        // A failure to start is recorded on the target's connection, so the message is read from
        // there and not from the source.
        if (backup == nullptr) {
            why = sqlite3_errmsg(target);
        } else {
            // Step by step, so a writer is not held off for the whole copy; a busy source is waited for.
            do {
                // Copies up to 256 pages. Busy and locked are passing states, retried after 20 ms
                // without a limit on the number of tries; any other code but SQLITE_OK ends the
                // loop.
                result = sqlite3_backup_step(backup, 256);
                if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
                    sqlite3_sleep(20);
                }
            } while (result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED);
            // The backup must be finished whether the copy succeeded or not, since the target
            // cannot be closed while a backup still uses it.
            sqlite3_backup_finish(backup);
            if (result != SQLITE_DONE) {
                why = sqlite3_errstr(result);
            }
        }
    } else {
        // The message belongs to the connection, so it has to be copied before the close below.
        why = target == nullptr ? "cannot open" : sqlite3_errmsg(target);
    }
    // SQLite may give back a handle even when opening failed, so the close is tried on every path;
    // closing a null handle does nothing. A reason found earlier is kept over this one.
    if (sqlite3_close(target) != SQLITE_OK && why.empty()) {
        why = "cannot close";
    }
    // The rename waits for a complete copy and a clean close, so `file` never names a half-written
    // database.
    if (why.empty() && std::rename(temporary.c_str(), file.c_str()) != 0) {
        why = "cannot rename " + temporary;
    }
    // After any failure the temporary file is removed, and an earlier backup under `file` is left
    // as it was.
    if (!why.empty()) {
        std::remove(temporary.c_str());
        return status_error(error_code::output_files, file + ": " + why);
    }
    return status_ok();
}

}  // namespace redtrace
