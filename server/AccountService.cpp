/*
 * Runs phone-number accounts over a store, a text sender and a clock: codes by text, login by code
 * or password, password reset, sessions, feedback, labels and account deletion. Each request comes
 * back as an ApiResult; exceptions are left for cases such as a password hash that cannot be
 * computed. Both code login and reset spend a code that SendCode stored, and both logins end in
 * StartSession, whose token the later requests bring back to Authorise. One mutex guards the steps
 * that read the store and then act on what they read, while the slow work, hashing and sending
 * texts, is done outside it. Hashing is held back by a gate of its own, and limits and failure
 * counts are kept in the store under string keys.
 */
#include "AccountService.h"

#include <algorithm>

#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>

#include "Secrets.h"
#include "platform/io/Files.h"
#include "platform/text/Utf8.h"

namespace {

const char* const kMsgBadPhone = "请输入正确的手机号";
const char* const kMsgBadCodeType = "验证码类型错误";
const char* const kMsgNotRegistered = "该手机号尚未注册";
const char* const kMsgSmsFailed = "验证码发送失败，请稍后再试";
const char* const kMsgNoCode = "请先获取验证码";
const char* const kMsgCodeUsed = "验证码已失效，请重新获取";
const char* const kMsgCodeExpired = "验证码已过期，请重新获取";
const char* const kMsgCodeDead = "验证码错误次数过多，请重新获取";
// One text for an unknown number, an account without a password and a wrong password, so that the
// answer does not tell which it was.
const char* const kMsgLoginFailed = "手机号或密码错误";
const char* const kMsgEmptyPassword = "密码不能为空";
const char* const kMsgLoginExpired = "登录已过期，请重新登录";
const char* const kMsgEmptyFeedback = "反馈内容不能为空";
const char* const kMsgEmptyLabels = "斜视情况不能为空";
const char* const kMsgLabelsTooLong = "斜视情况内容过长";
const char* const kMsgBadAttachment = "诊断信息附件无效";
const char* const kMsgBusy = "服务器繁忙，请稍后再试";
const char* const kMsgCodeChecks = "今日验证码尝试次数过多，请明天再试";
const char* const kMsgSendsOfTheDay = "今日验证码发送量已达上限，请明天再试";
const char* const kMsgSent = "验证码已发送";

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * 60;
constexpr std::int64_t kDay = 24 * 60 * 60;

// Mainland mobile numbers: eleven digits, "1" then "3" to "9".
bool ValidPhone(const std::string& phone) {
    // The length is tested first, which makes the two index reads valid on short or empty input.
    // "13800138000" passes; "12800138000" fails on its second digit.
    return phone.size() == 11 && phone[0] == '1' && phone[1] >= '3' && phone[1] <= '9' &&
           std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ApiResult Expired() {
    return ApiResult::Error(ApiResult::kLoginExpired, kMsgLoginExpired);
}

// The archive of a base64 attachment: a zip of at most kMaxAttachmentBytes, else null.
std::optional<std::string> DecodeAttachment(const std::string& text) {
    // Base64 writes each three bytes as four characters, so the longest text is known before
    // anything is allocated. With a limit of 4 bytes, (4 + 2) / 3 * 4 allows 8 characters.
    if (text.size() > (AccountService::kMaxAttachmentBytes + 2) / 3 * 4) return std::nullopt;
    // Three bytes for each full group of four and three more for a remainder, so the decoder does
    // not run out of room: 8 characters get 9 bytes.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    // With no characters to ignore and no end pointer, the decoder fails on a space, a line break
    // or anything left over after the data.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    // The size is tested again because the test on the text rounds up to whole groups: a limit of
    // 4 bytes lets through 8 characters, which can hold 6. Of the zip itself only the four leading
    // signature bytes are looked at; the archive is not opened.
    if (bytes.size() > AccountService::kMaxAttachmentBytes || bytes.rfind("PK\x03\x04", 0) != 0)
        return std::nullopt;
    return bytes;
}

// "<folder>/<user>-<time>-<random>.zip", readable by the server's user only.
bool SaveAttachment(const std::filesystem::path& folder, std::int64_t userId, std::int64_t now,
                    const std::string& bytes) {
    std::error_code ec;
    // The error_code form does not throw, and an existing folder is no error. The mode is set on
    // each save, so a folder made earlier with wider rights is narrowed too.
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    // Two 64-bit numbers of up to 20 characters, two dashes, eight hex digits, ".zip" and the
    // terminator come to 55 bytes, so the name is not cut off.
    char name[96];
    std::snprintf(name, sizeof name, "%lld-%lld-%08x.zip", static_cast<long long>(userId),
                  static_cast<long long>(now), randombytes_random());
    platform::Files::WriteOptions options;
    options.mode = 0600;
    options.existing = platform::Files::Existing::Keep;
    return platform::Files::Write(folder / name, bytes, options) == platform::Files::WriteResult::Written;
}

// The answer when no hashing slot came free in time. It says nothing about the password, and Login
// counts no failure for it.
ApiResult Busy() {
    return ApiResult::Error(ApiResult::kBusy, kMsgBusy);
}

// "45秒" under a minute, whole minutes (rounded up) above.
std::string Wait(std::int64_t seconds) {
    // A wait of zero or less is shown as one second, so no message asks for "0秒". 59 gives "59秒",
    // 60 gives "1分钟" and 61 gives "2分钟".
    seconds = std::max<std::int64_t>(seconds, 1);
    if (seconds < kMinute) return std::to_string(seconds) + "秒";
    return std::to_string((seconds + kMinute - 1) / kMinute) + "分钟";
}

// Seconds left in the fixed window of `window` seconds that holds `now`.
std::int64_t WindowLeft(std::int64_t now, std::int64_t window) {
    // Windows start at multiples of their length, not at a key's first request. With a window of
    // 60, now = 125 leaves 55; now = 120 has just begun a window and leaves the full 60, so the
    // result is not zero.
    return window - now % window;
}

// The wait a key owes after `count` failures, the last at `lastAt`: none for the free tries, then a second
// doubling with each further failure, then the lock.
std::int64_t FailureWait(int count, int freeTries, int lockAfter, std::int64_t lockTime) {
    // With 3 free tries, counts 0 to 2 owe nothing, 3 owes 1 second, 4 owes 2 and 5 owes 4, up to
    // lockAfter. The cap of 30 doublings keeps the shift in range whatever the limits are, and no
    // wait is longer than the lock.
    if (count < freeTries) return 0;
    if (count >= lockAfter) return lockTime;
    int doublings = std::min(count - freeTries, 30);
    return std::min<std::int64_t>(std::int64_t{1} << doublings, lockTime);
}

}  // namespace

AccountService::AccountService(AccountStore& store, SmsSender& sms, const Clock& clock,
                               std::int64_t tokenLifetime)
    : AccountService(store, sms, clock, tokenLifetime, AbuseLimits()) {}

// A hashesAtOnce of zero means the gate's default number of slots. The store, the sender and the
// clock belong to the caller and must outlive the service if they are held by reference.
AccountService::AccountService(AccountStore& store, SmsSender& sms, const Clock& clock,
                               std::int64_t tokenLifetime, AbuseLimits limits)
    : _store(store),
      _sms(sms),
      _clock(clock),
      _tokenLifetime(tokenLifetime),
      _limits(limits),
      _hashes(limits.hashesAtOnce ? limits.hashesAtOnce : HashGate::DefaultSlots()) {
    Secrets::Init();
}

// Failures older than forgetFailuresAfter can go because PasswordWait no longer heeds them; the
// two must keep using the same age.
void AccountService::Purge() {
    std::int64_t now = _clock.Now();
    _store.Purge(now, now - kKeepCodesFor, now - _limits.forgetFailuresAfter);
}

// Computing the hash ahead of time keeps the first login that needs it from taking two hashes, one
// to make it and one to verify, and so from being slower than the rest.
void AccountService::PrepareDummyHash() {
    DummyHash();
}

// Made from a random token that is not kept, so no known password matches it. Threads that arrive
// together wait for the one computation; if it throws, call_once leaves the flag unset and the
// next call tries again.
const std::string& AccountService::DummyHash() {
    std::call_once(_dummyOnce, [this] {
        auto hash = Secrets::HashPassword(Secrets::NewToken());
        if (!hash) throw std::runtime_error("the password hash cannot be computed");
        _dummyHash = *hash;
    });
    return _dummyHash;
}

ApiResult AccountService::SendCode(const std::string& phone, const std::string& type,
                                   const std::string& client) {
    if (!ValidPhone(phone)) return ApiResult::Error(ApiResult::kInvalidInput, kMsgBadPhone);
    if (type != "1" && type != "2") return ApiResult::Error(ApiResult::kInvalidInput, kMsgBadCodeType);
    std::string code = Secrets::NewCode();
    AccountStore::Code stored;
    bool send = true;
    {
        // Held from the resend check to PutCode, so that two taps at once cannot both pass the
        // check. It is released before the text is sent, so a slow sender does not hold up other
        // requests.
        std::lock_guard lock(_mutex);
        std::int64_t now = _clock.Now();
        // A second tap within the minute is answered before anything is counted.
        if (auto last = _store.LastCodeSentAt(phone); last && now - *last < kResendInterval) {
            // The cap matters when the clock has been set back. With an interval of 60, a code
            // sent 20 seconds ago leaves 40; one that seems to lie 10 seconds ahead would give 70
            // and is cut to 60.
            std::int64_t wait = std::min(kResendInterval, kResendInterval - (now - *last));
            std::string msg = "验证码发送过于频繁，请";
            msg.append(std::to_string(wait)).append("秒后再试");
            return ApiResult::Error(ApiResult::kTooFrequent, msg);
        }
        // Counted before the number is looked up, so that the limits answer alike for every number. The
        // day's total comes last: a number or address over its own limit does not use it up.
        std::vector<AccountStore::Limit> limits;
        // Without a client address only the number's limits and the day's total apply.
        if (!client.empty()) {
            limits.push_back({"send:address:minute:" + client, kMinute, _limits.addressPerMinute});
            limits.push_back({"send:address:hour:" + client, kHour, _limits.addressPerHour});
            limits.push_back({"send:address:day:" + client, kDay, _limits.addressPerDay});
        }
        limits.push_back({"send:phone:minute:" + phone, kMinute, _limits.phonePerMinute});
        limits.push_back({"send:phone:hour:" + phone, kHour, _limits.phonePerHour});
        limits.push_back({"send:phone:day:" + phone, kDay, _limits.phonePerDay});
        limits.push_back({"send:all:day", kDay, _limits.sendsPerDay});
        // The result is the index in `limits` of the limit that refused, or negative when there
        // was room in all of them.
        int full = _store.CountWithinLimits(limits, now);
        if (full >= 0) {
            const AccountStore::Limit& limit = limits[static_cast<size_t>(full)];
            std::string left = Wait(WindowLeft(now, limit.window));
            // This key and the address keys must be told apart before the window is tested below:
            // they have day windows as well, and would otherwise be answered as the number's own
            // daily limit.
            if (limit.key == "send:all:day")
                return ApiResult::Error(ApiResult::kTooFrequent, kMsgSendsOfTheDay);
            if (limit.key.rfind("send:address:", 0) == 0)
                return ApiResult::Error(ApiResult::kTooFrequent,
                                        "当前网络获取验证码过于频繁，请" + left + "后再试");
            if (limit.window == kDay)
                return ApiResult::Error(ApiResult::kTooFrequent,
                                        "该手机号今日获取验证码次数已达上限，请明天再试");
            return ApiResult::Error(ApiResult::kTooFrequent,
                                    "该手机号获取验证码过于频繁，请" + left + "后再试");
        }
        // An unknown number asking for a reset gets the same answer and a code like any other, so that
        // nothing tells it apart, but no text: nobody can know that code.
        send = type == "1" || _store.FindUser(phone).has_value();
        stored.phone = phone;
        stored.type = type;
        stored.salt = Secrets::NewSalt();
        // For a number that gets no text, a random token is hashed in place of the code. CheckCode
        // then finds an ordinary record and answers a guess with the usual countdown of tries.
        stored.hash = Secrets::CodeHash(send ? code : Secrets::NewToken(), stored.salt);
        stored.sentAt = now;
        stored.expiresAt = now + kCodeLifetime;
        // Stored before the text goes out, so a code typed in at once is already there to be
        // checked.
        _store.PutCode(stored);
    }
    if (!send) return ApiResult::Ok(kMsgSent);
    if (!_sms.Send({phone, type, code})) {
        // The lock was given up for the sending and has to be taken again. The salted hash serves
        // as the record's identity. What was counted against the limits is not given back.
        std::lock_guard lock(_mutex);
        // Only the code this call stored: another may have replaced it while the text was on its way.
        if (auto current = _store.FindCode(phone, type); current && current->hash == stored.hash)
            _store.DeleteCode(phone, type);
        return ApiResult::Error(ApiResult::kSmsFailed, kMsgSmsFailed);
    }
    return ApiResult::Ok(kMsgSent);
}

// Counts the attempt and tests the limit in one step, before the code is looked at, so right codes
// count too. The key has no code type: login and reset share the day's tries, and asking for a new
// code does not renew them as it does the tries per code.
std::optional<ApiResult> AccountService::CountCodeCheck(const std::string& phone) {
    if (_store.CountWithinLimits({{"code-check:" + phone, kDay, _limits.codeChecksPerDay}}, _clock.Now()) >=
        0)
        return ApiResult::Error(ApiResult::kCodeRejected, kMsgCodeChecks);
    return std::nullopt;
}

// Only reads the failure records; Login adds to them and clears them. The number's wait is looked
// at before the address's.
std::optional<ApiResult> AccountService::PasswordWait(const std::string& phone, const std::string& client,
                                                      std::int64_t now) {
    auto account = _store.FindFailures("password:phone:" + phone);
    // The moment of the last failure plus the wait owed, less the present: a failure at 1000 that
    // owes 4 seconds leaves 3 at 1001. Zero or less means the wait is over.
    std::int64_t accountLeft =
        account.lastAt +
        FailureWait(account.count, _limits.accountFreeTries, _limits.accountLockAfter, _limits.lockTime) -
        now;
    if (account.count > 0 && now - account.lastAt < _limits.forgetFailuresAfter && accountLeft > 0) {
        // The lock's message can point to login by code because CodeRegisterLogin does not consult
        // these failures.
        if (account.count >= _limits.accountLockAfter)
            return ApiResult::Error(
                ApiResult::kTooManyFailures,
                "密码错误次数过多，账号已临时锁定，请" + Wait(accountLeft) + "后再试，或使用验证码登录");
        return ApiResult::Error(ApiResult::kTooManyFailures,
                                "密码错误次数过多，请" + Wait(accountLeft) + "后再试");
    }
    if (client.empty()) return std::nullopt;
    auto address = _store.FindFailures("password:address:" + client);
    std::int64_t addressLeft =
        address.lastAt +
        FailureWait(address.count, _limits.addressFreeTries, _limits.addressLockAfter, _limits.lockTime) -
        now;
    if (address.count > 0 && now - address.lastAt < _limits.forgetFailuresAfter && addressLeft > 0)
        return ApiResult::Error(ApiResult::kTooManyFailures,
                                "当前网络密码错误次数过多，请" + Wait(addressLeft) + "后再试");
    return std::nullopt;
}

// Returns nothing when the code is right, else the refusal. The caller must hold _mutex: the
// record is read, judged and written back, and two checks at once could otherwise both use one
// code or lose a failed try.
std::optional<ApiResult> AccountService::CheckCode(const std::string& phone, const std::string& type,
                                                   const std::string& code) {
    auto stored = _store.FindCode(phone, type);
    if (!stored) return ApiResult::Error(ApiResult::kCodeRejected, kMsgNoCode);
    if (stored->used) return ApiResult::Error(ApiResult::kCodeRejected, kMsgCodeUsed);
    if (_clock.Now() >= stored->expiresAt) return ApiResult::Error(ApiResult::kCodeRejected, kMsgCodeExpired);
    if (stored->failedTries >= kMaxCodeTries) return ApiResult::Error(ApiResult::kCodeRejected, kMsgCodeDead);
    if (!Secrets::Equal(Secrets::CodeHash(code, stored->salt), stored->hash)) {
        // With a maximum of 5 and 3 failures so far, this is the fourth and the message offers 1
        // more. The fifth gets the final refusal at once, not an offer of 0 tries.
        int tries = stored->failedTries + 1;
        _store.UpdateCode(phone, type, tries, false);
        if (tries >= kMaxCodeTries) return ApiResult::Error(ApiResult::kCodeRejected, kMsgCodeDead);
        std::string msg = "验证码错误，还可以再试";
        msg.append(std::to_string(kMaxCodeTries - tries)).append("次");
        return ApiResult::Error(ApiResult::kCodeRejected, msg);
    }
    // Marked as used before the caller acts on it, so a code opens one login or one reset and a
    // repeat is refused.
    _store.UpdateCode(phone, type, stored->failedTries, true);
    return std::nullopt;
}

// The store gets only the token's hash; the token itself leaves in this answer and cannot be read
// back later. Authorise hashes what it is given to find the session again.
ApiResult AccountService::StartSession(const AccountStore::User& user) {
    std::int64_t now = _clock.Now();
    std::string token = Secrets::NewToken();
    _store.CreateSession({Secrets::TokenHash(token), user.id, now + _tokenLifetime}, now);
    nlohmann::ordered_json data = {
        {"token", token},      {"uid", std::to_string(user.id)},
        {"phone", user.phone}, {"name", ""},
        {"gender", ""},        {"age", ""},
        {"headImg", ""},       {"nickName", ""},
        {"vipEndTime", ""},
    };
    return ApiResult::Ok("登录成功", std::move(data));
}

ApiResult AccountService::CodeRegisterLogin(const std::string& phone, const std::string& code,
                                            const std::string& userType, const std::string& deviceType) {
    if (!ValidPhone(phone)) return ApiResult::Error(ApiResult::kInvalidInput, kMsgBadPhone);
    // The device report only describes the phone; an oversized one is dropped rather than failing the login.
    const std::string& device = deviceType.size() <= kMaxDeviceTypeBytes ? deviceType : std::string();
    if (auto refused = CountCodeCheck(phone)) return *refused;
    // Covers the code check and the account's lookup or creation together, so that two requests
    // for a new number cannot both create it.
    std::lock_guard lock(_mutex);
    if (auto refused = CheckCode(phone, "1", code)) return *refused;
    std::int64_t now = _clock.Now();
    auto user = _store.FindUser(phone);
    if (user) {
        _store.RecordLogin(user->id, device, now);
    } else {
        // userType is used only here; for an existing account it has no effect. The read back
        // supplies the id that the session needs.
        _store.CreateUser(phone, userType, device, now);
        user = _store.FindUser(phone);
        if (!user) throw std::runtime_error("a new account cannot be read back");
    }
    return StartSession(*user);
}

ApiResult AccountService::Login(const std::string& phone, const std::string& password,
                                const std::string& client) {
    // The wait for a hash counts from here: a crowd may also queue for the store on its way to the gate.
    const auto deadline = std::chrono::steady_clock::now() + _limits.hashWait;
    // A number or address that must wait is answered at once, before any hash: alike for every number,
    // since failures are counted for unknown numbers too.
    if (auto refused = PasswordWait(phone, client, _clock.Now())) return *refused;
    // One read, atomic in the store: it needs no check-then-change lock.
    std::optional<AccountStore::User> user = _store.FindUser(phone);
    bool right = false;
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // The cast drops fractions, so less than a millisecond left counts as none.
        if (left <= std::chrono::milliseconds(0)) return Busy();
        // The pass lives to the end of this block, so the slot is held for the hash alone and not
        // for the store work that follows.
        auto pass = _hashes.Enter(left);
        if (!pass) return Busy();
        // Unknown number, no password set and a wrong password all take one hash and read the same.
        bool hasPassword = user && user->passwordHash;
        // hasPassword stands after the verification on purpose: put first, it would skip the hash
        // for an unknown number and make that answer faster.
        right =
            Secrets::VerifyPassword(password, hasPassword ? *user->passwordHash : DummyHash()) && hasPassword;
    }
    // Read afresh, since waiting for the gate and hashing take time and the next wait runs from
    // this moment.
    std::int64_t now = _clock.Now();
    if (!right) {
        _store.AddFailure("password:phone:" + phone, now, now - _limits.forgetFailuresAfter);
        if (!client.empty())
            _store.AddFailure("password:address:" + client, now, now - _limits.forgetFailuresAfter);
        return ApiResult::Error(ApiResult::kLoginFailed, kMsgLoginFailed);
    }
    std::lock_guard lock(_mutex);
    // The account may have been deleted while the hash was checked.
    auto current = _store.FindUser(user->id);
    // A password changed during the hash is caught as well: the one just verified is then the old
    // one and must not open a session.
    if (!current || current->passwordHash != user->passwordHash)
        return ApiResult::Error(ApiResult::kLoginFailed, kMsgLoginFailed);
    // The address's failures stay, so one successful login does not wipe out failed tries made at
    // other numbers from the same place.
    _store.ClearFailures("password:phone:" + phone);
    return StartSession(*current);
}

// Works in three steps: the code is checked and spent under the lock, the new password is hashed
// without it, then the lock is taken again to store the result. Only the user's id is carried
// across the gap.
ApiResult AccountService::ForgetPassword(const std::string& code, const std::string& phone,
                                         const std::string& password,
                                         const std::optional<std::string>& token) {
    if (!ValidPhone(phone)) return ApiResult::Error(ApiResult::kInvalidInput, kMsgBadPhone);
    if (password.empty()) return ApiResult::Error(ApiResult::kInvalidInput, kMsgEmptyPassword);
    if (auto refused = CountCodeCheck(phone)) return *refused;
    std::int64_t userId = 0;
    {
        std::lock_guard lock(_mutex);
        if (auto refused = CheckCode(phone, "2", code)) return *refused;
        auto user = _store.FindUser(phone);
        if (!user) return ApiResult::Error(ApiResult::kNotRegistered, kMsgNotRegistered);
        userId = user->id;
    }
    std::optional<std::string> hash;
    {
        // Waiting here with _mutex held would stop the other requests that need it for as long as
        // the gate is full.
        auto pass = _hashes.Enter(_limits.hashWait);
        if (!pass) return Busy();
        hash = Secrets::HashPassword(password);
    }
    if (!hash) throw std::runtime_error("the password hash cannot be computed");
    std::lock_guard lock(_mutex);
    // Fails when the account was deleted while the hash was computed.
    if (!_store.SetPasswordHash(userId, *hash))
        return ApiResult::Error(ApiResult::kNotRegistered, kMsgNotRegistered);
    std::string keep;
    // The device that made the reset may stay logged in, but only if its token belongs to this
    // same account; the account's other sessions end.
    if (auto session = Authorise(token); session && session->userId == userId) keep = session->tokenHash;
    _store.DeleteSessionsOfUser(userId, keep);
    return ApiResult::Ok("密码设置成功");
}

// A missing, empty, unknown or expired token all give nothing. A session has ended at the very
// second of expiresAt, and is deleted when met. Call it with _mutex held, as the callers here do.
std::optional<AccountStore::Session> AccountService::Authorise(const std::optional<std::string>& token) {
    if (!token || token->empty()) return std::nullopt;
    auto session = _store.FindSession(Secrets::TokenHash(*token));
    if (!session) return std::nullopt;
    if (_clock.Now() >= session->expiresAt) {
        _store.DeleteSession(session->tokenHash);
        return std::nullopt;
    }
    return session;
}

ApiResult AccountService::AddLeaveWordInfo(const std::optional<std::string>& token,
                                           const std::string& content, const std::string& attachment) {
    std::lock_guard lock(_mutex);
    auto session = Authorise(token);
    if (!session) return Expired();
    if (content.empty()) return ApiResult::Error(ApiResult::kInvalidInput, kMsgEmptyFeedback);
    // Counts characters, not bytes, so Chinese text gets as many as the message promises.
    if (platform::Utf8::Length(content) > kMaxFeedbackLength) {
        std::string msg = "反馈内容不能超过";
        msg.append(std::to_string(kMaxFeedbackLength)).append("字");
        return ApiResult::Error(ApiResult::kInvalidInput, msg);
    }
    std::string archive;
    // Checked in full before anything is stored, so a refused attachment leaves no feedback
    // behind.
    if (!attachment.empty()) {
        std::optional<std::string> bytes = DecodeAttachment(attachment);
        if (!bytes) return ApiResult::Error(ApiResult::kInvalidInput, kMsgBadAttachment);
        archive = std::move(*bytes);
        if (_attachments.empty()) return ApiResult::Error(ApiResult::kInvalidInput, kMsgBadAttachment);
    }
    // The words are stored first and count as the submission: if the archive cannot be saved, that
    // is only logged and the user is still told it succeeded.
    _store.AddFeedback(session->userId, content, _clock.Now());
    if (!archive.empty() && !SaveAttachment(_attachments, session->userId, _clock.Now(), archive))
        std::fprintf(stderr, "tervane-server: a feedback attachment of user %lld could not be stored\n",
                     static_cast<long long>(session->userId));
    return ApiResult::Ok("提交成功");
}

// Until this is called with a folder, feedback with an attachment is refused. It takes no lock, so
// call it before requests are served.
void AccountService::SetAttachmentFolder(std::filesystem::path folder) {
    _attachments = std::move(folder);
}

// Like feedback, the length is measured in characters, and the session is checked before the
// input, so an expired login is reported first.
ApiResult AccountService::UserVisionLabels(const std::optional<std::string>& token,
                                           const std::string& labels) {
    std::lock_guard lock(_mutex);
    auto session = Authorise(token);
    if (!session) return Expired();
    if (labels.empty()) return ApiResult::Error(ApiResult::kInvalidInput, kMsgEmptyLabels);
    if (platform::Utf8::Length(labels) > kMaxLabelsLength)
        return ApiResult::Error(ApiResult::kInvalidInput, kMsgLabelsTooLong);
    _store.SetVisionLabels(session->userId, labels, _clock.Now());
    return ApiResult::Ok("提交成功");
}

// The account deleted is the one the session belongs to; the request cannot name another.
ApiResult AccountService::UserWriteOff(const std::optional<std::string>& token) {
    std::lock_guard lock(_mutex);
    auto session = Authorise(token);
    if (!session) return Expired();
    _store.DeleteUser(session->userId);
    return ApiResult::Ok("账户已注销");
}

// Ends only the session of this token. A second call with it gets the expired answer, as the
// session is no longer found.
ApiResult AccountService::LoginOut(const std::optional<std::string>& token) {
    std::lock_guard lock(_mutex);
    auto session = Authorise(token);
    if (!session) return Expired();
    _store.DeleteSession(session->tokenHash);
    return ApiResult::Ok("已退出登录");
}
