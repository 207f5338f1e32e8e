#pragma once
// The accounts behind the API: SMS codes, registration and login, password reset, feedback, vision labels,
// logout and account deletion, with limits against abuse. Every operation answers an ApiResult; only a
// failing store throws.
//
// None of the answers tells whether a number is registered: a reset code "sent" to an unknown number is
// answered as for a known one (a code is stored but no text goes out), and a password login checks a
// dummy hash when there is no account or no password, so that every login takes the time of one hash.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "AccountStore.h"
#include "ApiResult.h"
#include "Clock.h"
#include "HashGate.h"
#include "SmsSender.h"

class AccountService {
  public:
    static constexpr std::int64_t kCodeLifetime = 5 * 60;
    static constexpr std::int64_t kResendInterval = 60;
    static constexpr int kMaxCodeTries = 5;
    static constexpr std::int64_t kDefaultTokenLifetime = 30 * 24 * 60 * 60;
    static constexpr size_t kMaxDeviceTypeBytes = 8 * 1024;
    static constexpr size_t kMaxFeedbackLength = 2000;
    static constexpr size_t kMaxLabelsLength = 200;
    static constexpr std::int64_t kKeepCodesFor = 24 * 60 * 60;

    // The limits against abuse. Their counts live in the store, so servers on one store share them.
    struct AbuseLimits {
        // Code sends per number and per client address, in fixed windows of a minute, an hour and a day
        // (the 60-second resend interval comes first), and all sends of one day.
        std::int64_t phonePerMinute = 2;
        std::int64_t phonePerHour = 5;
        std::int64_t phonePerDay = 10;
        std::int64_t addressPerMinute = 10;
        std::int64_t addressPerHour = 50;
        std::int64_t addressPerDay = 200;
        std::int64_t sendsPerDay = 10000;
        // Code checks (code logins and resets, right or wrong) per number per day.
        std::int64_t codeChecksPerDay = 20;
        // Wrong passwords per number and per client address: free tries, then a wait that doubles from one
        // second after each further one, then a lock of `lockTime` from the last failure. Failures are
        // forgotten a day after the last one, and a number's on its next successful login.
        int accountFreeTries = 3;
        int accountLockAfter = 10;
        int addressFreeTries = 10;
        int addressLockAfter = 50;
        std::int64_t lockTime = 15 * 60;
        std::int64_t forgetFailuresAfter = 24 * 60 * 60;
        // Password hashes at once (0: HashGate::DefaultSlots) and how long a login may take to get one, from
        // its start; the app gives up on a request after 3 s.
        size_t hashesAtOnce = 0;
        std::chrono::milliseconds hashWait{1500};
    };

    AccountService(AccountStore& store, SmsSender& sms, const Clock& clock,
                   std::int64_t tokenLifetime = kDefaultTokenLifetime);
    AccountService(AccountStore& store, SmsSender& sms, const Clock& clock, std::int64_t tokenLifetime,
                   AbuseLimits limits);

    // `type` "1" for login or registration, "2" for a password reset (only a registered number gets the
    // text). `client` is the caller's address, empty when there is none to count.
    ApiResult SendCode(const std::string& phone, const std::string& type, const std::string& client = "");
    // Registers a new number or logs a known one in; `deviceType` is kept as untrusted text.
    ApiResult CodeRegisterLogin(const std::string& phone, const std::string& code,
                                const std::string& userType, const std::string& deviceType);
    ApiResult Login(const std::string& phone, const std::string& password, const std::string& client = "");
    // Ends every other session of the account; the caller's own, when it sends one of that account, stays.
    ApiResult ForgetPassword(const std::string& code, const std::string& phone, const std::string& password,
                             const std::optional<std::string>& token);

    // `attachment`, when not empty, is the app's support archive in base64: a zip of at most
    // kMaxAttachmentBytes, kept as a file of its own in the attachment folder (never served).
    ApiResult AddLeaveWordInfo(const std::optional<std::string>& token, const std::string& content,
                               const std::string& attachment = {});
    static constexpr size_t kMaxAttachmentBytes = 40 * 1024;
    // Where feedback attachments go; without a folder they are refused.
    void SetAttachmentFolder(std::filesystem::path folder);
    ApiResult UserVisionLabels(const std::optional<std::string>& token, const std::string& labels);
    ApiResult UserWriteOff(const std::optional<std::string>& token);
    ApiResult LoginOut(const std::optional<std::string>& token);

    // Drops expired sessions, old codes, ended limit windows and forgotten failures. Run now and then (the
    // server does every minute), not per request.
    void Purge();

    // Makes the dummy password hash now (it is made on first use otherwise), so that the first login takes
    // no longer than any other.
    void PrepareDummyHash();

    // The gate of the password hashes, for the log and for tests that hold it.
    HashGate& Hashes() { return _hashes; }

  private:
    // The refusal while a number or an address must wait after wrong passwords, or null.
    std::optional<ApiResult> PasswordWait(const std::string& phone, const std::string& client,
                                          std::int64_t now);
    // Counts one code check of the number; the refusal when the day's checks are used up.
    std::optional<ApiResult> CountCodeCheck(const std::string& phone);
    // A hash of a password nobody knows, made with the same parameters as real ones. Needs a hash pass.
    const std::string& DummyHash();

    // The live session of the token, or null; an expired session is removed. Needs _mutex.
    std::optional<AccountStore::Session> Authorise(const std::optional<std::string>& token);
    // Null when the code is right, which also uses it up; otherwise the refusal. Needs _mutex.
    std::optional<ApiResult> CheckCode(const std::string& phone, const std::string& type,
                                       const std::string& code);
    // A new session and the login payload. Needs _mutex.
    ApiResult StartSession(const AccountStore::User& user);

    AccountStore& _store;
    SmsSender& _sms;
    const Clock& _clock;
    std::int64_t _tokenLifetime;
    std::filesystem::path _attachments;
    AbuseLimits _limits;
    HashGate _hashes;
    std::once_flag _dummyOnce;
    std::string _dummyHash;
    // Makes each check-then-change against the store one step for all request threads. Password hashing and
    // SMS sending run outside it, so that one slow hash or gateway does not hold up every other request.
    std::mutex _mutex;
};
