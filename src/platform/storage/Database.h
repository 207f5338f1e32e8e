#pragma once
// A small SQLite database for the app's own records: statements with bound values, rows handed to a
// callback, transactions, and the schema version in the file's user_version. Opened in WAL mode, so a
// committed write survives the app being killed. Failures are reported as false with a message, never
// thrown.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace platform {

class Database {
  public:
    using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;
    using Row = std::vector<Value>;

    // Creates the file and its folders when missing; ":memory:" opens a database of this run only. Null,
    // with the reason in `error`, when the file cannot be opened.
    static std::unique_ptr<Database> Open(const std::filesystem::path& file, std::string* error = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs a statement (or several, without parameters).
    bool Exec(std::string_view sql);
    // Runs one statement with `args` bound to its ?s in order; each result row goes to `row`.
    bool Query(std::string_view sql, const std::vector<Value>& args = {},
               const std::function<void(const Row&)>& row = {});
    int64_t LastInsertId() const;

    int UserVersion();
    bool SetUserVersion(int version);

    // The message of the last failure.
    const std::string& error() const { return _error; }

    // Helpers for reading a row's cells; a NULL or another kind reads as the default.
    static int64_t Int(const Value& v, int64_t def = 0);
    static double Real(const Value& v, double def = 0);
    static std::string Text(const Value& v);
    static bool IsNull(const Value& v) { return std::holds_alternative<std::nullptr_t>(v); }

  private:
    explicit Database(sqlite3* db) : _db(db) {}
    bool Fail(std::string_view what);

    sqlite3* _db = nullptr;
    std::string _error;
};

}  // namespace platform
