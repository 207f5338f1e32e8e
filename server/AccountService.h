#pragma once
// The accounts behind the API: SMS codes, registration and login, password reset, feedback, vision labels,
// logout and account deletion. Every operation answers an ApiResult; only a failing store throws.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "AccountStore.h"
#include "ApiResult.h"
#include "Clock.h"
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

    AccountService(AccountStore& store, SmsSender& sms, const Clock& clock,
                   std::int64_t tokenLifetime = kDefaultTokenLifetime);

    // `type` "1" for login or registration, "2" for a password reset (registered numbers only).
    ApiResult SendCode(const std::string& phone, const std::string& type);
    // Registers a new number or logs a known one in; `deviceType` is kept as untrusted text.
    ApiResult CodeRegisterLogin(const std::string& phone, const std::string& code,
                                const std::string& userType, const std::string& deviceType);
    ApiResult Login(const std::string& phone, const std::string& password);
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

  private:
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
    // Makes each check-then-change against the store one step for all request threads. Password hashing
    // runs outside it, so that one slow hash does not hold up every other request.
    std::mutex _mutex;
};
