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
    store.Purge(100, 50);
    EXPECT_FALSE(store.FindSession("old"));
    EXPECT_TRUE(store.FindSession("live"));
    EXPECT_FALSE(store.FindCode("13800138000", "1"));
    EXPECT_TRUE(store.FindCode("13800138000", "2"));
}

}  // namespace
