// What only the SQLite account store promises; the rest of its behaviour is the suite every store runs
// (AccountStoreTest.cpp).
#include "SqliteAccountStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class SqliteAccountStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("tervane-sqlite-store-" + std::to_string(getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        _file = _dir / "accounts.db";
    }
    void TearDown() override { fs::remove_all(_dir); }

    // Each row's `column` of what `sql` answers, one a line, read with a connection of its own.
    std::string Rows(const char* sql, int column) {
        sqlite3* db = nullptr;
        sqlite3_open(_file.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        std::string rows;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                if (const unsigned char* text = sqlite3_column_text(statement, column))
                    rows.append(reinterpret_cast<const char*>(text)).append("\n");
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    fs::path _dir;
    fs::path _file;
};

TEST_F(SqliteAccountStoreTest, WritesAheadSoThatReadersDoNotWaitForWriters) {
    { SqliteAccountStore store(_file); }
    EXPECT_EQ(Rows("PRAGMA journal_mode", 0), "wal\n");
}

TEST_F(SqliteAccountStoreTest, PurgeFindsOldCodesByIndex) {
    { SqliteAccountStore store(_file); }
    // The plan's detail is its fourth column.
    std::string plan = Rows("EXPLAIN QUERY PLAN DELETE FROM sms_codes WHERE sent_at < 1", 3);
    EXPECT_NE(plan.find("USING INDEX sms_codes_by_sent_at"), std::string::npos) << plan;
}

}  // namespace
