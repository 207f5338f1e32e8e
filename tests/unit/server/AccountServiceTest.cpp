// The accounts behind the API, driven directly with a clock the tests move by hand and an in-memory store.
#include "AccountService.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "DevSmsSender.h"
#include "SqliteAccountStore.h"

namespace {

// Time stands still until a test writes `now`, which lets lifetimes and waiting times be checked
// to the exact second.
class ManualClock : public Clock {
  public:
    std::int64_t Now() const override { return now; }
    std::int64_t now = 1'700'000'000;
};

// Reports each text as not sent, to reach the path where the gateway fails.
class FailingSmsSender : public SmsSender {
  public:
    bool Send(const SmsMessage&) override { return false; }
};

const std::string kPhone = "13800138000";
constexpr std::int64_t kDay = 24 * 60 * 60;

class AccountServiceTest : public ::testing::Test {
  protected:
    // A fresh code of `type` for `phone`, as the phone would receive it.
    std::string Code(const std::string& phone = kPhone, const std::string& type = "1") {
        // Sent through the service, so it is bound by the resend interval: a second call for the
        // same phone needs the clock moved first.
        ApiResult sent = service.SendCode(phone, type);
        EXPECT_EQ(sent.code, 0) << sent.msg;
        // When nothing was sent, this gives an empty code rather than dereferencing an empty
        // optional, and the check above has already recorded the failure.
        return sms.Newest(phone).value_or(SmsMessage{}).code;
    }
    // Logs in with a code and moves past the resend interval, so the next code can be sent at once.
    std::string LoginWithCode(const std::string& phone = kPhone) {
        // The inner Code call runs first, as its result is an argument of the login. On an unknown
        // number the login also creates the account.
        ApiResult login = service.CodeRegisterLogin(phone, Code(phone), "1", "{}");
        EXPECT_EQ(login.code, 0) << login.msg;
        clock.now += AccountService::kResendInterval;
        return login.data.value("token", "");
    }
    // Any answer other than an expired login counts as authorised. The probe is a real call: with
    // a valid token it overwrites the account's vision labels, so don't use it before checking
    // labels.
    bool Authorised(const std::string& token) {
        return service.UserVisionLabels(token, "内斜视").code != ApiResult::kLoginExpired;
    }

    std::ostringstream log;
    ManualClock clock;
    // An in-memory SQLite database lives as long as its connection, so each test starts with no
    // accounts.
    SqliteAccountStore store{":memory:"};
    DevSmsSender sms{log};
    // Declared last because it is built from the store, sender and clock above; members are
    // destroyed in reverse order, so it also goes before them.
    AccountService service{store, sms, clock};
};

TEST_F(AccountServiceTest, CodeLoginRegistersOnceThenLogsIntoTheSameAccount) {
    ApiResult first = service.CodeRegisterLogin(kPhone, Code(), "1", R"({"version":"软件版本号:1.0.0"})");
    ASSERT_EQ(first.code, 0) << first.msg;
    const char* keys[] = {"token", "uid",     "phone",    "name",      "gender",
                          "age",   "headImg", "nickName", "vipEndTime"};
    // Must stop the test on a mismatch: the loop below indexes `keys` once per item and would
    // otherwise run past its end.
    ASSERT_EQ(first.data.size(), std::size(keys));
    size_t i = 0;
    for (auto& [key, value] : first.data.items()) {
        // The order of the fields counts as well as their names.
        EXPECT_EQ(key, keys[i++]);
        // Numbers such as uid and age are sent as strings too.
        EXPECT_TRUE(value.is_string()) << key;
    }
    EXPECT_EQ(first.data["phone"], kPhone);
    std::string token = first.data["token"];
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(store.FindUser(kPhone)->deviceType, R"({"version":"软件版本号:1.0.0"})");

    // Without this the second code would be refused as too frequent.
    clock.now += AccountService::kResendInterval;
    ApiResult second = service.CodeRegisterLogin(kPhone, Code(), "1", "{}");
    ASSERT_EQ(second.code, 0) << second.msg;
    EXPECT_EQ(second.data["uid"], first.data["uid"]);
    // Same account, new session: the uid stays while each login gets its own token.
    EXPECT_NE(second.data["token"], token);
    // Two devices may stay logged in side by side.
    EXPECT_TRUE(Authorised(token));
    EXPECT_TRUE(Authorised(second.data["token"]));
}

TEST_F(AccountServiceTest, CodeIsValidForFiveMinutesAndOnlyOnce) {
    struct Case {
        std::string phone;
        std::int64_t after;
        int code;
    };
    // The lifetime excludes its last second: a code still works at kCodeLifetime - 1 and is
    // refused at kCodeLifetime. Each case has its own number, so none has to wait for the resend
    // interval.
    const Case cases[] = {
        {"13800000001", 0, 0},
        {"13800000002", AccountService::kCodeLifetime - 1, 0},
        {"13800000003", AccountService::kCodeLifetime, ApiResult::kCodeRejected},
    };
    for (auto& c : cases) {
        std::string code = Code(c.phone);
        clock.now += c.after;
        ApiResult login = service.CodeRegisterLogin(c.phone, code, "1", "{}");
        EXPECT_EQ(login.code, c.code) << c.after << " " << login.msg;
        if (login.code == 0) {
            ApiResult again = service.CodeRegisterLogin(c.phone, code, "1", "{}");
            EXPECT_EQ(again.code, ApiResult::kCodeRejected) << "a used code must not log in again";
        } else {
            EXPECT_EQ(login.msg, "验证码已过期，请重新获取");
        }
    }
}

TEST_F(AccountServiceTest, FiveWrongTriesKillTheCode) {
    std::string code = Code();
    // Codes are random, so the wrong one is picked after looking at the right one.
    std::string wrong = code == "000000" ? "000001" : "000000";
    // With five tries the messages count down 4, 3, 2, 1. The fifth wrong try, after the loop,
    // gets the message that the code is dead.
    for (int left = AccountService::kMaxCodeTries - 1; left >= 1; --left) {
        ApiResult r = service.CodeRegisterLogin(kPhone, wrong, "1", "{}");
        EXPECT_EQ(r.code, ApiResult::kCodeRejected);
        EXPECT_EQ(r.msg, "验证码错误，还可以再试" + std::to_string(left) + "次");
    }
    EXPECT_EQ(service.CodeRegisterLogin(kPhone, wrong, "1", "{}").msg, "验证码错误次数过多，请重新获取");
    // Dead: even the right code no longer works, until a new one is sent.
    EXPECT_EQ(service.CodeRegisterLogin(kPhone, code, "1", "{}").code, ApiResult::kCodeRejected);
    clock.now += AccountService::kResendInterval;
    EXPECT_EQ(service.CodeRegisterLogin(kPhone, Code(), "1", "{}").code, 0);
    // Logging in with a code never sets a password.
    EXPECT_FALSE(store.FindUser(kPhone)->passwordHash);
}

TEST_F(AccountServiceTest, NewCodeReplacesTheOlderOneOfTheSameType) {
    std::string older = Code();
    std::string newer = older;
    // Two random codes may happen to be equal, and the older one would then rightly be accepted.
    // Draws again until they differ, moving the clock before each send.
    while (newer == older) {
        clock.now += AccountService::kResendInterval;
        newer = Code();
    }
    // This miss costs the newer code one of its tries but does not end it.
    EXPECT_EQ(service.CodeRegisterLogin(kPhone, older, "1", "{}").code, ApiResult::kCodeRejected);
    EXPECT_EQ(service.CodeRegisterLogin(kPhone, newer, "1", "{}").code, 0);
}

TEST_F(AccountServiceTest, OneSendPerPhonePerMinute) {
    std::int64_t start = clock.now;
    Code();
    struct Case {
        std::string phone;
        std::string type;
        std::int64_t after;
        std::string msg;
    };
    // Times count from the first send, so 1 second later 60 - 1 = 59 seconds remain. The refused
    // calls in between must not restart the wait, or the last case at exactly kResendInterval
    // would fail.
    const Case cases[] = {
        {kPhone, "1", 1, "验证码发送过于频繁，请59秒后再试"},
        {kPhone, "1", AccountService::kResendInterval - 1, "验证码发送过于频繁，请1秒后再试"},
        {"13900139000", "1", 1, "验证码已发送"},  // other numbers are not held up
        {kPhone, "1", AccountService::kResendInterval, "验证码已发送"},
    };
    for (auto& c : cases) {
        // Set from `start` rather than added to, so each case stands on its own offset.
        clock.now = start + c.after;
        EXPECT_EQ(service.SendCode(c.phone, c.type).msg, c.msg) << c.phone << " +" << c.after;
    }
}

TEST_F(AccountServiceTest, ConcurrentSendsToOnePhoneSendOneCode) {
    std::vector<int> codes(8);
    std::vector<std::thread> threads;
    // `code` is a reference to the vector's element, so each thread writes its own slot and needs
    // no lock. The vector must not grow while the threads run.
    for (auto& code : codes)
        threads.emplace_back([&] { code = service.SendCode(kPhone, "1").code; });
    // All results are read only after the joins, which also make the writes visible here.
    for (auto& t : threads)
        t.join();
    // Checking the interval and claiming the send must be one step. If they were apart, several
    // threads could pass the check before the first had left its mark.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ApiResult::kTooFrequent), 7);
}

TEST_F(AccountServiceTest, SendCodeRefusals) {
    struct Case {
        std::string phone;
        std::string type;
        int code;
        std::string msg;
    };
    // Covers an empty number, one digit too few, one too many, a prefix that is not accepted,
    // blanks and quotes, then two code types other than the "1" and "2" in use.
    const Case cases[] = {
        {"", "1", ApiResult::kInvalidInput, "请输入正确的手机号"},
        {"1380013800", "1", ApiResult::kInvalidInput, "请输入正确的手机号"},
        {"138001380001", "1", ApiResult::kInvalidInput, "请输入正确的手机号"},
        {"12800138000", "1", ApiResult::kInvalidInput, "请输入正确的手机号"},
        {"138 0013 800", "1", ApiResult::kInvalidInput, "请输入正确的手机号"},
        {"1' OR '1'='1", "1", ApiResult::kInvalidInput, "请输入正确的手机号"},
        {kPhone, "3", ApiResult::kInvalidInput, "验证码类型错误"},
        {kPhone, "", ApiResult::kInvalidInput, "验证码类型错误"},
    };
    for (auto& c : cases) {
        ApiResult r = service.SendCode(c.phone, c.type);
        EXPECT_EQ(r.code, c.code) << c.phone << " " << c.type;
        EXPECT_EQ(r.msg, c.msg) << c.phone << " " << c.type;
    }
    // The development sender writes its texts to this stream, so an empty stream shows that none
    // of the refused calls reached it.
    EXPECT_TRUE(log.str().empty());
    // None of them counted as a send.
    EXPECT_EQ(service.SendCode(kPhone, "1").code, 0);
}

TEST_F(AccountServiceTest, FailedSendLeavesNoCodeAndNoWait) {
    FailingSmsSender failing;
    // A second service on the same store and clock, differing only in its sender.
    AccountService withoutSms(store, failing, clock);
    EXPECT_EQ(withoutSms.SendCode(kPhone, "1").code, ApiResult::kSmsFailed);
    // Asked again in the same second: the answer must still be the failed text and not
    // kTooFrequent, as a text that never left may not make the user wait.
    EXPECT_EQ(withoutSms.SendCode(kPhone, "1").code, ApiResult::kSmsFailed);
    EXPECT_FALSE(store.FindCode(kPhone, "1"));
}

TEST_F(AccountServiceTest, PasswordLoginNeedsAPasswordThatWasSet) {
    // Creates the account without a password, the case that the loop below sets beside a number
    // with no account.
    LoginWithCode();
    // An unknown number, an account without password and a wrong password are told apart by nobody.
    for (const std::string& phone : {kPhone, std::string("13900139000")}) {
        ApiResult r = service.Login(phone, "secret");
        EXPECT_EQ(r.code, ApiResult::kLoginFailed);
        EXPECT_EQ(r.msg, "手机号或密码错误");
    }
}

TEST_F(AccountServiceTest, PasswordResetSetsThePasswordAndEndsOtherSessions) {
    std::string kept = LoginWithCode();
    std::string other = LoginWithCode();
    // The last argument is the caller's own session. It survives the reset, while the account's
    // other sessions end.
    ASSERT_EQ(service.ForgetPassword(Code(kPhone, "2"), kPhone, "新密码pw1", kept).code, 0);
    EXPECT_TRUE(Authorised(kept));
    EXPECT_FALSE(Authorised(other));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The prefix is that of an encoded Argon2id hash, which shows the password is not stored as
    // typed.
    EXPECT_EQ(store.FindUser(kPhone)->passwordHash->rfind("$argon2id$", 0), 0u);

    EXPECT_EQ(service.Login(kPhone, "新密码pw2").code, ApiResult::kLoginFailed);
    ApiResult login = service.Login(kPhone, "新密码pw1");
    ASSERT_EQ(login.code, 0) << login.msg;
    EXPECT_EQ(login.data["phone"], kPhone);
    std::string byPassword = login.data["token"];
    EXPECT_TRUE(Authorised(byPassword));

    // A reset without a session of the account ends all of them.
    clock.now += AccountService::kResendInterval;
    ASSERT_EQ(service.ForgetPassword(Code(kPhone, "2"), kPhone, "another", std::nullopt).code, 0);
    EXPECT_FALSE(Authorised(kept));
    EXPECT_FALSE(Authorised(byPassword));
    EXPECT_EQ(service.Login(kPhone, "新密码pw1").code, ApiResult::kLoginFailed);
}

TEST_F(AccountServiceTest, PasswordResetRefusals) {
    LoginWithCode();
    // Both a login code and a reset code are open from here on, so the cases can offer one in
    // place of the other.
    std::string loginCode = Code(kPhone, "1");
    clock.now += AccountService::kResendInterval;
    std::string resetCode = Code(kPhone, "2");
    struct Case {
        std::string code;
        std::string phone;
        std::string password;
        int result;
    };
    // The first two cases fail on their input, before any code is looked at. The third offers the
    // login code for a reset, or "x" if both random codes happen to be equal. The fourth uses a
    // number for which no code was sent.
    const Case cases[] = {
        {resetCode, kPhone, "", ApiResult::kInvalidInput},
        {resetCode, "", "pw", ApiResult::kInvalidInput},
        {loginCode == resetCode ? "x" : loginCode, kPhone, "pw", ApiResult::kCodeRejected},
        {resetCode, "13900139000", "pw", ApiResult::kCodeRejected},
    };
    for (auto& c : cases)
        EXPECT_EQ(service.ForgetPassword(c.code, c.phone, c.password, std::nullopt).code, c.result)
            << c.phone << " " << c.password;
    EXPECT_FALSE(store.FindUser(kPhone)->passwordHash);
    // The refusals before the code check did not use the code up.
    EXPECT_FALSE(store.FindCode(kPhone, "2")->used);
}

TEST_F(AccountServiceTest, LoginAndResetCodesOfOneNumberAreKeptApart) {
    LoginWithCode();
    std::string resetCode = Code(kPhone, "2");
    clock.now += AccountService::kResendInterval;
    std::string loginCode = Code(kPhone, "1");
    std::string wrong = "000000";
    // Steps the last digit until it matches neither code. There are only two values to avoid, so
    // it ends at 000002 at the latest and never runs past 9.
    while (wrong == loginCode || wrong == resetCode)
        wrong.back()++;

    // The login code is mistyped twice, then used.
    for (int left : {4, 3})
        EXPECT_EQ(service.CodeRegisterLogin(kPhone, wrong, "1", "{}").msg,
                  "验证码错误，还可以再试" + std::to_string(left) + "次");
    ASSERT_EQ(service.CodeRegisterLogin(kPhone, loginCode, "1", "{}").code, 0);

    // The reset code still has all of its own tries and still works.
    ApiResult mistyped = service.ForgetPassword(wrong, kPhone, "pw", std::nullopt);
    EXPECT_EQ(mistyped.code, ApiResult::kCodeRejected);
    // 5 - 1 = 4: the two misses on the login code are not charged to the reset code.
    EXPECT_EQ(mistyped.msg, "验证码错误，还可以再试4次");
    // If both random codes are equal, the login code is also the right reset code and the refusal
    // cannot be expected.
    if (loginCode != resetCode) {
        EXPECT_EQ(service.ForgetPassword(loginCode, kPhone, "pw", std::nullopt).code,
                  ApiResult::kCodeRejected);
    }
    // At most two tries have been spent on this code by now, so it is still alive.
    EXPECT_EQ(service.ForgetPassword(resetCode, kPhone, "pw", std::nullopt).code, 0);
}

TEST_F(AccountServiceTest, SessionsExpireAfterTheirLifetime) {
    const std::pair<std::string, std::int64_t> cases[] = {
        {kPhone, AccountService::kDefaultTokenLifetime},
        {"13900139000", kDay},
    };
    for (auto& [phone, lifetime] : cases) {
        // Shares the store with `service`, so a code sent by one can be redeemed by the other, as
        // the login below does.
        AccountService withLifetime(store, sms, clock, lifetime);
        std::int64_t start = clock.now;
        std::string token =
            withLifetime.CodeRegisterLogin(phone, Code(phone), "1", "{}").data.value("token", "");
        // The last second in which the session holds. The call made here must not extend it, as
        // one second later it has to be over.
        clock.now = start + lifetime - 1;
        EXPECT_EQ(withLifetime.UserVisionLabels(token, "内斜视").code, 0) << lifetime;
        clock.now = start + lifetime;
        // Uses the call with the most to lose: if the expired session were accepted, the account
        // would be gone and the lookup below would find nothing.
        ApiResult expired = withLifetime.UserWriteOff(token);
        EXPECT_EQ(expired.code, ApiResult::kLoginExpired) << lifetime;
        EXPECT_EQ(expired.msg, "登录已过期，请重新登录");
        EXPECT_TRUE(store.FindUser(phone));
    }
}

TEST_F(AccountServiceTest, AuthorisedCallsRefuseMissingAndUnknownTokens) {
    // Gives a token that was once valid, to stand beside a missing, an empty and a made-up one.
    std::string loggedOut = LoginWithCode();
    ASSERT_EQ(service.LoginOut(loggedOut).code, 0);
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("' OR 1=1 --"), std::optional<std::string>(loggedOut)}) {
        EXPECT_EQ(service.AddLeaveWordInfo(token, "hello").code, ApiResult::kLoginExpired);
        EXPECT_EQ(service.UserVisionLabels(token, "内斜视").code, ApiResult::kLoginExpired);
        EXPECT_EQ(service.UserWriteOff(token).code, ApiResult::kLoginExpired);
        EXPECT_EQ(service.LoginOut(token).code, ApiResult::kLoginExpired);
    }
    // The refused calls must have had no effect either: no feedback and no labels on the account.
    EXPECT_TRUE(store.ListFeedback(store.FindUser(kPhone)->id).empty());
    EXPECT_FALSE(store.FindUser(kPhone)->visionLabels);
}

TEST_F(AccountServiceTest, FeedbackAndLabelsAreStoredAsSentWithinTheirLimits) {
    std::string token = LoginWithCode();
    std::int64_t id = store.FindUser(kPhone)->id;
    // Text that would break a statement if it were pasted into SQL; it has to come back unchanged.
    std::string injection = "'); DROP TABLE users; --";
    struct Case {
        std::string content;
        int code;
    };
    const Case feedback[] = {
        {injection, 0},
        {std::string(), ApiResult::kInvalidInput},
        {[] {
             // Builds kMaxFeedbackLength characters that take three bytes each in UTF-8. That is
             // three times the limit in bytes and still accepted, so the limit counts characters.
             std::string s;
             for (size_t i = 0; i < AccountService::kMaxFeedbackLength; ++i)
                 s += "眼";
             return s;
         }(),
         0},
        {std::string(AccountService::kMaxFeedbackLength + 1, 'a'), ApiResult::kInvalidInput},
    };
    for (auto& c : feedback)
        EXPECT_EQ(service.AddLeaveWordInfo(token, c.content).code, c.code) << c.content.size();
    auto stored = store.ListFeedback(id);
    // Two of the four cases were accepted. The size is checked first because the next line reads
    // element 0.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], injection);

    const Case labels[] = {
        {"", ApiResult::kInvalidInput},
        {std::string(AccountService::kMaxLabelsLength + 1, 'a'), ApiResult::kInvalidInput},
        {"内斜视外斜视", 0},
        {"我不知道" + injection, 0},
    };
    for (auto& c : labels)
        EXPECT_EQ(service.UserVisionLabels(token, c.content).code, c.code) << c.content;
    // Two labels were accepted in turn, and the later one replaced the earlier.
    EXPECT_EQ(store.FindUser(kPhone)->visionLabels, "我不知道" + injection);
}

TEST_F(AccountServiceTest, AFeedbackAttachmentIsKeptAsAPrivateFileOnlyWhenItIsASmallZip) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("tervane-attachments-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run could upset the file count below.
    fs::remove_all(folder);
    std::string token = LoginWithCode();
    auto base64 = [](const std::string& bytes) {
        // The length libsodium gives includes the closing zero byte: 3 bytes of input need 4
        // characters plus 1, so 5. The pop_back below removes that byte from the string.
        std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), sodium_base64_VARIANT_ORIGINAL);
        out.pop_back();
        return out;
    };
    // Begins with the signature of a zip file entry. The rest is plain text, so accepting it shows
    // that the archive is not unpacked on arrival.
    const std::string zip = std::string("PK\x03\x04", 4) + "rest of a small archive";
    EXPECT_EQ(service.AddLeaveWordInfo(token, "带附件", base64(zip)).code, ApiResult::kInvalidInput)
        << "no folder: refused rather than dropped";

    // Only from here on does the service have somewhere to put attachments.
    service.SetAttachmentFolder(folder);
    struct Case {
        const char* name;
        std::string attachment;
        int code;
    };
    // "too big" keeps the zip signature and adds kMaxAttachmentBytes more, so its size is the only
    // reason to refuse it. An empty attachment means that there is none, and the feedback is taken
    // alone.
    const Case cases[] = {
        {"not base64", "%%%", ApiResult::kInvalidInput},
        {"not a zip", base64("just text"), ApiResult::kInvalidInput},
        {"too big", base64(zip + std::string(AccountService::kMaxAttachmentBytes, 'x')),
         ApiResult::kInvalidInput},
        {"a small zip", base64(zip), 0},
        {"none", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.AddLeaveWordInfo(token, c.name, c.attachment).code, c.code) << c.name;
    EXPECT_EQ(store.ListFeedback(store.FindUser(kPhone)->id),
              (std::vector<std::string>{"a small zip", "none"}))
        << "a refused attachment refuses its feedback";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path());
    // Two feedbacks were stored but only one carried a file, and the refused attachments left
    // nothing behind.
    ASSERT_EQ(files.size(), 1u);
    // The mask leaves only the read, write and execute bits, so other mode bits such as
    // set-group-id don't affect the result. Owner only: 0700 for the folder and 0600 for the file.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream in(files[0], std::ios::binary);
    // Compares with the decoded bytes: the file holds the archive itself, not its base64 text.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), zip);
    fs::remove_all(folder);
}

TEST_F(AccountServiceTest, OversizedDeviceReportIsDroppedNotTheLogin) {
    // One byte over the limit, the smallest report that is dropped.
    std::string report(AccountService::kMaxDeviceTypeBytes + 1, 'x');
    EXPECT_EQ(service.CodeRegisterLogin(kPhone, Code(), "1", report).code, 0);
    EXPECT_EQ(store.FindUser(kPhone)->deviceType, "");
}

TEST_F(AccountServiceTest, LogoutEndsOnlyThatSession) {
    std::string first = LoginWithCode();
    std::string second = LoginWithCode();
    EXPECT_EQ(service.LoginOut(first).code, 0);
    EXPECT_FALSE(Authorised(first));
    EXPECT_TRUE(Authorised(second));
}

TEST_F(AccountServiceTest, WriteOffDeletesTheAccountAndEverythingOfIt) {
    std::string token = LoginWithCode();
    std::string otherDevice = LoginWithCode();
    std::int64_t id = store.FindUser(kPhone)->id;
    ASSERT_EQ(service.AddLeaveWordInfo(token, "留言").code, 0);
    // Opens a reset code, so the write-off has a code of each type to remove.
    Code(kPhone, "2");
    // An account that must come through the other's write-off untouched.
    std::string neighbour = LoginWithCode("13900139000");

    ASSERT_EQ(service.UserWriteOff(token).code, 0);
    EXPECT_FALSE(store.FindUser(kPhone));
    EXPECT_FALSE(Authorised(token));
    EXPECT_FALSE(Authorised(otherDevice));
    EXPECT_FALSE(store.FindCode(kPhone, "1"));
    EXPECT_FALSE(store.FindCode(kPhone, "2"));
    EXPECT_TRUE(store.ListFeedback(id).empty());
    EXPECT_TRUE(Authorised(neighbour));

    // The number can register again, as a new account.
    ApiResult again = service.CodeRegisterLogin(kPhone, Code(), "1", "{}");
    ASSERT_EQ(again.code, 0);
    // The id must not be given out again, or data still tied to the old uid would seem to belong
    // to the new account.
    EXPECT_NE(again.data["uid"], std::to_string(id));
}

// A service with its own limits on the fixture's store, clock and outbox.
struct LimitedService {
    LimitedService(AccountStore& store, SmsSender& sms, const Clock& clock,
                   std::function<void(AccountService::AbuseLimits&)> set)
        : service(store, sms, clock, AccountService::kDefaultTokenLifetime, Make(set)) {}
    // Starts from the default limits and lets `set` change some of them, so a test names only the
    // limits it is about.
    static AccountService::AbuseLimits Make(const std::function<void(AccountService::AbuseLimits&)>& set) {
        AccountService::AbuseLimits limits;
        set(limits);
        return limits;
    }
    AccountService service;
};

TEST_F(AccountServiceTest, ResetCodesAnswerAlikeForKnownAndUnknownNumbers) {
    const std::string known = kPhone;
    const std::string unknown = "13900139000";
    // Registers the number and moves past the interval, so the first reset code below can be sent
    // at once.
    LoginWithCode(known);
    auto before = sms.Newest(known);
    std::vector<ApiResult> answers;
    // Three answers per number: a send, a send too soon and a reset with a wrong code. The known
    // number fills places 0 to 2 and the unknown one 3 to 5, so answer i is compared with i + 3.
    for (const auto& phone : {known, unknown}) {
        answers.push_back(service.SendCode(phone, "2", "10.0.0.1"));
        answers.push_back(service.SendCode(phone, "2", "10.0.0.1"));  // within the minute
        answers.push_back(service.ForgetPassword("000000", phone, "pw", std::nullopt));
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(answers[i].code, answers[i + 3].code) << i;
        EXPECT_EQ(answers[i].msg, answers[i + 3].msg) << i;
    }
    EXPECT_EQ(answers[0].code, 0);
    // The unknown number has to wait as well, although no text went out for it; a missing wait
    // would show that it has no account.
    EXPECT_EQ(answers[1].code, ApiResult::kTooFrequent);
    // Only the registered number got a text.
    ASSERT_TRUE(sms.Newest(known));
    EXPECT_EQ(sms.Newest(known)->type, "2");
    EXPECT_NE(sms.Newest(known)->code, before->code);
    // The answer said the code was sent, yet nothing left for this number.
    EXPECT_FALSE(sms.Newest(unknown));
}

TEST_F(AccountServiceTest, EveryPasswordLoginTakesOneHash) {
    LoginWithCode("13700137000");  // an account without a password
    LoginWithCode();
    ASSERT_EQ(service.ForgetPassword(Code(kPhone, "2"), kPhone, "right", std::nullopt).code, 0);
    struct Case {
        const char* what;
        std::string phone;
        std::string password;
        int code;
    };
    // All four differ in how far a login could get before it is decided. An early return for an
    // unknown number or a missing password would be quicker, and the time alone would then tell
    // which numbers have accounts.
    const Case cases[] = {
        {"unknown number", "13900139000", "right", ApiResult::kLoginFailed},
        {"account without a password", "13700137000", "right", ApiResult::kLoginFailed},
        {"wrong password", kPhone, "wrong", ApiResult::kLoginFailed},
        {"right password", kPhone, "right", 0},
    };
    for (const auto& c : cases) {
        size_t hashes = service.Hashes().Entered();
        EXPECT_EQ(service.Login(c.phone, c.password).code, c.code) << c.what;
        // Exactly one more in each case, the successful login included.
        EXPECT_EQ(service.Hashes().Entered(), hashes + 1) << c.what;
    }
}

TEST_F(AccountServiceTest, LoginsWaitForAHashOnlySoLong) {
    LimitedService limited(store, sms, clock, [](AccountService::AbuseLimits& l) {
        // A single slot, so holding it by hand is enough to make any login wait.
        l.hashesAtOnce = 1;
        l.hashWait = std::chrono::milliseconds(20);
    });
    {
        // Takes the only slot and keeps it until the end of this block. The login inside therefore
        // waits its 20 ms and gives up.
        auto held = limited.service.Hashes().Enter(std::chrono::milliseconds(0));
        ASSERT_TRUE(held);
        ApiResult busy = limited.service.Login(kPhone, "secret");
        EXPECT_EQ(busy.code, ApiResult::kBusy);
        EXPECT_EQ(busy.msg, "服务器繁忙，请稍后再试");
        // Busy is no wrong password.
        EXPECT_EQ(store.FindFailures("password:phone:" + kPhone).count, 0);
    }
    // The slot is free again, so the login gets as far as the password check and fails there, as
    // this number has no account.
    EXPECT_EQ(limited.service.Login(kPhone, "secret").code, ApiResult::kLoginFailed);
}

TEST_F(AccountServiceTest, SendsAreLimitedPerNumberPerAddressAndPerDay) {
    LimitedService limited(store, sms, clock, [](AccountService::AbuseLimits& l) {
        l.phonePerHour = 2;
        l.phonePerDay = 3;
        l.addressPerMinute = 2;
        // Set high to keep the address limits per hour and per day out of play; only the one per
        // minute is tested.
        l.addressPerHour = 100;
        l.addressPerDay = 100;
        l.sendsPerDay = 6;
    });
    // The clock starts on a day boundary, so that each case's window is plain to see.
    clock.now = 1'700'006'400;
    const std::int64_t day = clock.now;
    struct Case {
        std::int64_t at;
        std::string phone;
        std::string client;
        std::string msg;
    };
    // The waits run to the end of the window, rounded up: at 122, 3600 - 122 = 3478 seconds give
    // 58 minutes; at 7202, 7260 - 7202 = 58 seconds. Refused calls don't count as sends: offsets
    // 0, 61, 3600, 7200, 7201 and 7260 make up the six for the day, so 7261 is refused and 86400
    // opens a new day.
    const Case cases[] = {
        {0, "13800138001", "10.0.0.1", "验证码已发送"},
        {61, "13800138001", "10.0.0.1", "验证码已发送"},
        {122, "13800138001", "10.0.0.2", "该手机号获取验证码过于频繁，请58分钟后再试"},  // two an hour
        {3600, "13800138001", "10.0.0.2", "验证码已发送"},
        {7200, "13800138001", "10.0.0.2", "该手机号今日获取验证码次数已达上限，请明天再试"},  // three a day
        {7200, "13800138002", "10.0.0.3", "验证码已发送"},
        {7201, "13800138003", "10.0.0.3", "验证码已发送"},
        {7202, "13800138004", "10.0.0.3", "当前网络获取验证码过于频繁，请58秒后再试"},  // two a minute
        {7260, "13800138004", "10.0.0.3", "验证码已发送"},
        {7261, "13800138005", "10.0.0.4", "今日验证码发送量已达上限，请明天再试"},  // six a day in all
        {86400, "13800138005", "10.0.0.4", "验证码已发送"},
    };
    for (const auto& c : cases) {
        clock.now = day + c.at;
        EXPECT_EQ(limited.service.SendCode(c.phone, "1", c.client).msg, c.msg) << c.phone << " +" << c.at;
    }
}

TEST_F(AccountServiceTest, WrongPasswordsSlowDownThenLockPerNumberAndAddress) {
    LimitedService limited(store, sms, clock, [](AccountService::AbuseLimits& l) {
        // Two failures are free, each later one adds a wait, and the fourth locks the number for
        // `lockTime` seconds. The address has the same ladder with higher steps.
        l.accountFreeTries = 2;
        l.accountLockAfter = 4;
        l.addressFreeTries = 6;
        l.addressLockAfter = 8;
        l.lockTime = 600;
    });
    LoginWithCode();
    // Gives the number a real password, so a refusal of "right" below can only come from the
    // slowdown or the lock.
    ASSERT_EQ(service.ForgetPassword(Code(kPhone, "2"), kPhone, "right", std::nullopt).code, 0);
    const std::int64_t start = clock.now;
    struct Case {
        std::int64_t at;
        std::string phone;
        std::string password;
        std::string client;
        std::string msg;
    };
    // The wait doubles: 1 second after the second failure, 2 after the third, so a try at 2 has 1
    // + 2 - 2 = 1 second left. Refused tries are not counted, whatever the password. The fourth
    // failure at 3 locks until 603, and at 4 the remaining 599 seconds show as 10 minutes. At 605
    // two plain failures in a row show that the success at 604 reset the count; otherwise the
    // second would be refused.
    const Case cases[] = {
        {0, kPhone, "wrong", "10.0.0.1", "手机号或密码错误"},
        {0, kPhone, "wrong", "10.0.0.1", "手机号或密码错误"},
        {0, kPhone, "right", "10.0.0.1", "密码错误次数过多，请1秒后再试"},
        {1, kPhone, "wrong", "10.0.0.2", "手机号或密码错误"},
        {2, kPhone, "wrong", "10.0.0.2", "密码错误次数过多，请1秒后再试"},  // two seconds from the last
        {3, kPhone, "wrong", "10.0.0.2", "手机号或密码错误"},               // the fourth: locked
        {4, kPhone, "right", "10.0.0.2",
         "密码错误次数过多，账号已临时锁定，请10分钟后再试，或使用验证码登录"},
        // An unknown number is treated the same way.
        {10, "13900139000", "x", "10.0.0.3", "手机号或密码错误"},
        {10, "13900139000", "x", "10.0.0.3", "手机号或密码错误"},
        {10, "13900139000", "x", "10.0.0.3", "密码错误次数过多，请1秒后再试"},
        // One address trying many numbers: 10.0.0.1 and .2 have 2 each; .4 adds six more numbers.
        {20, "13700137001", "x", "10.0.0.4", "手机号或密码错误"},
        {20, "13700137002", "x", "10.0.0.4", "手机号或密码错误"},
        {20, "13700137003", "x", "10.0.0.4", "手机号或密码错误"},
        {20, "13700137004", "x", "10.0.0.4", "手机号或密码错误"},
        {20, "13700137005", "x", "10.0.0.4", "手机号或密码错误"},
        {20, "13700137006", "x", "10.0.0.4", "手机号或密码错误"},
        {20, "13700137007", "x", "10.0.0.4", "当前网络密码错误次数过多，请1秒后再试"},
        {21, "13700137007", "x", "10.0.0.4", "手机号或密码错误"},
        {22, "13700137008", "x", "10.0.0.4", "当前网络密码错误次数过多，请1秒后再试"},
        // The lock ends; the right password then clears the number's failures.
        {604, kPhone, "right", "10.0.0.5", "登录成功"},
        {605, kPhone, "wrong", "10.0.0.5", "手机号或密码错误"},
        {605, kPhone, "wrong", "10.0.0.5", "手机号或密码错误"},
    };
    for (const auto& c : cases) {
        // Offsets may repeat but never go back, as the waits depend on the time of the last
        // failure.
        clock.now = start + c.at;
        EXPECT_EQ(limited.service.Login(c.phone, c.password, c.client).msg, c.msg)
            << c.phone << " " << c.password << " +" << c.at;
    }
}

TEST_F(AccountServiceTest, CodeChecksAreLimitedPerNumberPerDay) {
    // Below the five tries a single code allows, so the refusal at the end comes from the daily
    // limit and not from a dead code.
    LimitedService limited(store, sms, clock, [](AccountService::AbuseLimits& l) { l.codeChecksPerDay = 3; });
    std::string code = Code();
    std::string wrong = code == "000000" ? "111111" : "000000";
    EXPECT_EQ(limited.service.CodeRegisterLogin(kPhone, wrong, "1", "{}").code, ApiResult::kCodeRejected);
    // No reset code was ever sent, yet this check counts: logins and resets draw on the same three
    // a day.
    EXPECT_EQ(limited.service.ForgetPassword(wrong, kPhone, "pw", std::nullopt).code,
              ApiResult::kCodeRejected);
    EXPECT_EQ(limited.service.CodeRegisterLogin(kPhone, wrong, "1", "{}").code, ApiResult::kCodeRejected);
    // Even the right code waits for tomorrow.
    ApiResult refused = limited.service.CodeRegisterLogin(kPhone, code, "1", "{}");
    EXPECT_EQ(refused.msg, "今日验证码尝试次数过多，请明天再试");
    // A day later the count starts afresh. The old code has expired by then, so the login asks for
    // a new one.
    clock.now += kDay;
    EXPECT_EQ(limited.service.CodeRegisterLogin(kPhone, Code(), "1", "{}").code, 0);
}

// A gateway that takes its time: each text waits until the test lets it go.
class SlowSmsSender : public SmsSender {
  public:
    // Announces itself, then blocks until Release. Waiting on the condition gives up the mutex, so
    // WaitForOne and Release can get in meanwhile.
    bool Send(const SmsMessage&) override {
        std::unique_lock lock(_mutex);
        ++_waiting;
        _wake.notify_all();
        _wake.wait(lock, [this] { return _released; });
        return true;
    }
    // Returns once a send is inside the gateway. It looks at the count and not just the signal, so
    // it also works when the send got there first.
    void WaitForOne() {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return _waiting > 0; });
    }
    void Release() {
        std::lock_guard lock(_mutex);
        // Stays set, so a Send that arrives after Release goes straight through.
        _released = true;
        _wake.notify_all();
    }

  private:
    std::mutex _mutex;
    std::condition_variable _wake;
    // Counts arrivals and is never lowered; both flags are only touched under `_mutex`.
    int _waiting = 0;
    bool _released = false;
};

TEST_F(AccountServiceTest, ASlowGatewayHoldsUpOnlyItsOwnSend) {
    SlowSmsSender slow;
    AccountService withSlowSms(store, slow, clock);
    std::thread sending([&] { EXPECT_EQ(withSlowSms.SendCode(kPhone, "1").code, 0); });
    // Without this the main thread might ask first, and its own send would then block in the
    // gateway with nobody left to release it.
    slow.WaitForOne();
    // While the text is on its way, the service answers others.
    EXPECT_EQ(withSlowSms.SendCode(kPhone, "1").code, ApiResult::kTooFrequent);
    // These calls would hang if the service kept a lock while sending. They use EXPECT because an
    // early return from ASSERT would destroy a thread that is still joinable, which ends the
    // program.
    EXPECT_EQ(withSlowSms.CodeRegisterLogin("13900139000", "123456", "1", "{}").code,
              ApiResult::kCodeRejected);
    EXPECT_EQ(withSlowSms.UserVisionLabels(std::string("token"), "内斜视").code, ApiResult::kLoginExpired);
    // Must come before the join, as the sending thread cannot finish until it is let go.
    slow.Release();
    sending.join();
}

TEST_F(AccountServiceTest, OldCodesGoWithThePurgeNotWithRequests) {
    // Puts a code straight into the store, sent two days ago and expired 300 seconds after that,
    // which the service itself could not create at the current time.
    store.PutCode(
        {"13900139000", "1", "salt", "hash", clock.now - 2 * kDay, clock.now - 2 * kDay + 300, 0, false});
    LoginWithCode();
    // A login for another number has just run and left the old code alone: clearing up is not part
    // of a request.
    ASSERT_TRUE(store.FindCode("13900139000", "1"));
    service.Purge();
    EXPECT_FALSE(store.FindCode("13900139000", "1"));
    // The purge goes by age: this code is already used but only as old as the resend interval, so
    // it stays.
    EXPECT_TRUE(store.FindCode(kPhone, "1"));
}

}  // namespace
