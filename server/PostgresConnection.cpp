/*
 * Wraps libpq so that values cross the wire in binary. Param's factories pair bytes with a type
 * id, Run sends them and asks for a binary result, and Result turns the columns back into integers
 * or strings. Script takes the plain route for statements without parameters. Both check the
 * status before returning, and both report errors through Fail, which throws.
 */
#include "PostgresConnection.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Type ids of the built-in types (pg_type.oid); fixed since the first releases of PostgreSQL.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;

// Writes the lowest byte last, the order PostgreSQL's binary integers use: 258 in 8 bytes becomes
// six zeros, then 1 and 2.
std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out(static_cast<size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        out[static_cast<size_t>(i)] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    return out;
}

std::uint64_t FromBigEndian(const char* data, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

// libpq ends its messages with a newline, which would split the exception text; null counts as
// empty.
std::string Trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

PostgresConnection::Param PostgresConnection::Param::Int(std::int64_t value) {
    return {kInt8, BigEndian(static_cast<std::uint64_t>(value), 8), false};
}

PostgresConnection::Param PostgresConnection::Param::Bool(bool value) {
    return {kBool, std::string(1, value ? '\1' : '\0'), false};
}

PostgresConnection::Param PostgresConnection::Param::Bytes(std::string value) {
    return {kBytea, std::move(value), false};
}

PostgresConnection::Param PostgresConnection::Param::Text(std::string value) {
    return {kText, std::move(value), false};
}

// Picks the width by the column's type and throws on any other type. A NULL has length 0 and
// throws too, so test IsNull first where a column may hold one.
std::int64_t PostgresConnection::Result::Int(int row, int column) const {
    const char* data = PQgetvalue(_result.get(), row, column);
    int length = PQgetlength(_result.get(), row, column);
    Oid type = PQftype(_result.get(), column);
    int expected = type == kInt8 ? 8 : type == kInt4 ? 4 : type == kInt2 ? 2 : type == kBool ? 1 : 0;
    if (expected == 0 || length != expected)
        throw std::runtime_error("postgresql: column " + std::to_string(column) + " is not a whole number");
    // A smallint of -2 arrives as FF FE and gives raw 0xFFFE; its bit 15 is set, so the upper 48
    // bits are filled with ones. Eight-byte values must skip that step, as a shift by 64 is
    // undefined.
    std::uint64_t raw = FromBigEndian(data, length);
    // Sign-extend the narrower types.
    if (length < 8 && type != kBool && (raw >> (length * 8 - 1)) != 0)
        raw |= ~std::uint64_t{0} << (length * 8);
    return static_cast<std::int64_t>(raw);
}

// The explicit length keeps NUL bytes. A NULL comes back as an empty string; OptionalBytes tells
// the two apart.
std::string PostgresConnection::Result::Bytes(int row, int column) const {
    return std::string(PQgetvalue(_result.get(), row, column),
                       static_cast<size_t>(PQgetlength(_result.get(), row, column)));
}

std::optional<std::string> PostgresConnection::Result::OptionalBytes(int row, int column) const {
    if (IsNull(row, column)) return std::nullopt;
    return Bytes(row, column);
}

std::int64_t PostgresConnection::Result::Affected() const {
    const char* count = PQcmdTuples(_result.get());
    // libpq gives an empty string for commands that touch no rows, and stoll would throw on it.
    return count && *count ? std::stoll(count) : 0;
}

PostgresConnection::PostgresConnection(const std::string& conninfo) : _conn(PQconnectdb(conninfo.c_str())) {
    if (!_conn) throw std::runtime_error("postgresql: out of memory");
    if (PQstatus(_conn) != CONNECTION_OK) {
        // Copy the message before PQfinish frees it. The destructor does not run when a
        // constructor throws, so the connection must be closed here.
        std::string message = "cannot connect to the database: " + Trimmed(PQerrorMessage(_conn));
        PQfinish(_conn);
        _conn = nullptr;
        throw std::runtime_error(message);
    }
    // Every notice (such as "relation already exists, skipping") would otherwise go to standard error.
    PQsetNoticeProcessor(
        _conn, [](void*, const char*) {}, nullptr);
}

PostgresConnection::~PostgresConnection() {
    if (_conn) PQfinish(_conn);
}

bool PostgresConnection::Healthy() const {
    // A connection left inside an open or failed transaction also counts as unhealthy, even if the
    // link still works.
    return PQstatus(_conn) == CONNECTION_OK && PQtransactionStatus(_conn) == PQTRANS_IDLE;
}

void PostgresConnection::Fail(const char* what, const PGresult* result) const {
    std::string message = "postgresql: ";
    message.append(Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(_conn)));
    // Falls back to the connection's message when the result carries none.
    if (message.size() == std::strlen("postgresql: ")) message.append(Trimmed(PQerrorMessage(_conn)));
    // The statement is ours and holds no values; naming it helps whoever reads the log.
    message.append(" (").append(what).append(")");
    throw std::runtime_error(message);
}

PostgresConnection::Result PostgresConnection::Run(const char* sql, std::initializer_list<Param> params) {
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Param& p : params) {
        types.push_back(p.type);
        // The pointers refer to the strings in params, which outlive the call. A null pointer
        // means SQL NULL, while an empty string still has a non-null pointer and is sent as an
        // empty value.
        values.push_back(p.null ? nullptr : p.bytes.data());
        lengths.push_back(static_cast<int>(p.bytes.size()));
        formats.push_back(1);
    }
    // The last argument asks for binary results, which Result::Int depends on. Result owns the
    // PGresult at once, so it is cleared even when Fail throws.
    Result result(PQexecParams(_conn, sql, static_cast<int>(params.size()), types.data(), values.data(),
                               lengths.data(), formats.data(), 1));
    // A null result is out of memory or a lost connection.
    ExecStatusType status = PQresultStatus(result._result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(sql, result._result.get());
    return result;
}

void PostgresConnection::Script(const char* sql) {
    // PQexec accepts several statements, which PQexecParams does not. It stops at the first that
    // fails and returns only the last result, so one status check is enough.
    Result result(PQexec(_conn, sql));
    ExecStatusType status = PQresultStatus(result._result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        // The first line is enough to name a script.
        sql += strspn(sql, " \n");
        std::string first(sql, strcspn(sql, "\n"));
        if (first.empty()) first = "script";
        Fail(first.c_str(), result._result.get());
    }
}
