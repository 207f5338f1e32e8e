// The SQLite account store on a real database file: schema versioning, reopening, deletion and odd text.
#include "SqliteAccountStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SqliteAccountStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("tervane-store-" + std::to_string(getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        _file = _dir / "accounts.db";
    }
    void TearDown() override { fs::remove_all(_dir); }

    // One value read with a separate connection, as an operator's sqlite3 shell would see it.
    std::string Query(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(_file.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    fs::path _dir;
    fs::path _file;
};

TEST_F(SqliteAccountStoreTest, KeepsEverythingAcrossReopening) {
    std::int64_t id = 0;
    {
        SqliteAccountStore store(_file);
        id = store.CreateUser("13800138000", "1", "{}", 100);
        store.SetPasswordHash(id, "$argon2id$hash");
        store.CreateSession({"tokenhash", id, 500}, 100);
        store.PutCode({"13800138000", "2", "salt", "codehash", 100, 400, 2, false});
        store.AddFeedback(id, "留言", 100);
    }
    EXPECT_EQ(Query("PRAGMA user_version"), std::to_string(SqliteAccountStore::SchemaVersion()));
    EXPECT_EQ(Query("PRAGMA journal_mode"), "wal");
    SqliteAccountStore store(_file);
    auto user = store.FindUser("13800138000");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, id);
    EXPECT_EQ(user->passwordHash, "$argon2id$hash");
    EXPECT_EQ(store.FindSession("tokenhash")->userId, id);
    auto code = store.FindCode("13800138000", "2");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->failedTries, 2);
    EXPECT_EQ(code->expiresAt, 400);
    EXPECT_EQ(store.LastCodeSentAt("13800138000"), 100);
    EXPECT_EQ(store.ListFeedback(id), std::vector<std::string>{"留言"});
}

TEST_F(SqliteAccountStoreTest, ServersStartingTogetherOnANewFileShareOneSchema) {
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            try {
                SqliteAccountStore store(_file);
                store.FindUser("13800138000");
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Query("PRAGMA user_version"), std::to_string(SqliteAccountStore::SchemaVersion()));
}

TEST_F(SqliteAccountStoreTest, RefusesADatabaseOfANewerServer) {
    sqlite3* db = nullptr;
    sqlite3_open(_file.c_str(), &db);
    std::string bump = "PRAGMA user_version = " + std::to_string(SqliteAccountStore::SchemaVersion() + 1);
    sqlite3_exec(db, bump.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_THROW(SqliteAccountStore store(_file), std::runtime_error);
}

TEST_F(SqliteAccountStoreTest, DeletingAUserTakesOnlyWhatIsTheirs) {
    SqliteAccountStore store(_file);
    std::int64_t gone = store.CreateUser("13800138000", "1", "{}", 1);
    std::int64_t stays = store.CreateUser("13900139000", "1", "{}", 1);
    for (auto [id, phone] : {std::pair{gone, "13800138000"}, std::pair{stays, "13900139000"}}) {
        store.CreateSession({"token" + std::to_string(id), id, 500}, 1);
        store.PutCode({phone, "1", "salt", "hash", 1, 301, 0, false});
        store.AddFeedback(id, "留言", 1);
    }
    store.DeleteUser(gone);
    EXPECT_FALSE(store.FindUser(gone));
    EXPECT_FALSE(store.FindSession("token" + std::to_string(gone)));
    EXPECT_FALSE(store.FindCode("13800138000", "1"));
    EXPECT_TRUE(store.ListFeedback(gone).empty());
    EXPECT_TRUE(store.FindUser(stays));
    EXPECT_TRUE(store.FindSession("token" + std::to_string(stays)));
    EXPECT_TRUE(store.FindCode("13900139000", "1"));
    EXPECT_EQ(store.ListFeedback(stays).size(), 1u);
    // Ids are never handed out again, so a stale uid cannot name a new account.
    EXPECT_GT(store.CreateUser("13800138000", "1", "{}", 2), stays);
}

TEST_F(SqliteAccountStoreTest, TextThatLooksLikeSqlIsKeptAsData) {
    SqliteAccountStore store(_file);
    const std::string odd[] = {"' OR '1'='1", "x'); DROP TABLE users; --", "\"; DELETE FROM sessions; --",
                               std::string("nul\0inside", 10)};
    for (auto& text : odd) {
        std::int64_t id = store.CreateUser(text, text, text, 1);
        store.AddFeedback(id, text, 1);
        store.SetVisionLabels(id, text, 1);
        auto user = store.FindUser(text);
        ASSERT_TRUE(user) << text;
        EXPECT_EQ(user->phone, text);
        EXPECT_EQ(user->deviceType, text);
        EXPECT_EQ(user->visionLabels, text);
        EXPECT_EQ(store.ListFeedback(id), std::vector<std::string>{text});
    }
    EXPECT_FALSE(store.FindUser("13800138000"));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM users"), std::to_string(std::size(odd)));
}

TEST_F(SqliteAccountStoreTest, PurgeDropsExpiredSessionsAndOldCodes) {
    SqliteAccountStore store(_file);
    std::int64_t id = store.CreateUser("13800138000", "1", "{}", 1);
    store.CreateSession({"old", id, 100}, 1);
    store.CreateSession({"live", id, 101}, 1);
    store.PutCode({"13800138000", "1", "salt", "hash", 49, 349, 0, true});
    store.PutCode({"13800138000", "2", "salt", "hash", 50, 350, 0, false});
    store.Purge(100, 50, 0);
    EXPECT_FALSE(store.FindSession("old"));
    EXPECT_TRUE(store.FindSession("live"));
    EXPECT_FALSE(store.FindCode("13800138000", "1"));
    EXPECT_TRUE(store.FindCode("13800138000", "2"));
}

TEST_F(SqliteAccountStoreTest, LimitsCountWithinTheirWindowsAndAllOrNothing) {
    SqliteAccountStore store(_file);
    AccountStore& limits = store;
    const std::vector<AccountStore::Limit> phoneAndGlobal = {{"phone", 60, 2}, {"global", 86400, 3}};
    struct Case {
        const char* what;
        std::vector<AccountStore::Limit> limits;
        std::int64_t now;
        int full;
    };
    const Case cases[] = {
        {"first of the minute", phoneAndGlobal, 120, -1},
        {"second of the minute", phoneAndGlobal, 179, -1},
        {"third in the same minute", phoneAndGlobal, 179, 0},
        {"the next minute has room", phoneAndGlobal, 180, -1},
        {"the day is full, the minute is not", phoneAndGlobal, 181, 1},
        {"another key of the same day", {{"other", 60, 2}, {"global", 86400, 3}}, 182, 1},
        {"a key alone", {{"other", 60, 2}}, 183, -1},
        {"the next day", phoneAndGlobal, 86400, -1},
        {"a limit of none refuses", {{"closed", 60, 0}}, 86401, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(limits.CountWithinLimits(c.limits, c.now), c.full) << c.what;
    // The refused calls counted nothing: "other" was counted once, in the minute of 183.
    EXPECT_EQ(limits.CountWithinLimits({{"other", 60, 2}}, 183), -1);
    EXPECT_EQ(limits.CountWithinLimits({{"other", 60, 2}}, 183), 0);
    // The same key with another window is a separate count.
    EXPECT_EQ(limits.CountWithinLimits({{"other", 3600, 1}}, 183), -1);
}

TEST_F(SqliteAccountStoreTest, LimitsHoldAcrossTwoConnectionsToOneFile) {
    SqliteAccountStore first(_file);
    SqliteAccountStore second(_file);
    std::atomic<int> counted = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            AccountStore& store = i % 2 ? static_cast<AccountStore&>(first) : second;
            for (int j = 0; j < 10; ++j)
                counted += store.CountWithinLimits({{"shared", 86400, 25}}, 1000) < 0;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counted, 25);
}

TEST_F(SqliteAccountStoreTest, FailuresCountUntilClearedOrForgotten) {
    SqliteAccountStore store(_file);
    EXPECT_EQ(store.FindFailures("13800138000").count, 0);
    EXPECT_EQ(store.AddFailure("13800138000", 100, 0).count, 1);
    auto second = store.AddFailure("13800138000", 110, 0);
    EXPECT_EQ(second.count, 2);
    EXPECT_EQ(second.lastAt, 110);
    EXPECT_EQ(store.AddFailure("127.0.0.1", 110, 0).count, 1);
    // Last seen at 110, before 111: forgotten, so this one is the first again.
    EXPECT_EQ(store.AddFailure("13800138000", 200, 111).count, 1);
    EXPECT_EQ(store.FindFailures("13800138000").lastAt, 200);
    store.ClearFailures("13800138000");
    EXPECT_EQ(store.FindFailures("13800138000").count, 0);
    EXPECT_EQ(store.FindFailures("127.0.0.1").count, 1);
}

TEST_F(SqliteAccountStoreTest, PurgeDropsEndedLimitsAndOldFailures) {
    SqliteAccountStore store(_file);
    store.CountWithinLimits({{"minute", 60, 1}, {"day", 86400, 1}}, 100);
    store.AddFailure("old", 50, 0);
    store.AddFailure("recent", 150, 0);
    store.Purge(120, 0, 100);
    EXPECT_EQ(Query("SELECT group_concat(window) FROM limit_counts"), "86400");
    EXPECT_EQ(store.FindFailures("old").count, 0);
    EXPECT_EQ(store.FindFailures("recent").count, 1);
    EXPECT_EQ(store.CountWithinLimits({{"minute", 60, 1}}, 120), -1);
}

TEST_F(SqliteAccountStoreTest, PurgeFindsOldCodesByIndex) {
    { SqliteAccountStore store(_file); }
    // The plan's detail is its fourth column.
    sqlite3* db = nullptr;
    sqlite3_open(_file.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "EXPLAIN QUERY PLAN DELETE FROM sms_codes WHERE sent_at < 1", -1, &statement,
                       nullptr);
    std::string plan;
    while (sqlite3_step(statement) == SQLITE_ROW)
        plan.append(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3))).append("\n");
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_NE(plan.find("USING INDEX sms_codes_by_sent_at"), std::string::npos) << plan;
}

TEST_F(SqliteAccountStoreTest, ADatabaseOfTheFirstSchemaIsMovedUp) {
    {
        SqliteAccountStore store(_file);
        store.CreateUser("13800138000", "1", "{}", 1);
    }
    sqlite3* db = nullptr;
    sqlite3_open(_file.c_str(), &db);
    sqlite3_exec(db,
                 "DROP TABLE limit_counts; DROP TABLE failures; DROP INDEX sms_codes_by_sent_at; "
                 "PRAGMA user_version = 1;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    SqliteAccountStore store(_file);
    EXPECT_TRUE(store.FindUser("13800138000"));
    EXPECT_EQ(store.CountWithinLimits({{"k", 60, 1}}, 1), -1);
    EXPECT_EQ(store.AddFailure("k", 1, 0).count, 1);
    EXPECT_EQ(Query("PRAGMA user_version"), std::to_string(SqliteAccountStore::SchemaVersion()));
}

}  // namespace
