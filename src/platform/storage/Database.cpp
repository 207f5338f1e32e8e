/*
 * Wraps one SQLite connection, which is closed with the object. Open sets the connection up and
 * makes a first read before handing it out, so the caller gets a database that has answered or
 * null with a reason. Exec runs plain SQL text, while Query runs one statement with bound
 * arguments and passes its rows to a callback; both log a failure and keep its message in _error.
 * Int, Real and Text then read single cells, with a fallback for other types.
 */
#include "platform/storage/Database.h"

#include <sqlite3.h>

#include "platform/base/Log.h"

namespace platform {

namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

std::unique_ptr<Database> Database::Open(const std::filesystem::path& file, std::string* error) {
    const bool memory = file == ":memory:";
    if (!memory) {
        std::error_code ec;
        // The error code keeps this from throwing; if the folder is still missing, the open below
        // fails and reports it.
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails; it holds the message and must
        // still be closed. Without a handle, the text comes from the result code.
        if (error) *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // From here the destructor closes the connection on the early returns.
    std::unique_ptr<Database> out(new Database(db));
    // An in-memory database can't use a write-ahead log, so it skips this step.
    if (!memory && !out->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;")) {
        if (error) *error = out->error();
        return nullptr;
    }
    // A file that is not a database fails on its first read.
    if (out->UserVersion() < 0) {
        if (error) *error = out->error();
        return nullptr;
    }
    return out;
}

Database::~Database() {
    if (_db) sqlite3_close(_db);
}

bool Database::Fail(std::string_view what) {
    _error = std::string(what) + ": " + sqlite3_errmsg(_db);
    Log::Warning("database: " + _error);
    return false;
}

bool Database::Exec(std::string_view sql) {
    char* message = nullptr;
    // The copy supplies the terminating zero that a string_view may lack. SQLite allocates the
    // message, so it is released with sqlite3_free.
    if (sqlite3_exec(_db, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        _error = message ? message : "error";
        sqlite3_free(message);
        Log::Warning("database: " + _error);
        return false;
    }
    return true;
}

bool Database::Query(std::string_view sql, const std::vector<Value>& args,
                     const std::function<void(const Row&)>& row) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so no terminator is needed. Only the first statement in the text is
    // compiled; anything after it is ignored.
    if (sqlite3_prepare_v2(_db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        return Fail("prepare");
    for (size_t i = 0; i < args.size(); ++i) {
        // SQLite numbers parameters from 1, so args[0] binds to the first placeholder.
        const int index = static_cast<int>(i + 1);
        const Value& v = args[i];
        if (std::holds_alternative<int64_t>(v)) {
            sqlite3_bind_int64(statement, index, std::get<int64_t>(v));
        } else if (std::holds_alternative<double>(v)) {
            sqlite3_bind_double(statement, index, std::get<double>(v));
        } else if (std::holds_alternative<std::string>(v)) {
            const auto& s = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
            sqlite3_bind_text64(statement, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            sqlite3_bind_null(statement, index);
        }
    }
    bool ok = true;
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // The message is read before the statement is finalized. Rows delivered before the
            // failure have already reached the callback.
            ok = Fail("step");
            break;
        }
        // Without a callback the statement still steps to its end, so writes take full effect.
        if (!row) continue;
        Row cells;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    cells.emplace_back(static_cast<int64_t>(sqlite3_column_int64(statement, c)));
                    break;
                case SQLITE_FLOAT:
                    cells.emplace_back(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_NULL:
                    cells.emplace_back(nullptr);
                    break;
                // Text and blobs both become strings. The byte count keeps embedded zeros, and it
                // is asked for after the text because fetching the text may convert the value.
                default: {
                    const auto* text = sqlite3_column_text(statement, c);
                    cells.emplace_back(
                        text ? std::string(reinterpret_cast<const char*>(text),
                                           static_cast<size_t>(sqlite3_column_bytes(statement, c)))
                             : std::string());
                }
            }
        }
        row(cells);
    }
    sqlite3_finalize(statement);
    return ok;
}

int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(_db);
}

int Database::UserVersion() {
    // Stays -1 when the query fails, which is how Open recognises a file it can't read.
    int version = -1;
    Query("PRAGMA user_version", {}, [&](const Row& r) { version = static_cast<int>(Int(r.at(0), -1)); });
    return version;
}

bool Database::SetUserVersion(int version) {
    return Exec("PRAGMA user_version=" + std::to_string(version));
}

int64_t Database::Int(const Value& v, int64_t def) {
    if (std::holds_alternative<int64_t>(v)) return std::get<int64_t>(v);
    // The fraction is cut off, not rounded: 2.9 gives 2.
    if (std::holds_alternative<double>(v)) return static_cast<int64_t>(std::get<double>(v));
    return def;
}

double Database::Real(const Value& v, double def) {
    if (std::holds_alternative<double>(v)) return std::get<double>(v);
    if (std::holds_alternative<int64_t>(v)) return static_cast<double>(std::get<int64_t>(v));
    return def;
}

std::string Database::Text(const Value& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

}  // namespace platform
