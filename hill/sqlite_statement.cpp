// Prepared statements and transactions over SQLite's C interface.
#include "hill/sqlite_statement.h"

#include <sqlite3.h>

namespace redtrace {

namespace {

// Wraps prepared statements so that the first SQLite failure is kept as a status and turns later
// binds and steps into no-ops. A caller can therefore prepare, chain binds and loop on row(), then
// check once through result() or run(). Column reads are valid only after row() has returned true.
// The transaction class tracks whether it is open and rolls back on destruction if it was not
// committed.
status sqlite_failure(sqlite3* db, std::string_view what)
{
    return status_error(error_code::hill_database, std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

sqlite_statement::sqlite_statement(sqlite3* db, std::string_view sql) : db_(db)
{
    // The length is passed because a string_view need not end in a zero byte. Only the first
    // statement of the text is compiled.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
        failure_ = sqlite_failure(db, "database");
    }
}

sqlite_statement::~sqlite_statement()
{
    sqlite3_finalize(statement_);
}

sqlite_statement& sqlite_statement::bind(int index, std::int64_t value)
{
    if (failure_.ok() && sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) {
        failure_ = sqlite_failure(db_, "database");
    }
    return *this;
}

sqlite_statement& sqlite_statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may be gone before the
    // first step.
    if (failure_.ok() &&
        sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        failure_ = sqlite_failure(db_, "database");
    }
    return *this;
}

sqlite_statement& sqlite_statement::bind_blob(int index, std::string_view bytes)
{
    if (failure_.ok() &&
        sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
        failure_ = sqlite_failure(db_, "database");
    }
    return *this;
}

sqlite_statement& sqlite_statement::bind_null(int index)
{
    if (failure_.ok() && sqlite3_bind_null(statement_, index) != SQLITE_OK) {
        failure_ = sqlite_failure(db_, "database");
    }
    return *this;
}

bool sqlite_statement::row()
{
    if (!failure_.ok()) {
        return false;
    }
    // Stepping again after the end would run the statement anew, so stop at the first false.
    const int stepped = sqlite3_step(statement_);
    if (stepped == SQLITE_ROW) {
        return true;
    }
    if (stepped != SQLITE_DONE) {
        failure_ = sqlite_failure(db_, "database");
    }
    return false;
}

status sqlite_statement::run()
{
    while (row()) {
    }
    return failure_;
}

status sqlite_statement::result() const
{
    return failure_;
}

void sqlite_statement::reset()
{
    // A kept failure survives reset. Otherwise the bindings become null, and each parameter must
    // be bound again.
    if (failure_.ok()) {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
}

std::int64_t sqlite_statement::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double sqlite_statement::real(int column) const
{
    return sqlite3_column_double(statement_, column);
}

std::string sqlite_statement::text(int column) const
{
    // Reading by length keeps embedded zero bytes. Null and empty values both give an empty
    // string; is_null tells them apart.
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes == nullptr ? std::string()
                            : std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

bool sqlite_statement::is_null(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

status sqlite_exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return sqlite_failure(db, "database");
    }
    return status_ok();
}

sqlite_transaction::~sqlite_transaction()
{
    if (open_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

status sqlite_transaction::begin()
{
    status begun = sqlite_exec(db_, "BEGIN IMMEDIATE");
    // Set only when BEGIN succeeded, so the destructor never rolls back a transaction this object
    // did not start.
    open_ = begun.ok();
    return begun;
}

status sqlite_transaction::commit()
{
    status committed = sqlite_exec(db_, "COMMIT");
    // After a failed COMMIT it stays open, leaving the destructor to roll back.
    if (committed.ok()) {
        open_ = false;
    }
    return committed;
}

}  // namespace redtrace
