#include "platform/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/io/Files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;
constexpr const char* kMemory = ":memory:";
// Long enough to ride out another instance's checkpoint, short enough that a stuck lock does not look
// like a hung app.
constexpr int kBusyTimeoutMs = 5000;

// Clears the statement's row and bindings however the caller leaves, so no statement keeps a read open
// (which would stop WAL checkpoints) or points at a caller's buffer.
class StatementReset {
  public:
    explicit StatementReset(sqlite3_stmt* statement) : _statement(statement) {}
    ~StatementReset() {
        if (_statement) {
            sqlite3_reset(_statement);
            sqlite3_clear_bindings(_statement);
        }
    }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

  private:
    sqlite3_stmt* _statement;
};

// An empty view may have a null data pointer, which SQLite would bind as NULL rather than as "".
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text64(statement, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Runs a statement without parameters and keeps the first column of its first row.
int QueryFirst(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement);
    out = rc == SQLITE_ROW ? ColumnText(statement, 0) : std::string();
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool IsTransient(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
        case SQLITE_FULL:
            return true;
        default:
            return false;
    }
}

std::string UtcStamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(Application::Now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The damaged file is evidence worth keeping, so it is renamed next to the store, never replaced or
// deleted. Its -wal and -shm go with it: left behind, SQLite would replay them into the fresh store.
std::optional<fs::path> MoveAside(const fs::path& file) {
    static constexpr const char* kSiblings[] = {"-wal", "-shm"};
    const std::string base = file.string() + ".corrupt-" + UtcStamp();
    std::string aside = base;
    for (int n = 2; Exists(aside) || Exists(aside + "-wal") || Exists(aside + "-shm"); ++n)
        aside = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        Log::Error("Could not move " + file.string() + " aside: " + ec.message());
        return std::nullopt;
    }
    for (const char* suffix : kSiblings) {
        const fs::path sibling = file.string() + suffix;
        if (!Exists(sibling)) continue;
        fs::rename(sibling, aside + suffix, ec);
        if (ec) {
            Log::Error("Could not move " + sibling.string() + " aside: " + ec.message());
            return std::nullopt;
        }
    }
    return fs::path(aside);
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path dbFile) : _file(std::move(dbFile)) {
    OpenError error;
    if (_file == kMemory) {
        if (!TryOpen(kMemory, false, error))
            Log::Error("Could not open in-memory preferences: " + error.reason);
        return;
    }
    // The session token lives here: folder and files for this user only. SQLite gives the WAL and shared
    // memory files the database file's mode.
    std::string folderError;
    if (_file.has_parent_path() && !Files::CreatePrivateFolders(_file.parent_path(), &folderError))
        Log::Error("Could not create the preferences folder: " + folderError);
    std::string fileError;
    if (!Files::MakePrivateFile(_file, &fileError)) Log::Warning("Preferences file: " + fileError);

    if (TryOpen(_file.string(), true, error)) {
        _persistent = true;
        return;
    }
    std::error_code ec;
    if (!error.transient && fs::is_regular_file(_file, ec)) {
        Log::Error("Preferences file " + _file.string() + " is unusable: " + error.reason);
        if (auto aside = MoveAside(_file)) {
            Log::Error("Moved it to " + aside->string() + " and started with fresh preferences");
            Files::MakePrivateFile(_file);
            if (TryOpen(_file.string(), true, error)) {
                _persistent = true;
                return;
            }
        }
    }
    Log::Error("Could not open preferences file " + _file.string() + " (" + error.reason +
               "); preferences are kept in memory and lost when the app exits");
    if (!TryOpen(kMemory, false, error))
        Log::Error("Could not open in-memory preferences either (" + error.reason + "); nothing is kept");
}

PrefsStore::~PrefsStore() {
    Close();
}

bool PrefsStore::TryOpen(const std::string& target, bool persistent, OpenError& error) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (persistent ? 0 : SQLITE_OPEN_MEMORY);
    const int rc = sqlite3_open_v2(target.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        error = {_db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc), IsTransient(rc)};
        Close();
        return false;
    }
    if (!Configure(persistent, error) || !PrepareStatements(error)) {
        Close();
        return false;
    }
    return true;
}

bool PrefsStore::Configure(bool persistent, OpenError& error) {
    auto failed = [&](int rc, std::string_view what) {
        error = {std::string(what) + ": " + sqlite3_errmsg(_db), IsTransient(rc)};
        return false;
    };
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint: that would write into it and delete
    // its -wal, destroying what is moved aside.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite quietly opens a file it may not write read-only; every later change would then fail.
    if (sqlite3_db_readonly(_db, "main") == 1) {
        error = {"the file is read-only", false};
        return false;
    }

    // Everything up to the journal switch only reads, so a file that turns out not to be ours is moved
    // aside exactly as it was found. The first read is also where a file that is no database fails.
    std::string out;
    if (int rc = QueryFirst(_db, "PRAGMA quick_check", out); rc != SQLITE_OK)
        return failed(rc, "quick_check");
    if (out != "ok") {
        error = {"quick_check: " + out, false};
        return false;
    }
    std::string version;
    std::string objects;
    if (int rc = QueryFirst(_db, "PRAGMA user_version", version); rc != SQLITE_OK)
        return failed(rc, "user_version");
    if (int rc = QueryFirst(_db, "SELECT count(*) FROM sqlite_master", objects); rc != SQLITE_OK)
        return failed(rc, "schema");
    const bool fresh = version == "0" && objects == "0";
    if (!fresh) {
        // A unique key is what lets INSERT OR REPLACE keep one value per key.
        std::string columns;
        const char* columnsSql =
            "SELECT count(*) FROM pragma_table_info('prefs') "
            "WHERE (name = 'key' AND pk = 1) OR name IN ('int_value', 'str_value')";
        if (int rc = QueryFirst(_db, columnsSql, columns); rc != SQLITE_OK) return failed(rc, "schema");
        if (columns != "3" || version == "0") {
            error = {"not a preferences database (user_version " + version + ")", false};
            return false;
        }
        if (std::strtoll(version.c_str(), nullptr, 10) > kSchemaVersion)
            Log::Warning("Preferences were written by a newer version of the app (schema " + version + ")");
    }

    if (persistent) {
        if (int rc = QueryFirst(_db, "PRAGMA journal_mode=WAL", out); rc != SQLITE_OK)
            return failed(rc, "journal mode");
        if (out != "wal")
            Log::Warning("Preferences use the '" + out + "' journal: WAL is not available here");
    }
    // FULL also syncs the WAL on every commit, so a committed value survives power loss, not just a crash.
    if (int rc = QueryFirst(_db, "PRAGMA synchronous=FULL", out); rc != SQLITE_OK)
        return failed(rc, "synchronous");

    if (fresh) {
        // IF NOT EXISTS because another instance may create the table between our look and our lock.
        const char* create =
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, str_value "
            "TEXT);"
            "PRAGMA user_version=1;"
            "COMMIT;";
        if (int rc = sqlite3_exec(_db, create, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            failed(rc, "creating the table");
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
}

bool PrefsStore::PrepareStatements(OpenError& error) {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&_get, "SELECT int_value, str_value FROM prefs WHERE key = ?1"},
        {&_setInt, "INSERT OR REPLACE INTO prefs(key, int_value, str_value) VALUES(?1, ?2, NULL)"},
        {&_setString, "INSERT OR REPLACE INTO prefs(key, int_value, str_value) VALUES(?1, NULL, ?2)"},
        {&_delete, "DELETE FROM prefs WHERE key = ?1"},
        {&_deleteAll, "DELETE FROM prefs"},
        {&_all, "SELECT key, int_value, str_value FROM prefs ORDER BY key"},
    };
    for (const auto& [statement, sql] : statements) {
        if (int rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
            rc != SQLITE_OK) {
            error = {std::string("preparing statements: ") + sqlite3_errmsg(_db), IsTransient(rc)};
            return false;
        }
    }
    return true;
}

void PrefsStore::Close() {
    for (sqlite3_stmt** statement : {&_get, &_setInt, &_setString, &_delete, &_deleteAll, &_all}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(_db);
    _db = nullptr;
}

bool PrefsStore::Find(std::string_view key) const {
    if (!_get) return false;
    BindText(_get, 1, key);
    const int rc = sqlite3_step(_get);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE)
        Log::Error("Could not read preference \"" + std::string(key) + "\": " + sqlite3_errmsg(_db));
    return false;
}

bool PrefsStore::Step(sqlite3_stmt* statement, std::string_view action, std::string_view key) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return true;
    Log::Error("Could not " + std::string(action) + " preference \"" + std::string(key) +
               "\": " + sqlite3_errmsg(_db));
    return false;
}

bool PrefsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    StatementReset reset(_get);
    return Find(key);
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t def) const {
    std::lock_guard lock(_mutex);
    StatementReset reset(_get);
    if (!Find(key) || sqlite3_column_type(_get, 0) != SQLITE_INTEGER) return def;
    const sqlite3_int64 value = sqlite3_column_int64(_get, 0);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        Log::Warning("Preference \"" + std::string(key) + "\" is out of the 32-bit range");
        return def;
    }
    return static_cast<int32_t>(value);
}

std::string PrefsStore::GetString(std::string_view key, std::string_view def) const {
    std::lock_guard lock(_mutex);
    StatementReset reset(_get);
    if (!Find(key) || sqlite3_column_type(_get, 1) != SQLITE_TEXT) return std::string(def);
    return ColumnText(_get, 1);
}

bool PrefsStore::SetInt(std::string_view key, int32_t value) {
    std::lock_guard lock(_mutex);
    if (!_setInt) return false;
    StatementReset reset(_setInt);
    BindText(_setInt, 1, key);
    sqlite3_bind_int64(_setInt, 2, value);
    return Step(_setInt, "save", key);
}

bool PrefsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(_mutex);
    if (!_setString) return false;
    StatementReset reset(_setString);
    BindText(_setString, 1, key);
    BindText(_setString, 2, value);
    return Step(_setString, "save", key);
}

bool PrefsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(_mutex);
    if (!_delete) return false;
    StatementReset reset(_delete);
    BindText(_delete, 1, key);
    return Step(_delete, "delete", key);
}

bool PrefsStore::DeleteAll() {
    std::lock_guard lock(_mutex);
    if (!_deleteAll) return false;
    StatementReset reset(_deleteAll);
    return Step(_deleteAll, "delete", "*");
}

std::vector<PrefsStore::Entry> PrefsStore::All() const {
    std::lock_guard lock(_mutex);
    std::vector<Entry> entries;
    if (!_all) return entries;
    StatementReset reset(_all);
    int rc;
    while ((rc = sqlite3_step(_all)) == SQLITE_ROW) {
        Entry entry;
        entry.key = ColumnText(_all, 0);
        if (sqlite3_column_type(_all, 1) == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(_all, 1);
            if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
                continue;
            entry.isInt = true;
            entry.intValue = static_cast<int32_t>(value);
        } else {
            entry.stringValue = ColumnText(_all, 2);
        }
        entries.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE) Log::Error(std::string("Could not list preferences: ") + sqlite3_errmsg(_db));
    return entries;
}

}  // namespace platform
