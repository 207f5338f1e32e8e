#pragma once
// Everything the API keeps (accounts, sessions, SMS codes, feedback, vision labels), behind an interface so
// that another database can stand in for SQLite. Secrets arrive here already hashed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AccountStore {
  public:
    struct User {
        std::int64_t id = 0;
        std::string phone;
        std::optional<std::string> passwordHash;  // null until a password is set
        std::string userType;
        std::string deviceType;
        std::optional<std::string> visionLabels;
    };
    struct Code {
        std::string phone;
        std::string type;
        std::string salt;
        std::string hash;
        std::int64_t sentAt = 0;
        std::int64_t expiresAt = 0;
        int failedTries = 0;
        bool used = false;
    };
    struct Session {
        std::string tokenHash;
        std::int64_t userId = 0;
        std::int64_t expiresAt = 0;
    };
    // At most `max` events per `key` in each fixed window of `window` seconds (windows start at multiples of
    // `window` since the epoch). Keys are the service's own texts, such as "send:phone:13800138000".
    struct Limit {
        std::string key;
        std::int64_t window = 0;
        std::int64_t max = 0;
    };
    // The failed attempts of one key (an account's number, a client address) since they were last cleared
    // or forgotten.
    struct Failures {
        int count = 0;
        std::int64_t lastAt = 0;
    };

    virtual ~AccountStore() = default;

    // Each call is atomic on its own and may come from any thread; failures throw std::runtime_error.

    virtual std::optional<User> FindUser(const std::string& phone) = 0;
    virtual std::optional<User> FindUser(std::int64_t id) = 0;
    // The new account's id; the phone must not have one yet.
    virtual std::int64_t CreateUser(const std::string& phone, const std::string& userType,
                                    const std::string& deviceType, std::int64_t now) = 0;
    virtual void RecordLogin(std::int64_t userId, const std::string& deviceType, std::int64_t now) = 0;
    // False when the account does not exist (any more).
    virtual bool SetPasswordHash(std::int64_t userId, const std::string& hash) = 0;
    virtual void SetVisionLabels(std::int64_t userId, const std::string& labels, std::int64_t now) = 0;
    virtual void AddFeedback(std::int64_t userId, const std::string& content, std::int64_t now) = 0;
    // The user's feedback, oldest first.
    virtual std::vector<std::string> ListFeedback(std::int64_t userId) = 0;
    // The account, its sessions, feedback and labels, and the codes sent to its number.
    virtual void DeleteUser(std::int64_t userId) = 0;

    // Replaces the code of the same phone and type.
    virtual void PutCode(const Code& code) = 0;
    virtual std::optional<Code> FindCode(const std::string& phone, const std::string& type) = 0;
    virtual void UpdateCode(const std::string& phone, const std::string& type, int failedTries,
                            bool used) = 0;
    virtual void DeleteCode(const std::string& phone, const std::string& type) = 0;
    // When the newest code of any type went to this phone.
    virtual std::optional<std::int64_t> LastCodeSentAt(const std::string& phone) = 0;

    virtual void CreateSession(const Session& session, std::int64_t now) = 0;
    virtual std::optional<Session> FindSession(const std::string& tokenHash) = 0;
    virtual void DeleteSession(const std::string& tokenHash) = 0;
    // Every session of the user but the one given (none kept when it is empty).
    virtual void DeleteSessionsOfUser(std::int64_t userId, const std::string& keepTokenHash) = 0;

    // Counts one event against every limit when each of them still has room, all in one step shared by every
    // server on the store; otherwise counts nothing. The index of the first full limit, or -1 when counted.
    virtual int CountWithinLimits(const std::vector<Limit>& limits, std::int64_t now) = 0;

    // Adds one failure to `key` and answers the new total. Failures last seen before `forgetBefore` are
    // forgotten first, so the count starts again at one.
    virtual Failures AddFailure(const std::string& key, std::int64_t now, std::int64_t forgetBefore) = 0;
    // {0, 0} when the key has none.
    virtual Failures FindFailures(const std::string& key) = 0;
    virtual void ClearFailures(const std::string& key) = 0;

    // Drops sessions that have expired, codes sent before `codesSentBefore`, limit windows that have ended
    // and failures last seen before `failuresBefore`. Run now and then, not on every request.
    virtual void Purge(std::int64_t now, std::int64_t codesSentBefore, std::int64_t failuresBefore) = 0;
};
