// What only the SQLite account store promises; the rest of its behaviour is the suite every store runs
// (AccountStoreTest.cpp).
#include "SqliteAccountStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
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

TEST_F(SqliteAccountStoreTest, CreatesItsFileAndFoldersForTheServerAlone) {
    fs::path file = _dir / "new/deeper/accounts.db";
    auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    {
        SqliteAccountStore store(file);
        store.CreateUser("13800138000", "1", "{}", 1);
        // The journal files exist while the store is open.
        EXPECT_EQ(mode(file.string() + "-wal"), ownerOnly);
        EXPECT_EQ(mode(file.string() + "-shm"), ownerOnly);
    }
    EXPECT_EQ(mode(_dir / "new"), fs::perms::owner_all);
    EXPECT_EQ(mode(_dir / "new/deeper"), fs::perms::owner_all);
    EXPECT_EQ(mode(file), ownerOnly);
    // A file an older server left readable by everyone is tightened; the folder it was in is not touched.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    fs::permissions(_dir / "new/deeper",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    SqliteAccountStore again(file);
    EXPECT_EQ(mode(file), ownerOnly);
    EXPECT_EQ(mode(_dir / "new/deeper"),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Opens the store as a user who may read the file but not write it: as an unprivileged user in a child
// process when the tests run as root (root writes any file), as this user otherwise. The child's exit status
// says what happened: 0 refused as unwritable, 1 opened, 2 the child could not become that user, 3 refused
// with another reason.
int OpenAsReader(const fs::path& file) {
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        try {
            SqliteAccountStore store(file);
        } catch (const std::runtime_error& e) {
            // Said plainly, not as whichever statement happened to fail first.
            _exit(std::string(e.what()).find("cannot be written") != std::string::npos ? 0 : 3);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SqliteAccountStoreTest, RefusesADatabaseItCannotWrite) {
    { SqliteAccountStore store(_file); }
    fs::remove(_file.string() + "-wal");
    fs::remove(_file.string() + "-shm");
    fs::permissions(_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        const char* what;
        fs::perms file;
        fs::perms folder;
        int outcome;
    };
    const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
    const fs::perms listable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const Case cases[] = {
        {"a read-only file", readable, open, 0},
        {"a read-only folder (no room for the journal)", open, listable, 0},
        {"both writable, for contrast", open, open, 1},
    };
    for (const auto& c : cases) {
        fs::permissions(_file, c.file);
        fs::permissions(_dir, c.folder);
        EXPECT_EQ(OpenAsReader(_file), c.outcome) << c.what;
        fs::permissions(_dir, fs::perms::owner_all);
        // The reader's journal files carry the mode the file had; the next case starts without them.
        fs::remove(_file.string() + "-wal");
        fs::remove(_file.string() + "-shm");
    }
}

}  // namespace
