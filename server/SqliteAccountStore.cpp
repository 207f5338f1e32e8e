#include "SqliteAccountStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "SqliteStatement.h"

namespace fs = std::filesystem;

namespace {

// Each entry moves the schema one version up; entry i turns version i into version i + 1. Append, never
// edit: databases in the field have already run the earlier ones.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    phone TEXT NOT NULL UNIQUE,
    password_hash TEXT,
    user_type TEXT NOT NULL DEFAULT '',
    device_type TEXT NOT NULL DEFAULT '',
    vision_labels TEXT,
    vision_labels_at INTEGER,
    created_at INTEGER NOT NULL,
    last_login_at INTEGER NOT NULL
);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_user ON sessions(user_id);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE sms_codes (
    phone TEXT NOT NULL,
    type TEXT NOT NULL,
    salt TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    sent_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    failed_tries INTEGER NOT NULL DEFAULT 0,
    used INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (phone, type)
);
CREATE TABLE feedback (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    content TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX feedback_by_user ON feedback(user_id);
)sql",
    R"sql(
CREATE INDEX sms_codes_by_sent_at ON sms_codes(sent_at);
CREATE TABLE limit_counts (
    key TEXT NOT NULL,
    window INTEGER NOT NULL,
    window_start INTEGER NOT NULL,
    ends_at INTEGER NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (key, window, window_start)
);
CREATE INDEX limit_counts_by_end ON limit_counts(ends_at);
CREATE TABLE failures (
    key TEXT PRIMARY KEY,
    count INTEGER NOT NULL,
    last_at INTEGER NOT NULL
);
CREATE INDEX failures_by_last_at ON failures(last_at);
)sql",
};

// Follows the length of the list, so appending a migration raises the version by itself. With two
// entries it is 2.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// The start of the fixed window of `window` seconds that holds `now`; a window under a second is one second.
std::int64_t WindowStart(std::int64_t now, std::int64_t window) {
    // Also keeps the remainder below from dividing by zero.
    window = std::max<std::int64_t>(window, 1);
    // With now = 130 and window = 60 the remainder is 10 and the start is 120.
    std::int64_t start = now - now % window;
    // In C++ the remainder takes the sign of `now`, so negative times round towards zero and need
    // one more step back: for -10 and 60 the start comes out as 0 and is corrected to -60.
    return now < 0 && now % window != 0 ? start - window : start;
}

// FindUserWhere reads these columns by position, so their order and its indexes must change
// together. The trailing space separates the WHERE clause it appends.
constexpr const char* kUserColumns =
    "SELECT id, phone, password_hash, user_type, device_type, vision_labels FROM users ";

}  // namespace

// Throws std::runtime_error when the database cannot be used. A destructor does not run for an
// object whose constructor threw, so each failure path after the open closes _db itself.
SqliteAccountStore::SqliteAccountStore(const std::filesystem::path& file) {
    // The special name ":memory:" has no file or folder to prepare.
    if (file != ":memory:") PrepareFile(file);
    if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails; it carries the error text
        // and still has to be closed. It is null only when memory ran out, and closing null does
        // nothing. The text is copied before the close that would invalidate it.
        std::string message = "cannot open the database ";
        message.append(file.string()).append(": ").append(_db ? sqlite3_errmsg(_db) : "out of memory");
        sqlite3_close(_db);
        throw std::runtime_error(message);
    }
    try {
        // SQLite opens a file it may not write read-only without a word; a server on it would answer every
        // write with an error, so it does not start.
        if (sqlite3_db_readonly(_db, "main") == 1) {
            std::string message = "the database ";
            message.append(file.string()).append(" cannot be written");
            throw std::runtime_error(message);
        }
        // A second server on the same file waits for the other's write instead of failing at once.
        sqlite3_busy_timeout(_db, 5000);
        // Switching a new file to WAL needs the file to itself, and SQLite answers "locked" at once, without
        // the busy handler, while another server is doing the same: try again for as long as a busy write
        // may take.
        for (int tries = 0;; ++tries) {
            try {
                Exec("PRAGMA journal_mode = WAL");
                break;
            } catch (const std::runtime_error&) {
                int code = sqlite3_errcode(_db);
                // 500 pauses of 10 ms make 5 seconds, the same as the busy timeout above. Errors
                // other than busy or locked are passed on at once, since waiting would not cure
                // them.
                if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || tries >= 500) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        // In WAL mode this level keeps the database consistent through a power cut, though the
        // latest commits may be lost. In return a commit need not wait for the disk.
        Exec("PRAGMA synchronous = NORMAL");
        // SQLite leaves foreign keys off unless each connection turns them on, and ignores the
        // switch inside a transaction, so it stands before Migrate. DeleteUser depends on it for
        // its cascades.
        Exec("PRAGMA foreign_keys = ON");
        Migrate();
    } catch (const std::runtime_error& e) {
        // A folder without room for the journal files, a full disk: the same plain reason as a read-only
        // file.
        int code = sqlite3_errcode(_db) & 0xff;
        sqlite3_close(_db);
        if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM ||
            code == SQLITE_IOERR || code == SQLITE_FULL)
            throw std::runtime_error("the database " + file.string() + " cannot be written (" + e.what() +
                                     ")");
        // Other failures, such as a schema newer than this server, keep their own message.
        throw;
    } catch (...) {
        sqlite3_close(_db);
        throw;
    }
}

void SqliteAccountStore::PrepareFile(const std::filesystem::path& file) {
    // Phone numbers, password hashes, children's vision labels and feedback: the folder is made for the
    // server's user alone and the file (with its -wal and -shm files, which SQLite gives the same mode) too.
    // Folders that already exist are left as they are.
    fs::path folder = file.parent_path();
    // Collected from the deepest folder upwards. For "/a/b/c/x.db" with only "/a" present the list
    // is "/a/b/c", "/a/b".
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path at = folder; !at.empty() && !fs::exists(at, ec); at = at.parent_path()) {
        missing.push_back(at);
        // The root is its own parent, so without this stop the walk would not end if the root were
        // reported missing. A relative path ends at the empty path instead.
        if (at == at.parent_path()) break;
    }
    // Walks the list backwards so that each parent exists before its child. EEXIST is accepted
    // because another process may have made the folder since the check.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create the database folder " + it->string() + ": " +
                                     std::strerror(errno));
    // Creating the file here, before SQLite does, gives it its narrow mode from the first moment.
    // There is no O_TRUNC, so an existing database keeps its content.
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file that cannot be opened for writing is reported by SQLite below, with the whole story.
        if (errno == EACCES || errno == EROFS || errno == EPERM) return;
        throw std::runtime_error("cannot open the database " + file.string() + ": " + std::strerror(errno));
    }
    // Masking with 0700 drops the group and other bits and leaves the owner's: 0644 becomes 0600.
    // A file that belongs to another user keeps its mode.
    struct stat info {};
    // An older server created the file 0644; tighten what is ours.
    if (fstat(fd, &info) == 0 && (info.st_mode & 077) != 0 && info.st_uid == geteuid())
        fchmod(fd, info.st_mode & 0700);
    // Must happen before SQLite opens the file: closing any descriptor of a file releases all
    // POSIX locks the process holds on it, including those SQLite would have taken.
    close(fd);
}

SqliteAccountStore::~SqliteAccountStore() {
    sqlite3_close(_db);
}

int SqliteAccountStore::SchemaVersion() {
    return kSchemaVersion;
}

// sqlite3_exec runs every statement in the text, so a whole migration fits in one call. Result
// rows are dropped and nothing can be bound, so this is for fixed SQL, not for values from
// requests.
void SqliteAccountStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = "sqlite: ";
        // The text must be copied before sqlite3_free releases it. Freeing null does nothing.
        message.append(error ? error : sqlite3_errmsg(_db)).append(" (").append(sql).append(")");
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// Commits when `work` returns and rolls back when it throws, passing the exception on. IMMEDIATE
// takes the write lock at the start, so what `work` reads cannot be changed by another process
// before it writes. Calls cannot be nested, because SQLite refuses a BEGIN inside a transaction.
void SqliteAccountStore::InTransaction(const std::function<void()>& work) {
    Exec("BEGIN IMMEDIATE");
    try {
        work();
        Exec("COMMIT");
    } catch (...) {
        // Calls SQLite directly and ignores the result: some errors have already rolled the
        // transaction back, and an exception from Exec here would replace the one that tells what
        // went wrong.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// All outstanding steps and the new version number commit together, so a failed step leaves the
// database at its old version with its old tables.
void SqliteAccountStore::Migrate() {
    // The version is read inside the write transaction: two servers starting on one new file must not both
    // create the tables.
    InTransaction([&] {
        SqliteStatement read(_db, "PRAGMA user_version");
        // A new database reports version 0, which is also the index of the first migration.
        int version = read.Step() ? static_cast<int>(read.Int(0)) : 0;
        // A newer schema may differ in ways this code does not know, so it is refused. The
        // exception rolls the transaction back with nothing changed.
        if (version > kSchemaVersion) {
            std::string message = "the database has schema version ";
            message.append(std::to_string(version))
                .append(", newer than this server's ")
                .append(std::to_string(kSchemaVersion));
            throw std::runtime_error(message);
        }
        // A new file runs entries 0 and 1; a file at version 1 runs only entry 1; one at version 2
        // runs none.
        for (; version < kSchemaVersion; ++version)
            Exec(kMigrations[version]);
        // Written even when it is already right: a database whose file, folder or disk refuses writes fails
        // here, at start, rather than on the first request that writes. PRAGMA takes no bound parameters; the
        // value is our own integer.
        std::string bump = "PRAGMA user_version = ";
        bump.append(std::to_string(kSchemaVersion));
        Exec(bump.c_str());
    });
}

// `where` becomes part of the SQL, so it must be fixed text with placeholders, and values go in
// through `bind`. Only the first row is read, which is enough because both callers search by a
// unique column. The caller must hold _mutex.
std::optional<AccountStore::User> SqliteAccountStore::FindUserWhere(
    const char* where, const std::function<void(SqliteStatement&)>& bind) {
    std::string sql = kUserColumns;
    sql.append(where);
    SqliteStatement statement(_db, sql);
    bind(statement);
    if (!statement.Step()) return std::nullopt;
    User user;
    user.id = statement.Int(0);
    user.phone = statement.Text(1);
    // Stays null until SetPasswordHash has run, since CreateUser inserts no password. The vision
    // labels likewise start as null.
    user.passwordHash = statement.OptionalText(2);
    user.userType = statement.Text(3);
    user.deviceType = statement.Text(4);
    user.visionLabels = statement.OptionalText(5);
    return user;
}

std::optional<AccountStore::User> SqliteAccountStore::FindUser(const std::string& phone) {
    std::lock_guard lock(_mutex);
    return FindUserWhere("WHERE phone = ?1", [&](SqliteStatement& s) { s.Bind(1, phone); });
}

std::optional<AccountStore::User> SqliteAccountStore::FindUser(std::int64_t id) {
    std::lock_guard lock(_mutex);
    return FindUserWhere("WHERE id = ?1", [&](SqliteStatement& s) { s.Bind(1, id); });
}

// The number is bound once as ?4 and fills both the creation and the last login time. The UNIQUE
// constraint on phone refuses a second row for the same number.
std::int64_t SqliteAccountStore::CreateUser(const std::string& phone, const std::string& userType,
                                            const std::string& deviceType, std::int64_t now) {
    std::lock_guard lock(_mutex);
    SqliteStatement statement(_db,
                              "INSERT INTO users (phone, user_type, device_type, created_at, last_login_at) "
                              "VALUES (?1, ?2, ?3, ?4, ?4)");
    statement.Bind(1, phone).Bind(2, userType).Bind(3, deviceType).Bind(4, now).Run();
    // The value belongs to the connection, not to the statement, so it must be read before the
    // lock is released and another insert can change it.
    return sqlite3_last_insert_rowid(_db);
}

void SqliteAccountStore::RecordLogin(std::int64_t userId, const std::string& deviceType, std::int64_t now) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "UPDATE users SET device_type = ?2, last_login_at = ?3 WHERE id = ?1")
        .Bind(1, userId)
        .Bind(2, deviceType)
        .Bind(3, now)
        .Run();
}

bool SqliteAccountStore::SetPasswordHash(std::int64_t userId, const std::string& hash) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "UPDATE users SET password_hash = ?2 WHERE id = ?1")
        .Bind(1, userId)
        .Bind(2, hash)
        .Run();
    // SQLite counts the rows the WHERE clause matched, even if the hash was the same as before, so
    // false means that there is no such user. Like the row id above, the count must be read under
    // the same lock.
    return sqlite3_changes(_db) > 0;
}

void SqliteAccountStore::SetVisionLabels(std::int64_t userId, const std::string& labels, std::int64_t now) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "UPDATE users SET vision_labels = ?2, vision_labels_at = ?3 WHERE id = ?1")
        .Bind(1, userId)
        .Bind(2, labels)
        .Bind(3, now)
        .Run();
}

void SqliteAccountStore::AddFeedback(std::int64_t userId, const std::string& content, std::int64_t now) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "INSERT INTO feedback (user_id, content, created_at) VALUES (?1, ?2, ?3)")
        .Bind(1, userId)
        .Bind(2, content)
        .Bind(3, now)
        .Run();
}

std::vector<std::string> SqliteAccountStore::ListFeedback(std::int64_t userId) {
    std::lock_guard lock(_mutex);
    // Ids grow with each insert, so ordering by id gives the oldest feedback first, even for
    // entries of the same second.
    SqliteStatement statement(_db, "SELECT content FROM feedback WHERE user_id = ?1 ORDER BY id");
    statement.Bind(1, userId);
    std::vector<std::string> contents;
    while (statement.Step())
        contents.push_back(statement.Text(0));
    return contents;
}

// Codes are keyed by phone and have no foreign key to the user, so no cascade reaches them. They
// go first because the subquery needs the user's row to find the phone. An unknown id yields NULL
// there, which equals nothing, so neither statement deletes a row.
void SqliteAccountStore::DeleteUser(std::int64_t userId) {
    std::lock_guard lock(_mutex);
    InTransaction([&] {
        SqliteStatement(_db, "DELETE FROM sms_codes WHERE phone = (SELECT phone FROM users WHERE id = ?1)")
            .Bind(1, userId)
            .Run();
        // Sessions and feedback go with the row (ON DELETE CASCADE).
        SqliteStatement(_db, "DELETE FROM users WHERE id = ?1").Bind(1, userId).Run();
    });
}

// Phone and type form the primary key, so a new code replaces the earlier one for the same
// purpose, and its tries and used flag with it. A code of the other type is untouched.
void SqliteAccountStore::PutCode(const Code& code) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db,
                    "INSERT OR REPLACE INTO sms_codes "
                    "(phone, type, salt, code_hash, sent_at, expires_at, failed_tries, used) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .Bind(1, code.phone)
        .Bind(2, code.type)
        .Bind(3, code.salt)
        .Bind(4, code.hash)
        .Bind(5, code.sentAt)
        .Bind(6, code.expiresAt)
        .Bind(7, static_cast<std::int64_t>(code.failedTries))
        .Bind(8, static_cast<std::int64_t>(code.used))
        .Run();
}

// Returns the stored row as it is: expired, used and often-tried codes are found too, and the
// caller judges them from the fields.
std::optional<AccountStore::Code> SqliteAccountStore::FindCode(const std::string& phone,
                                                               const std::string& type) {
    std::lock_guard lock(_mutex);
    SqliteStatement statement(
        _db,
        "SELECT salt, code_hash, sent_at, expires_at, failed_tries, used FROM sms_codes "
        "WHERE phone = ?1 AND type = ?2");
    statement.Bind(1, phone).Bind(2, type);
    if (!statement.Step()) return std::nullopt;
    Code code;
    code.phone = phone;
    code.type = type;
    code.salt = statement.Text(0);
    code.hash = statement.Text(1);
    code.sentAt = statement.Int(2);
    code.expiresAt = statement.Int(3);
    code.failedTries = static_cast<int>(statement.Int(4));
    code.used = statement.Int(5) != 0;
    return code;
}

// Stores the given total of failed tries and does not add to the stored one. When the code no
// longer exists, nothing changes.
void SqliteAccountStore::UpdateCode(const std::string& phone, const std::string& type, int failedTries,
                                    bool used) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "UPDATE sms_codes SET failed_tries = ?3, used = ?4 WHERE phone = ?1 AND type = ?2")
        .Bind(1, phone)
        .Bind(2, type)
        .Bind(3, static_cast<std::int64_t>(failedTries))
        .Bind(4, static_cast<std::int64_t>(used))
        .Run();
}

// Takes the sending time away with the row, so LastCodeSentAt no longer counts this code.
void SqliteAccountStore::DeleteCode(const std::string& phone, const std::string& type) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "DELETE FROM sms_codes WHERE phone = ?1 AND type = ?2")
        .Bind(1, phone)
        .Bind(2, type)
        .Run();
}

std::optional<std::int64_t> SqliteAccountStore::LastCodeSentAt(const std::string& phone) {
    std::lock_guard lock(_mutex);
    SqliteStatement statement(_db, "SELECT MAX(sent_at) FROM sms_codes WHERE phone = ?1");
    statement.Bind(1, phone);
    // An aggregate without GROUP BY gives one row even when nothing matches, with NULL in it, so
    // the null test is what detects a phone without codes. With codes sent at 100 and 160 for the
    // two types the result is 160.
    if (!statement.Step() || statement.IsNull(0)) return std::nullopt;
    return statement.Int(0);
}

void SqliteAccountStore::CreateSession(const Session& session, std::int64_t now) {
    std::lock_guard lock(_mutex);
    SqliteStatement(
        _db, "INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, session.tokenHash)
        .Bind(2, session.userId)
        .Bind(3, now)
        .Bind(4, session.expiresAt)
        .Run();
}

// Does not compare the expiry with the time: an expired session is still returned until Purge
// removes it, and the caller checks expiresAt.
std::optional<AccountStore::Session> SqliteAccountStore::FindSession(const std::string& tokenHash) {
    std::lock_guard lock(_mutex);
    SqliteStatement statement(_db, "SELECT user_id, expires_at FROM sessions WHERE token_hash = ?1");
    statement.Bind(1, tokenHash);
    if (!statement.Step()) return std::nullopt;
    return Session{tokenHash, statement.Int(0), statement.Int(1)};
}

void SqliteAccountStore::DeleteSession(const std::string& tokenHash) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "DELETE FROM sessions WHERE token_hash = ?1").Bind(1, tokenHash).Run();
}

// Ends the user's sessions except the one with the given hash. A hash that matches none of them
// spares none.
void SqliteAccountStore::DeleteSessionsOfUser(std::int64_t userId, const std::string& keepTokenHash) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "DELETE FROM sessions WHERE user_id = ?1 AND token_hash <> ?2")
        .Bind(1, userId)
        .Bind(2, keepTokenHash)
        .Run();
}

// Counts one event against all limits or against none. Returns -1 when it was counted, otherwise
// the index of the first limit that is full. Checking and counting share one transaction, so two
// servers on the same file cannot both take the last place.
int SqliteAccountStore::CountWithinLimits(const std::vector<Limit>& limits, std::int64_t now) {
    std::lock_guard lock(_mutex);
    int full = -1;
    InTransaction([&] {
        // Take limits of 1 per 60 seconds and 10 per 86400. A call at 130 finds both counts at 0,
        // raises them to 1 and returns -1. A call at 140 falls in the same minute window, starting
        // at 120, finds 1 there and returns 0; the day's count stays at 1.
        for (size_t i = 0; i < limits.size() && full < 0; ++i) {
            const Limit& limit = limits[i];
            SqliteStatement read(_db,
                                 "SELECT count FROM limit_counts WHERE key = ?1 AND window = ?2 AND "
                                 "window_start = ?3");
            read.Bind(1, limit.key).Bind(2, limit.window).Bind(3, WindowStart(now, limit.window));
            std::int64_t count = read.Step() ? read.Int(0) : 0;
            // A maximum of 0 is full from the start, because a missing row counts as 0.
            if (count >= limit.max) full = static_cast<int>(i);
        }
        // Leaves only the lambda; the transaction then commits without changes.
        if (full >= 0) return;
        for (const Limit& limit : limits) {
            // `now` is the same in both passes, so the row raised here is the one checked above.
            // The end uses the same minimum of one second as WindowStart: for 130 and 60 the row
            // runs from 120 to 180, and Purge may remove it from 180 on.
            std::int64_t start = WindowStart(now, limit.window);
            SqliteStatement(_db,
                            "INSERT INTO limit_counts (key, window, window_start, ends_at, count) "
                            "VALUES (?1, ?2, ?3, ?4, 1) "
                            "ON CONFLICT (key, window, window_start) DO UPDATE SET count = count + 1")
                .Bind(1, limit.key)
                .Bind(2, limit.window)
                .Bind(3, start)
                .Bind(4, start + std::max<std::int64_t>(limit.window, 1))
                .Run();
        }
    });
    return full;
}

// Adds one failure in a single statement. If the last one is older than forgetBefore, the count
// starts again at 1. With 3 failures and the last at 100, a forgetBefore of 200 gives 1 and one of
// 50 gives 4. The CASE sees the old last_at although the same UPDATE sets it, because SQL
// evaluates the right-hand sides on the row before the change.
AccountStore::Failures SqliteAccountStore::AddFailure(const std::string& key, std::int64_t now,
                                                      std::int64_t forgetBefore) {
    std::lock_guard lock(_mutex);
    SqliteStatement statement(_db,
                              "INSERT INTO failures (key, count, last_at) VALUES (?1, 1, ?2) "
                              "ON CONFLICT (key) DO UPDATE SET "
                              "count = CASE WHEN last_at < ?3 THEN 1 ELSE count + 1 END, last_at = ?2 "
                              "RETURNING count, last_at");
    statement.Bind(1, key).Bind(2, now).Bind(3, forgetBefore);
    // Both the insert and the update return a row, so having none means that the write did not
    // happen.
    if (!statement.Step()) SqliteStatement::Fail(_db, "a failure cannot be counted");
    Failures failures{static_cast<int>(statement.Int(0)), statement.Int(1)};
    // RETURNING hands the row over before the statement is done; stepping on finishes the write.
    while (statement.Step()) {
    }
    return failures;
}

// A key without a row gives a default Failures. Old failures are returned as stored; forgetting
// them is left to AddFailure, Purge and the caller.
AccountStore::Failures SqliteAccountStore::FindFailures(const std::string& key) {
    std::lock_guard lock(_mutex);
    SqliteStatement statement(_db, "SELECT count, last_at FROM failures WHERE key = ?1");
    statement.Bind(1, key);
    if (!statement.Step()) return {};
    return {static_cast<int>(statement.Int(0)), statement.Int(1)};
}

void SqliteAccountStore::ClearFailures(const std::string& key) {
    std::lock_guard lock(_mutex);
    SqliteStatement(_db, "DELETE FROM failures WHERE key = ?1").Bind(1, key).Run();
}

// A session or window that ends exactly at `now` is removed, while a code or failure dated exactly
// at its cut-off stays. The cut-offs must not be too recent: deleting a code also removes it from
// LastCodeSentAt, and a failuresBefore later than the forgetBefore given to AddFailure would drop
// counts that are still running.
void SqliteAccountStore::Purge(std::int64_t now, std::int64_t codesSentBefore, std::int64_t failuresBefore) {
    std::lock_guard lock(_mutex);
    InTransaction([&] {
        SqliteStatement(_db, "DELETE FROM sessions WHERE expires_at <= ?1").Bind(1, now).Run();
        SqliteStatement(_db, "DELETE FROM sms_codes WHERE sent_at < ?1").Bind(1, codesSentBefore).Run();
        SqliteStatement(_db, "DELETE FROM limit_counts WHERE ends_at <= ?1").Bind(1, now).Run();
        SqliteStatement(_db, "DELETE FROM failures WHERE last_at < ?1").Bind(1, failuresBefore).Run();
    });
}
