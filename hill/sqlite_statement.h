// A prepared SQLite statement with bound parameters, and the transaction helpers of the store (internal).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace redtrace {

// One statement of `db`; every value goes in through bind, never into the SQL text.
class sqlite_statement {
public:
    sqlite_statement(sqlite3* db, std::string_view sql);
    ~sqlite_statement();
    sqlite_statement(const sqlite_statement&) = delete;
    sqlite_statement& operator=(const sqlite_statement&) = delete;

    // Parameters are numbered from 1, in the order of the SQL's "?".
    sqlite_statement& bind(int index, std::int64_t value);
    sqlite_statement& bind(int index, std::string_view text);
    sqlite_statement& bind_blob(int index, std::string_view bytes);
    sqlite_statement& bind_null(int index);

    // Steps once: true while a row is there. A failure is kept and ends the steps.
    bool row();
    // Runs the statement to its end.
    status run();
    // The first failure met by prepare, bind or step, or ok.
    status result() const;
    void reset();

    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    bool is_null(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    status failure_;
};

// Runs SQL without parameters (BEGIN, COMMIT, pragmas and the schema).
status sqlite_exec(sqlite3* db, const char* sql);

// A transaction that rolls back unless committed.
class sqlite_transaction {
public:
    explicit sqlite_transaction(sqlite3* db) : db_(db) {}
    ~sqlite_transaction();
    sqlite_transaction(const sqlite_transaction&) = delete;
    sqlite_transaction& operator=(const sqlite_transaction&) = delete;

    // BEGIN IMMEDIATE: the write lock is taken at once, so a reader never has to upgrade.
    status begin();
    status commit();

private:
    sqlite3* db_;
    bool open_ = false;
};

}  // namespace redtrace
