/*
 * Wraps a SQLite connection, its statements and its transactions in owning objects and turns
 * SQLite error codes into DbError. A Db compiles a Statement; values are bound by index from 1,
 * step() moves to a row, and the readers take columns of that row counted from 0. Statements and
 * transactions work on the Db's own handle, so they must be gone before the Db is.
 */
#include "core/db.h"

#include <utility>

namespace sandbox {

namespace {

// The message belongs to the connection's latest call, so this has to run before any other call on
// it.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3* db, StaticSql sql) : db_(db) {
    if (sqlite3_prepare_v2(db_, sql.text, -1, &stmt_, nullptr) != SQLITE_OK) {
        fail(db_, "prepare");
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// The source is left with a null statement, which sqlite3_finalize ignores, so the statement is
// finalized once.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, Blob value) {
    if (sqlite3_bind_blob64(stmt_, index, value.bytes.data(), value.bytes.size(),
                            SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
    // The pointer is fetched before the size, the order SQLite advises. Taking the size keeps
    // embedded NULs, and a NULL column gives an empty string.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

Db::Db(const std::string& path) {
    const int rc = sqlite3_open_v2(
        path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails. Its message is copied before the
        // close, and the close happens here because a throwing constructor never reaches the
        // destructor.
        std::string message =
            "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(message);
    }
    // Waits up to two seconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    // One file on disk: the default rollback journal leaves nothing behind between writes.
    exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = DELETE;");
}

Db::~Db() { sqlite3_close(db_); }

void Db::exec(StaticSql sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.text, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DbError("exec: " + text);
    }
}

void Db::wipe() {
    // SQLite's own reset: drops every schema object, however many areas the seed has grown.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, "VACUUM", nullptr, nullptr, &message);
    // Switched off before the result is checked, so a failed VACUUM does not leave the connection
    // in reset mode. VACUUM also fails inside an open transaction.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DbError("wipe: " + text);
    }
    exec("PRAGMA foreign_keys = ON;");
}

std::int64_t Db::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

int Db::changes() const { return sqlite3_changes(db_); }

// IMMEDIATE takes the write lock at once, so a busy database shows here and not halfway through
// the work.
Transaction::Transaction(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const DbError&) {
            // Nothing more to do: the connection already dropped the transaction.
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    done_ = true;
}

}  // namespace sandbox
