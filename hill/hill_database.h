// A hill database: one SQLite connection, opened with the store's settings and its schema brought up to date.
#pragma once

#include <memory>
#include <string>

#include "common/status.h"

struct sqlite3;

namespace redtrace {

// The schema version this code reads and writes (SQLite's user_version).
constexpr int HILL_SCHEMA_VERSION = 3;

struct sqlite_closer {
    void operator()(sqlite3* db) const;
};

// One connection: use it from one thread at a time (a server opens one per thread).
struct hill_db {
    std::unique_ptr<sqlite3, sqlite_closer> handle;
    std::string path;
    sqlite3* get() const { return handle.get(); }
};

// Opens (or makes) the database at `path`: WAL, foreign keys on, synchronous=FULL, waits up to
// ten seconds for another writer. An empty database gets the schema; an older version is
// brought up to date in one transaction; a newer one, or a file that is not a hill's database,
// is refused (error_code::hill_database, the message naming `path`).
status hill_open(const std::string& path, hill_db& db);

// The database's schema version as stored.
status hill_schema_version(const hill_db& db, int& version);

}  // namespace redtrace
