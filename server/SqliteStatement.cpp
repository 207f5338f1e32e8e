/*
 * Turns a failed prepare, bind or step of the SQLite C API into an exception raised through Fail.
 * A caller prepares in the constructor, binds the parameters, calls Step and reads the current
 * row's columns before stepping again. The connection is borrowed and has to outlive the
 * statement.
 */
#include "SqliteStatement.h"

#include <stdexcept>

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : _db(db) {
    // The length is passed along, so the view needs no terminating zero. On failure SQLite leaves
    // the statement null, so throwing from the constructor leaks nothing.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &_statement, nullptr) != SQLITE_OK)
        Fail(db, "prepare");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(_statement);
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT: SQLite copies the text, so the caller's buffer may go away before Step.
    if (sqlite3_bind_text(_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        Fail(_db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(_statement, index, value) != SQLITE_OK) Fail(_db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::BindOptional(int index, const std::optional<std::string>& text) {
    if (text) return Bind(index, std::string_view(*text));
    // An absent text is stored as NULL and an empty one as '', which OptionalText later tells
    // apart.
    if (sqlite3_bind_null(_statement, index) != SQLITE_OK) Fail(_db, "bind");
    return *this;
}

bool SqliteStatement::Step() {
    int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(_db, "step");
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

std::string SqliteStatement::Text(int column) const {
    // Fetch the text before its byte count: this call may convert the value, and the count then
    // describes the converted form.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    if (!text) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(_statement, column)));
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

std::optional<std::string> SqliteStatement::OptionalText(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Text(column);
}

std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(_statement, column);
}

void SqliteStatement::Fail(sqlite3* db, std::string_view what) {
    std::string message = "sqlite ";
    // The message belongs to the connection's latest call, so Fail must run before any other.
    message.append(what).append(": ").append(sqlite3_errmsg(db));
    throw std::runtime_error(message);
}
