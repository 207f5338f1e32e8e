/*
 * Tests a key-value store against real SQLite files: access, reopening, a writer killed mid-run,
 * damaged files, the in-memory fallback, permissions and a full disk. The fixture gives a test its
 * own path; a typical test lets a store go out of scope, then reopens the file or inspects it with
 * raw SQL. The log, the clock and the store and handler set on PlayerPrefs outlive a single test,
 * so tests drain the log just before the step they check, and the clock and PlayerPrefs are set
 * back afterwards.
 */
#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just like an empty file, so a caller that
// must tell them apart checks for existence first.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content. The parent folder must exist, because an output stream does not
// create folders, and a failed write is not reported.
void WriteWhole(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL straight on a file, bypassing the store, to build or inspect files the way another program would.
std::string RunSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string first;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        // One call may run several statements, and the callback fires for each result row.
        // Returning 0 lets the remaining rows and statements run.
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int columns, char** values, char**) {
                auto& text = *static_cast<std::string*>(out);
                // SQL NULL arrives as a null pointer. The empty check keeps the first non-empty
                // value, so later rows do not overwrite it.
                if (text.empty() && columns > 0 && values[0]) text = values[0];
                return 0;
            },
            &first, nullptr);
    }
    // sqlite3_open can leave a handle to release even when it fails, and closing a null handle
    // does nothing, so this line serves both outcomes.
    sqlite3_close(db);
    return first;
}

class PrefsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. In a parameterised test the name
        // contains a slash, so the case name becomes a folder level of its own.
        _dir = fs::path(::testing::TempDir()) /
               ("prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that ended without TearDown may have left files under
        // the same name.
        fs::remove_all(_dir);
        // Neither folder is created here: unless a test makes them itself, the store has to create
        // both levels.
        _file = _dir / "nested" / "prefs.db";
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT, so a clock fixed by one test is not left set
        // for the next.
        Application::SetClock(nullptr);
        fs::remove_all(_dir);
    }

    // The moved database files, without the -wal and -shm that travel with them.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(_file.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("prefs.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
                found.push_back(entry.path());
        }
        // Directory order is unspecified. Sorting puts a bare name before the same name with
        // something appended, which the counter test relies on.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path _dir;
    fs::path _file;
};

TEST_F(PrefsStoreTest, SetGetHasDeleteForBothKinds) {
    PrefsStore store(_file);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_EQ(store.GetInt("level"), 0);
    // A missing key yields the caller's fallback, and 0 when none is given.
    EXPECT_EQ(store.GetInt("level", -7), -7);
    EXPECT_EQ(store.GetString("name", "none"), "none");

    store.SetInt("level", INT32_MIN);
    store.SetString("name", "Mia");
    EXPECT_TRUE(store.HasKey("level"));
    // The fallback differs from the stored value, so a lost INT32_MIN would show up as 5.
    EXPECT_EQ(store.GetInt("level", 5), INT32_MIN);
    EXPECT_EQ(store.GetString("name"), "Mia");
    store.SetInt("level", INT32_MAX);
    EXPECT_EQ(store.GetInt("level"), INT32_MAX);

    // An empty string is a value, not an absence.
    store.SetString("empty", std::string_view{});
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.GetString("empty", "default"), "");

    store.DeleteKey("level");
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_EQ(store.GetInt("level", 3), 3);
    // Deleting an absent key must leave the other keys alone.
    store.DeleteKey("never-set");
    EXPECT_TRUE(store.HasKey("name"));

    store.DeleteAll();
    EXPECT_TRUE(store.All().empty());
    EXPECT_FALSE(store.HasKey("name"));
}

TEST_F(PrefsStoreTest, SettingTheOtherKindReplacesTheValue) {
    PrefsStore store(_file);
    store.SetString("k", "text");
    store.SetInt("k", 42);
    // A key holds one kind at a time. Reading it as the other kind gives the fallback, not a
    // converted value such as "42".
    EXPECT_EQ(store.GetInt("k", -1), 42);
    EXPECT_EQ(store.GetString("k", "default"), "default");

    store.SetString("k", "again");
    EXPECT_EQ(store.GetString("k"), "again");
    EXPECT_EQ(store.GetInt("k", -1), -1);

    const auto all = store.All();
    // A single entry shows that the text and the number were not kept as two rows under one key.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].isInt);
    EXPECT_EQ(all[0].stringValue, "again");
}

TEST_F(PrefsStoreTest, ValuesSurviveReopeningInKeyOrder) {
    // The explicit length of 4 keeps the embedded zero byte; without it the string would end after
    // "a". The byte 0xff also makes it invalid UTF-8.
    const std::string binary("a\0b\xff", 4);
    {
        // The inner scope destroys this store, so the values below come from the file and not from
        // a live object.
        PrefsStore store(_file);
        store.SetString("玩家/名字", "小明");
        store.SetInt("视力/左眼", 48);
        store.SetString("binary", binary);
        store.SetInt("a", -1);
    }
    PrefsStore store(_file);
    EXPECT_EQ(store.GetString("玩家/名字"), "小明");
    EXPECT_EQ(store.GetInt("视力/左眼"), 48);
    EXPECT_EQ(store.GetString("binary"), binary);

    const auto all = store.All();
    std::vector<std::string> keys;
    for (const auto& entry : all)
        keys.push_back(entry.key);
    // The order is by UTF-8 bytes, not by insertion: "a" is 0x61, "b" is 0x62, 玩 starts with 0xE7
    // and 视 with 0xE8.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "binary", "玩家/名字", "视力/左眼"}));
    EXPECT_TRUE(all[0].isInt);
    EXPECT_EQ(all[0].intValue, -1);
    // WAL mode is recorded in the database file itself, so a separate connection sees it too.
    EXPECT_EQ(RunSql(_file, "PRAGMA journal_mode"), "wal");
    // A new SQLite file has user_version 0, so any other value shows that the store has marked the
    // file.
    EXPECT_NE(RunSql(_file, "PRAGMA user_version"), "0");
}

// A child commits values as fast as it can and reports each one after its Set returns; killing it
// mid-write must lose none of the reported ones.
TEST_F(PrefsStoreTest, KilledWriterLosesNoCommittedValue) {
    int ack[2];
    ASSERT_EQ(::pipe(ack), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ack[0]);
        // Opened after the fork, because an SQLite connection must not be carried from parent to
        // child.
        PrefsStore store(_file);
        // Bounded only so an orphan cannot run forever; the parent kills it long before.
        for (int32_t i = 0; i < 10'000'000; ++i) {
            // Both values are set before the index is reported, so a reported i promises that
            // "n/i" is stored and that "latest" has reached at least i.
            store.SetInt("n/" + std::to_string(i), i);
            store.SetString("latest", std::to_string(i));
            if (::write(ack[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(ack[1]);

    std::vector<int32_t> acknowledged;
    int32_t index;
    // The read blocks until the child reports. It returns 0 once no write end is open, which is
    // why the parent closed its own copy; otherwise a child that died early would leave this loop
    // hanging.
    while (acknowledged.size() < 300 && ::read(ack[0], &index, sizeof index) == sizeof index)
        acknowledged.push_back(index);
    ::kill(child, SIGKILL);
    // Whatever was already in the pipe was committed too.
    while (::read(ack[0], &index, sizeof index) == sizeof index)
        acknowledged.push_back(index);
    ::close(ack[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by signal proves that the child was still writing when it was killed; a normal exit
    // would mean the test had checked an orderly shutdown.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
    ASSERT_GE(acknowledged.size(), 300u);

    PrefsStore store(_file);
    EXPECT_TRUE(store.IsPersistent());
    for (int32_t i : acknowledged)
        ASSERT_EQ(store.GetInt("n/" + std::to_string(i), -1), i);
    // The child may have stored a newer "latest" and been killed before reporting it, so the value
    // can be ahead of the last report but not behind it.
    EXPECT_GE(std::stoi(store.GetString("latest", "-1")), acknowledged.back());
    EXPECT_EQ(RunSql(_file, "PRAGMA quick_check"), "ok");
}

// One way to spoil a database file. The name becomes part of the test's name, so it must be unique
// and free of spaces. The function gets a path whose folder exists but whose file does not yet.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> damage;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the object's raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class PrefsStoreDamageTest : public PrefsStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PrefsStoreDamageTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    // The damage functions write straight to the path, and neither SQLite nor a file stream would
    // create the folder.
    fs::create_directories(_file.parent_path());
    GetParam().damage(_file);
    // Both snapshots are taken before the store opens the path, because opening it moves the files
    // and starts new ones.
    const std::string original = ReadWhole(_file);
    const bool hadWal = fs::exists(_file.string() + "-wal");
    const std::string originalWal = hadWal ? ReadWhole(_file.string() + "-wal") : "";
    // Drops lines logged so far, including those of a damage function that uses a store itself, so
    // the error found below comes from opening the damaged file.
    Log::TakeRecent();

    {
        PrefsStore store(_file);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_TRUE(store.All().empty());
        store.SetInt("after", 1);
    }
    const auto logged = Log::TakeRecent();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const LogLine& line) { return line.level == LogLevel::Error; }));

    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // Compared as booleans: a mismatch would otherwise print kilobytes of binary.
    EXPECT_TRUE(ReadWhole(aside[0]) == original);
    // The log must move together with its database under the matching name: left behind, it would
    // sit beside the fresh file.
    if (hadWal) {
        EXPECT_TRUE(ReadWhole(aside[0].string() + "-wal") == originalWal);
    }
    // The second opening must accept the fresh file and find the value written before.
    EXPECT_EQ(PrefsStore(_file).GetInt("after"), 1);
    EXPECT_EQ(RunSql(_file, "PRAGMA quick_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsStoreDamageTest,
    ::testing::Values(DamageCase{"Garbage",
                                 [](const fs::path& file) {
                                     std::string bytes(8192, '\0');
                                     // Gives repeatable bytes from 0 to 250, starting 13, 151, so
                                     // the file lacks the text header that opens an SQLite
                                     // database.
                                     for (size_t i = 0; i < bytes.size(); ++i)
                                         bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
                                     WriteWhole(file, bytes);
                                     WriteWhole(file.string() + "-wal", "not a write-ahead log");
                                 }},
                      DamageCase{"ForeignSchema",
                                 [](const fs::path& file) {
                                     // This is a sound SQLite database, but it has no prefs table
                                     // and its user_version is still 0.
                                     RunSql(file, "CREATE TABLE scores(player TEXT, points INTEGER)");
                                 }},
                      DamageCase{"KeyWithoutUniqueness",
                                 [](const fs::path& file) {
                                     // The table has a key column and the version is set, but key
                                     // is neither PRIMARY KEY nor UNIQUE, so nothing in the file
                                     // stops two rows from sharing a key.
                                     RunSql(file,
                                            "CREATE TABLE prefs(key TEXT, int_value INTEGER, str_value TEXT);"
                                            "PRAGMA user_version=1;");
                                 }},
                      DamageCase{"DamagedPage",
                                 [](const fs::path& file) {
                                     // Enough rows for the table to span pages; then page 2 is overwritten.
                                     {
                                         // The scope ends the store before the bytes are read, so
                                         // that the rows are in the main file and not just in its
                                         // log.
                                         PrefsStore store(file);
                                         for (int i = 0; i < 400; ++i)
                                             store.SetString("key/" + std::to_string(i),
                                                             std::string(40, 'v'));
                                     }
                                     std::string bytes = ReadWhole(file);
                                     ASSERT_GT(bytes.size(), 3u * 4096);
                                     // Bytes 4096 to 8191 are page 2 at a page size of 4096. Page
                                     // 1, with the header and the schema, stays intact, so the
                                     // file still looks like a database at first.
                                     std::fill(bytes.begin() + 4096, bytes.begin() + 2 * 4096, '\xa5');
                                     WriteWhole(file, bytes);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsStoreTest, AsideNameTakesACounterInsteadOfReplacing) {
    // A fixed clock puts both moves in the same second, which forces their names to clash.
    Application::SetClock(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); });
    fs::create_directories(_file.parent_path());
    // The second round overwrites the fresh database left by the first, so each round finds a
    // damaged file at the same path.
    for (const char* bytes : {"first garbage file", "second garbage file"}) {
        WriteWhole(_file, std::string(bytes) + std::string(4096, 'x'));
        EXPECT_TRUE(PrefsStore(_file).IsPersistent());
    }
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    // 1700000000 seconds after the epoch is 22:13:20 on 14 November 2023 in UTC. The first file
    // gets the bare name; the second sorts after it.
    EXPECT_EQ(aside[0].filename(), "prefs.db.corrupt-20231114T221320");
    EXPECT_TRUE(ReadWhole(aside[0]).starts_with("first"));
    EXPECT_TRUE(ReadWhole(aside[1]).starts_with("second"));
}

TEST_F(PrefsStoreTest, UnopenablePathFallsBackToMemory) {
    fs::create_directories(_dir);
    // A regular file where a folder is needed blocks the path even for root, whom permission bits
    // would not stop.
    WriteWhole(_dir / "not-a-folder", "x");
    Log::TakeRecent();
    PrefsStore store(_dir / "not-a-folder" / "prefs.db");
    EXPECT_FALSE(store.IsPersistent());
    const auto logged = Log::TakeRecent();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const LogLine& line) { return line.level == LogLevel::Error; }));

    store.SetInt("n", 9);
    store.SetString("s", "内存");
    EXPECT_EQ(store.GetInt("n"), 9);
    EXPECT_EQ(store.GetString("s"), "内存");
    EXPECT_EQ(store.All().size(), 2u);
    // The fallback must not remove or overwrite the file that is in the way.
    EXPECT_EQ(ReadWhole(_dir / "not-a-folder"), "x");
}

TEST_F(PrefsStoreTest, MemoryStoreIsAskedForByName) {
    Log::TakeRecent();
    PrefsStore store(":memory:");
    EXPECT_FALSE(store.IsPersistent());
    // Memory was requested here, so unlike the fallback for a bad path it is no error and nothing
    // is logged.
    EXPECT_TRUE(Log::TakeRecent().empty());
    store.SetString("k", "v");
    EXPECT_EQ(store.GetString("k"), "v");
    // The name is special to SQLite and must not be turned into a file in the working directory.
    EXPECT_FALSE(fs::exists(":memory:"));
}

TEST_F(PrefsStoreTest, FilesAndNewFoldersAreThisUsersOnly) {
    {
        PrefsStore store(_file);
        ASSERT_TRUE(store.IsPersistent());
        ASSERT_TRUE(store.SetString("MyUserToken", "secret"));
        struct stat info {};
        // The -wal file is checked while the store is open and after a write, since SQLite
        // normally deletes it when the last connection closes.
        for (const fs::path& file : {_file, fs::path(_file.string() + "-wal")}) {
            ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
            // The mask drops the file-type bits and leaves the permissions: read and write for the
            // owner, nothing for anyone else.
            EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
        }
        for (const fs::path& folder : {_dir, _file.parent_path()}) {
            ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
            EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
        }
    }
    // A file an older build left readable by everyone is closed up when opened.
    ::chmod(_file.c_str(), 0644);
    PrefsStore again(_file);
    struct stat info {};
    ASSERT_EQ(::stat(_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(again.GetString("MyUserToken"), "secret");
}

// A store on a filesystem that fills up: a small tmpfs where this process may mount one, else a file-size
// limit with SIGXFSZ ignored, which fails the writes the same way (EFBIG where tmpfs gives ENOSPC).
class FullDisk {
  public:
    explicit FullDisk(const fs::path& folder) : _folder(folder) {
        fs::create_directories(folder);
        // Mounting needs privileges, so failure is expected and selects the other method. A mount
        // hides what the folder held before, so create this object before opening a store there.
        _mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullDisk() {
        Free();
        // A lazy unmount detaches the folder even if a file on it is still open, so the fixture
        // can then remove the tree.
        if (_mounted) ::umount2(_folder.c_str(), MNT_DETACH);
    }
    // A copy would restore the limit and unmount the folder a second time.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // From now on, no file grows any more.
    void Fill() {
        if (_mounted) {
            std::ofstream out(_folder / "filler", std::ios::binary);
            std::string block(4096, 'x');
            // Flushing after each block brings the write error out at once; the failed stream then
            // ends the loop.
            while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
                out.flush();
            return;
        }
        // By default SIGXFSZ ends the process, so it must be ignored before the limit drops.
        // Writes then fail with an error code instead.
        _oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        rlimit limit = _old;
        // Only the soft limit is lowered, because an unprivileged process may raise that again up
        // to the hard one. It applies to the whole process, not just this folder.
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        _limited = true;
    }
    // Room again.
    void Free() {
        // With the error code, a missing filler is no exception: there is none under the file-size
        // limit or on a second call.
        std::error_code ec;
        fs::remove(_folder / "filler", ec);
        // The test calls Free and the destructor calls it again; the flag keeps the second call
        // from restoring anything twice.
        if (!_limited) return;
        ::setrlimit(RLIMIT_FSIZE, &_old);
        ::signal(SIGXFSZ, _oldHandler);
        _limited = false;
    }
    bool Mounted() const { return _mounted; }

  private:
    fs::path _folder;
    bool _mounted = false;
    bool _limited = false;
    rlimit _old{};
    sighandler_t _oldHandler = SIG_DFL;
};

TEST_F(PrefsStoreTest, AWriteToAFullDiskFailsAndTellsTheCaller) {
    const fs::path folder = _dir / "disk";
    FullDisk disk(folder);
    // Declared after the disk, so the store is destroyed first and closes its files before the
    // unmount.
    PrefsStore store(folder / "prefs.db");
    ASSERT_TRUE(store.IsPersistent());
    ASSERT_TRUE(store.SetString("kept", "before"));
    ASSERT_TRUE(store.SetInt("count", 1));
    // The WAL has room for small pages already; a value far larger than any left over needs new ones.
    const std::string large(512 * 1024, 'v');
    disk.Fill();
    std::vector<std::string> told;
    PlayerPrefs::SetStore(&store);
    // The handler refers to a local vector, so it is cleared below before the vector goes; no
    // ASSERT stands in between that could return early.
    PlayerPrefs::SetWriteFailureHandler([&](std::string_view key) { told.emplace_back(key); });
    const bool saved = PlayerPrefs::SetString("kept", large);
    PlayerPrefs::SetWriteFailureHandler(nullptr);
    PlayerPrefs::SetStore(nullptr);
    // Room is restored before the checks, because the file-size limit would also hit test output
    // sent to a file.
    disk.Free();
    EXPECT_FALSE(saved) << (disk.Mounted() ? "tmpfs" : "file-size limit");
    // The handler runs exactly once and gets the key whose write failed.
    EXPECT_EQ(told, std::vector<std::string>{"kept"});
    EXPECT_EQ(store.GetString("kept"), "before") << "the key holds what it held";
    EXPECT_TRUE(store.SetInt("count", 2)) << "the store goes on once there is room again";
    EXPECT_EQ(store.GetInt("count"), 2);
}

}  // namespace
}  // namespace platform
