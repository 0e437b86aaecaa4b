// A small RAII owner for one SQLite connection and its prepared statements.
//
// Every statement text must be a compile-time constant (StaticSql has a consteval constructor),
// so nothing a request carries can change the shape of a statement: request values only ever
// reach SQLite as bound parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sandbox {

// Raised for failures of the database itself (disk, corrupt file, a broken statement); the
// request boundary turns it into an envelope error.
class DbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct StaticSql {
    consteval StaticSql(const char* sql) : text(sql) {}
    const char* text;
};

struct Blob {
    std::string_view bytes;
};

class Statement {
  public:
    Statement(sqlite3* db, StaticSql sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view(value));
    }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, Blob value);
    Statement& bind(int index, std::nullptr_t);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    // Advances to the next row; false once the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    bool is_null(int column) const;
    std::int64_t int64(int column) const;
    std::string text(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Db {
  public:
    // Opens (creating when missing) the database file.
    explicit Db(const std::string& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    template <typename... Args>
    Statement prepare(StaticSql sql, const Args&... args) {
        Statement statement(db_, sql);
        int index = 1;
        (statement.bind(index++, args), ...);
        return statement;
    }

    // Runs one or more constant statements with no parameters (schema, pragmas).
    void exec(StaticSql sql);

    // Empties the database: every table, index and row goes.
    void wipe();

    std::int64_t last_insert_id() const;
    int changes() const;

  private:
    sqlite3* db_ = nullptr;
};

// Rolls back unless commit() was called.
class Transaction {
  public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    Db& db_;
    bool done_ = false;
};

}  // namespace sandbox
