#pragma once
// The account store on a PostgreSQL database, for several servers on several machines that share their
// accounts, codes and limits. It creates and migrates its own schema (versioned in the table
// schema_version, in the same steps as the SQLite store) in the connection's schema (search_path).
//
// Texts that come from clients (phone numbers, device reports, labels, feedback) are stored as BYTEA, so
// that they keep every byte as the SQLite store does (a TEXT column refuses a NUL byte); psql shows them
// with convert_from(column, 'UTF8'). Hashes and salts are our own ASCII and stay TEXT.
//
// A few connections are opened as calls need them and kept; a connection that breaks is dropped and the
// next call opens a new one.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AccountStore.h"

class PostgresConnection;

class PostgresAccountStore : public AccountStore {
  public:
    // `conninfo`: a libpq connection string or URL ("postgresql://user@host:5432/db"). The password is best
    // left out of it (PGPASSWORD or a password file, PGPASSFILE). Throws std::runtime_error when the
    // database cannot be reached or holds a schema newer than this server's.
    explicit PostgresAccountStore(std::string conninfo, int maxConnections = 4);
    ~PostgresAccountStore() override;
    PostgresAccountStore(const PostgresAccountStore&) = delete;
    PostgresAccountStore& operator=(const PostgresAccountStore&) = delete;

    static int SchemaVersion();
    // Whether a --db value names a PostgreSQL database rather than a SQLite file.
    static bool IsUrl(const std::string& database);
    // The URL without its password, for logs.
    static std::string Redacted(const std::string& url);

    std::optional<User> FindUser(const std::string& phone) override;
    std::optional<User> FindUser(std::int64_t id) override;
    std::int64_t CreateUser(const std::string& phone, const std::string& userType,
                            const std::string& deviceType, std::int64_t now) override;
    void RecordLogin(std::int64_t userId, const std::string& deviceType, std::int64_t now) override;
    bool SetPasswordHash(std::int64_t userId, const std::string& hash) override;
    void SetVisionLabels(std::int64_t userId, const std::string& labels, std::int64_t now) override;
    void AddFeedback(std::int64_t userId, const std::string& content, std::int64_t now) override;
    std::vector<std::string> ListFeedback(std::int64_t userId) override;
    void DeleteUser(std::int64_t userId) override;

    void PutCode(const Code& code) override;
    std::optional<Code> FindCode(const std::string& phone, const std::string& type) override;
    void UpdateCode(const std::string& phone, const std::string& type, int failedTries, bool used) override;
    void DeleteCode(const std::string& phone, const std::string& type) override;
    std::optional<std::int64_t> LastCodeSentAt(const std::string& phone) override;

    void CreateSession(const Session& session, std::int64_t now) override;
    std::optional<Session> FindSession(const std::string& tokenHash) override;
    void DeleteSession(const std::string& tokenHash) override;
    void DeleteSessionsOfUser(std::int64_t userId, const std::string& keepTokenHash) override;

    int CountWithinLimits(const std::vector<Limit>& limits, std::int64_t now) override;
    Failures AddFailure(const std::string& key, std::int64_t now, std::int64_t forgetBefore) override;
    Failures FindFailures(const std::string& key) override;
    void ClearFailures(const std::string& key) override;

    void Purge(std::int64_t now, std::int64_t codesSentBefore, std::int64_t failuresBefore) override;

  private:
    // A connection taken from the idle ones (or newly opened) for one call, and given back after it.
    class Lease {
      public:
        Lease(PostgresAccountStore& store, std::unique_ptr<PostgresConnection> connection);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PostgresConnection* operator->() const { return _connection.get(); }
        PostgresConnection& operator*() const { return *_connection; }

      private:
        PostgresAccountStore& _store;
        std::unique_ptr<PostgresConnection> _connection;
    };

    Lease Acquire();
    void Release(std::unique_ptr<PostgresConnection> connection);
    void Migrate();

    std::string _conninfo;
    int _maxConnections;
    std::mutex _mutex;
    std::condition_variable _released;
    std::vector<std::unique_ptr<PostgresConnection>> _idle;
    int _open = 0;
};
