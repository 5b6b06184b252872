// Opening a hill database and the schema's versions, each a step from the one before.
#include "hill/hill_database.h"

#include <sqlite3.h>

#include <array>

#include "hill/sqlite_statement.h"

namespace redtrace {

namespace {

// Step k takes a database of version k to version k + 1. Steps are only ever added.
constexpr std::array<const char*, HILL_SCHEMA_VERSION> SCHEMA_STEPS = {
    // 0 -> 1: the hills, players, warriors and challenges.
    R"(
CREATE TABLE hills (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    core_size INTEGER NOT NULL,
    cycles INTEGER NOT NULL,
    max_processes INTEGER NOT NULL,
    max_length INTEGER NOT NULL,
    min_distance INTEGER NOT NULL,
    pspace_size INTEGER NOT NULL,
    rounds INTEGER NOT NULL,
    size INTEGER NOT NULL,
    open INTEGER NOT NULL,
    created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    token_sha256 BLOB NOT NULL,
    created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE TABLE challenges (
    id INTEGER PRIMARY KEY,
    hill_id INTEGER NOT NULL REFERENCES hills(id),
    player_id INTEGER NOT NULL REFERENCES players(id),
    file_name TEXT NOT NULL,
    source BLOB NOT NULL,
    seed INTEGER NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('queued', 'playing', 'done', 'failed')),
    submitted TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    claim_pid INTEGER,
    claim_start INTEGER,
    claims INTEGER NOT NULL DEFAULT 0,
    played INTEGER,
    finished TEXT,
    messages TEXT NOT NULL DEFAULT ''
);
CREATE INDEX challenges_by_status ON challenges(status, id);
CREATE TABLE warriors (
    id INTEGER PRIMARY KEY,
    hill_id INTEGER NOT NULL REFERENCES hills(id),
    challenge_id INTEGER NOT NULL UNIQUE REFERENCES challenges(id),
    player_id INTEGER NOT NULL REFERENCES players(id),
    name TEXT NOT NULL,
    author TEXT NOT NULL,
    source BLOB NOT NULL,
    load_file TEXT NOT NULL,
    entered TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    age INTEGER NOT NULL DEFAULT 0,
    on_hill INTEGER NOT NULL DEFAULT 1,
    left_challenge_id INTEGER REFERENCES challenges(id)
);
CREATE INDEX warriors_on_hill ON warriors(hill_id, on_hill, id);
CREATE TABLE challenge_opponents (
    challenge_id INTEGER NOT NULL REFERENCES challenges(id),
    position INTEGER NOT NULL,
    warrior_id INTEGER NOT NULL REFERENCES warriors(id),
    PRIMARY KEY (challenge_id, position)
);
CREATE TABLE pairings (
    challenge_id INTEGER NOT NULL REFERENCES challenges(id),
    hill_id INTEGER NOT NULL REFERENCES hills(id),
    challenger_id INTEGER NOT NULL REFERENCES warriors(id),
    opponent_id INTEGER NOT NULL REFERENCES warriors(id),
    wins_challenger INTEGER NOT NULL,
    wins_opponent INTEGER NOT NULL,
    ties INTEGER NOT NULL,
    PRIMARY KEY (challenge_id, opponent_id)
);
CREATE INDEX pairings_by_hill ON pairings(hill_id);
CREATE TABLE leavers (
    challenge_id INTEGER NOT NULL REFERENCES challenges(id),
    position INTEGER NOT NULL,
    warrior_id INTEGER NOT NULL REFERENCES warriors(id),
    PRIMARY KEY (challenge_id, position)
);
)",
    // 1 -> 2: a hill's limit of challenges per player and hour (0: none).
    R"(
ALTER TABLE hills ADD COLUMN challenges_per_hour INTEGER NOT NULL DEFAULT 0;
)",
    // 2 -> 3: where a warrior executed in the challenge it entered with, as decimal counts apart by
    // spaces, those elsewhere first, then those at each offset of its code ('' when unknown).
    R"(
ALTER TABLE warriors ADD COLUMN profile TEXT NOT NULL DEFAULT '';
)",
};

// Opens a connection, sets it up, and compares the stored version with HILL_SCHEMA_VERSION: a
// newer one is refused, an equal one is used as it is, and an older one goes through upgrade. The
// steps, the new version number and the commit belong to one transaction, so the number and the
// tables change together. Failures on the way are wrapped here, so that the message begins with
// the path.
status refused(const std::string& path, const std::string& why)
{
    return status_error(error_code::hill_database, path + ": " + why);
}

// Gives version 0 when the read fails, which is also the number of a new database, so callers must
// check the status before they use the version.
status read_version(sqlite3* db, int& version)
{
    sqlite_statement query(db, "PRAGMA user_version");
    version = query.row() ? static_cast<int>(query.integer(0)) : 0;
    return query.result();
}

// Brings the schema up to date in one transaction; the version is read again inside it, since
// another process may have done it meanwhile.
status upgrade(const std::string& path, sqlite3* db)
{
    sqlite_transaction transaction(db);
    status st = transaction.begin();
    int version = 0;
    if (st.ok()) {
        st = read_version(db, version);
    }
    if (!st.ok()) {
        return refused(path, st.message);
    }
    // SQLite reports user_version 0 both for a new file and for a database that never set it. An
    // empty sqlite_schema tells them apart; without this check the hill's tables would be added to
    // some other program's database.
    if (version == 0) {
        sqlite_statement tables(db, "SELECT count(*) FROM sqlite_schema");
        if (tables.row() && tables.integer(0) != 0) {
            return refused(path, "not a hill database (it holds other tables)");
        }
    }
    // Starts at the step whose index is the stored version: a database at version 1 runs steps 1
    // and 2 and ends at 3. If another process finished the upgrade while this one waited, the
    // version read above is already 3 and no step runs. A failing step returns before the commit,
    // so the steps before it are not committed either.
    for (int step = version; step < HILL_SCHEMA_VERSION; ++step) {
        st = sqlite_exec(db, SCHEMA_STEPS[static_cast<std::size_t>(step)]);
        if (!st.ok()) {
            return refused(path, "upgrading the schema from version " + std::to_string(step) + ": " + st.message);
        }
    }
    // PRAGMA takes no parameters; the value is this program's own constant.
    const std::string set_version = "PRAGMA user_version = " + std::to_string(HILL_SCHEMA_VERSION);
    // SQLite keeps user_version in the database file and changes it under the transaction, so this
    // must come before the commit. Set separately, a crash in between could leave new tables under
    // an old number, and the next open would run CREATE TABLE again and fail.
    st = sqlite_exec(db, set_version.c_str());
    if (st.ok()) {
        st = transaction.commit();
    }
    return st.ok() ? st : refused(path, st.message);
}

}  // namespace

void sqlite_closer::operator()(sqlite3* db) const
{
    // The v2 form accepts a connection that still has unfinalized statements and puts off the real
    // close until the last of them is finalized; plain sqlite3_close would return SQLITE_BUSY and
    // leave it open.
    sqlite3_close_v2(db);
}

status hill_open(const std::string& path, hill_db& db)
{
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it must still be closed, so
    // `db` takes ownership before the result is checked. The handle is null only when SQLite could
    // not allocate it, hence the fixed message below. After a failure `db` may still hold a
    // connection, so the status decides, not the handle.
    db.handle.reset(handle);
    db.path = path;
    if (opened != SQLITE_OK) {
        return refused(path, handle == nullptr ? "cannot open the database" : sqlite3_errmsg(handle));
    }
    sqlite3_busy_timeout(handle, 10000);
    // WAL mode stays with the file, but foreign_keys and synchronous belong to the connection and
    // must be set at each open. This has to happen outside a transaction, where foreign_keys would
    // be silently ignored, and so before upgrade begins one.
    for (const char* setting : {"PRAGMA journal_mode = WAL", "PRAGMA foreign_keys = ON", "PRAGMA synchronous = FULL"}) {
        if (status st = sqlite_exec(handle, setting); !st.ok()) {
            return refused(path, st.message);
        }
    }
    int version = 0;
    if (status st = read_version(handle, version); !st.ok()) {
        return refused(path, st.message);
    }
    if (version > HILL_SCHEMA_VERSION) {
        return refused(path, "the database's schema is version " + std::to_string(version) +
                                 "; this program knows versions up to " + std::to_string(HILL_SCHEMA_VERSION));
    }
    // A database already at the current version returns without starting the upgrade's
    // transaction, so ordinary opens do not wait for a writer here.
    return version < HILL_SCHEMA_VERSION ? upgrade(path, handle) : status_ok();
}

status hill_schema_version(const hill_db& db, int& version)
{
    return read_version(db.get(), version);
}

}  // namespace redtrace
