#pragma once
// One prepared SQLite statement with bound parameters, finalised on destruction. Values only ever reach SQL
// through the Bind calls; errors throw std::runtime_error with SQLite's message.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, as in SQLite.
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& BindOptional(int index, const std::optional<std::string>& text);

    // True while a row is ready to read; false once the statement is done.
    bool Step();
    // Steps a statement that returns no rows.
    void Run();

    bool IsNull(int column) const;
    std::string Text(int column) const;
    std::optional<std::string> OptionalText(int column) const;
    std::int64_t Int(int column) const;

    [[noreturn]] static void Fail(sqlite3* db, std::string_view what);

  private:
    sqlite3* _db;
    sqlite3_stmt* _statement = nullptr;
};
