#pragma once
// The account store on one SQLite database file (or ":memory:") in WAL mode, which creates and migrates its
// own schema (versioned in PRAGMA user_version). One connection serves every thread, one call at a time.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include "AccountStore.h"

class SqliteStatement;

class SqliteAccountStore : public AccountStore {
  public:
    // Creates a missing file 0600 (and missing folders 0700). Throws std::runtime_error when the file cannot
    // be opened or written, or holds a schema newer than this server's.
    explicit SqliteAccountStore(const std::filesystem::path& file);
    ~SqliteAccountStore() override;
    SqliteAccountStore(const SqliteAccountStore&) = delete;
    SqliteAccountStore& operator=(const SqliteAccountStore&) = delete;

    static int SchemaVersion();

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
    static void PrepareFile(const std::filesystem::path& file);
    void Exec(const char* sql);
    void Migrate();
    void InTransaction(const std::function<void()>& work);
    std::optional<User> FindUserWhere(const char* where, const std::function<void(SqliteStatement&)>& bind);

    sqlite3* _db = nullptr;
    std::mutex _mutex;
};
