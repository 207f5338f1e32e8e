#pragma once
// One libpq connection and the few calls the account store makes on it: statements with parameters sent
// and results read in binary form, so that text travels byte for byte (no quoting, no escaping, no
// locale) and integers as integers. Failures throw std::runtime_error with the server's message; the
// parameters, which can be secrets, are never part of it.
#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

class PostgresConnection {
  public:
    // A statement parameter with its type: the server checks it against the column instead of guessing.
    struct Param {
        Oid type = 0;
        std::string bytes;
        bool null = false;

        static Param Int(std::int64_t value);
        static Param Bool(bool value);
        // Any bytes, kept exactly as given (a BYTEA column).
        static Param Bytes(std::string value);
        // UTF-8 text (a TEXT column); the server refuses anything else.
        static Param Text(std::string value);
    };

    // The rows of one statement; values are read by row and column.
    class Result {
      public:
        explicit Result(PGresult* result) : _result(result, &PQclear) {}
        int Rows() const { return PQntuples(_result.get()); }
        bool IsNull(int row, int column) const { return PQgetisnull(_result.get(), row, column) != 0; }
        // A smallint, integer, bigint or boolean column.
        std::int64_t Int(int row, int column) const;
        // A text or bytea column.
        std::string Bytes(int row, int column) const;
        std::optional<std::string> OptionalBytes(int row, int column) const;
        // How many rows an INSERT, UPDATE or DELETE touched.
        std::int64_t Affected() const;

      private:
        friend class PostgresConnection;
        std::unique_ptr<PGresult, decltype(&PQclear)> _result;
    };

    // Throws when the server cannot be reached or refuses the connection.
    explicit PostgresConnection(const std::string& conninfo);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Result Run(const char* sql, std::initializer_list<Param> params = {});
    // Statements without parameters, several separated by ';' (schema changes, BEGIN, COMMIT).
    void Script(const char* sql);
    // False once the connection to the server is lost: it is not worth keeping.
    bool Healthy() const;

  private:
    [[noreturn]] void Fail(const char* what, const PGresult* result) const;

    PGconn* _conn = nullptr;
};
