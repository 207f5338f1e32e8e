// One suite for every account store: SQLite on a file in a temp folder, and PostgreSQL on a schema of its
// own when TERVANE_TEST_POSTGRES names a server (scripts/with-postgres.sh starts one; `ctest -L deploy`
// runs these cases that way).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "PostgresAccountStore.h"
#include "SqliteAccountStore.h"

namespace fs = std::filesystem;

namespace {

// What the suite needs of a store beyond its interface: a fresh, empty database for each test, and a look
// at it from outside, as an operator's shell would see it.
class StoreBackend {
  public:
    virtual ~StoreBackend() = default;
    virtual std::unique_ptr<AccountStore> Open() = 0;
    // One value through a connection of its own ("" for none).
    virtual std::string Query(const std::string& sql) = 0;
    virtual int SchemaVersion() const = 0;
    virtual std::string StoredSchemaVersion() = 0;
    // Marks the empty database as written by a server with this schema version.
    virtual void SetStoredSchemaVersion(int version) = 0;
    // Takes a database of the current schema back to the first one, as a server of that time left it.
    virtual void MoveBackToFirstSchema() = 0;
    // Ends every connection the database server has to the test's stores, as a restart of the database
    // server or a network cut would (nothing to cut for a file).
    virtual void CutConnections() {}
};

class SqliteBackend : public StoreBackend {
  public:
    SqliteBackend() {
        static std::atomic<int> counter = 0;
        _dir = fs::temp_directory_path() /
               ("tervane-store-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        _file = _dir / "accounts.db";
    }
    ~SqliteBackend() override { fs::remove_all(_dir); }

    std::unique_ptr<AccountStore> Open() override { return std::make_unique<SqliteAccountStore>(_file); }
    std::string Query(const std::string& sql) override {
        sqlite3* db = nullptr;
        sqlite3_open(_file.c_str(), &db);
        std::string value;
        // Statements one after the other; the value is the first column of the last one's first row.
        const char* rest = sql.c_str();
        while (rest && *rest) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, rest, -1, &statement, &rest) != SQLITE_OK) {
                ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
                break;
            }
            if (!statement) continue;
            int step = sqlite3_step(statement);
            if (step == SQLITE_ROW && sqlite3_column_text(statement, 0))
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            else if (step != SQLITE_ROW && step != SQLITE_DONE)
                ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return value;
    }
    int SchemaVersion() const override { return SqliteAccountStore::SchemaVersion(); }
    std::string StoredSchemaVersion() override { return Query("PRAGMA user_version"); }
    void SetStoredSchemaVersion(int version) override {
        Query("PRAGMA user_version = " + std::to_string(version));
    }
    void MoveBackToFirstSchema() override {
        Query(
            "DROP TABLE limit_counts; DROP TABLE failures; DROP INDEX sms_codes_by_sent_at; "
            "PRAGMA user_version = 1;");
    }

  private:
    fs::path _dir;
    fs::path _file;
};

// Each test gets a schema of its own on the one server, dropped afterwards; the store reaches it through
// the connection's search_path.
class PostgresBackend : public StoreBackend {
  public:
    explicit PostgresBackend(std::string server) : _server(std::move(server)) {
        static std::atomic<int> counter = 0;
        _schema = "store_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        Admin("DROP SCHEMA IF EXISTS " + _schema + " CASCADE; CREATE SCHEMA " + _schema);
        _url = _server + (_server.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
               _schema;
    }
    ~PostgresBackend() override { Admin("DROP SCHEMA IF EXISTS " + _schema + " CASCADE"); }

    const std::string& url() const { return _url; }
    std::unique_ptr<AccountStore> Open() override { return std::make_unique<PostgresAccountStore>(_url); }
    std::string Query(const std::string& sql) override { return Run(_url, sql); }
    int SchemaVersion() const override { return PostgresAccountStore::SchemaVersion(); }
    std::string StoredSchemaVersion() override { return Query("SELECT version FROM schema_version"); }
    void SetStoredSchemaVersion(int version) override {
        Query("CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (" +
              std::to_string(version) + ")");
    }
    void MoveBackToFirstSchema() override {
        Query(
            "DROP TABLE limit_counts; DROP TABLE failures; DROP INDEX sms_codes_by_sent_at; "
            "UPDATE schema_version SET version = 1");
    }
    void CutConnections() override {
        // Every other connection of the test's user: the stores' (the tests run one at a time).
        std::string cut =
            Run(_server,
                "SELECT COUNT(*) FROM (SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                "WHERE pid <> pg_backend_pid() AND usename = current_user) AS cut");
        EXPECT_NE(cut, "0") << "the store had no connection to cut";
    }

  private:
    void Admin(const std::string& sql) { Run(_server, sql); }
    static std::string Run(const std::string& url, const std::string& sql) {
        PGconn* conn = PQconnectdb(url.c_str());
        std::string value;
        if (PQstatus(conn) != CONNECTION_OK) {
            ADD_FAILURE() << "cannot reach the test's PostgreSQL server: " << PQerrorMessage(conn);
        } else {
            PQsetNoticeProcessor(
                conn, [](void*, const char*) {}, nullptr);
            PGresult* result = PQexec(conn, sql.c_str());
            ExecStatusType status = PQresultStatus(result);
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
                ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
            else if (PQntuples(result) > 0 && !PQgetisnull(result, 0, 0))
                value = PQgetvalue(result, 0, 0);
            PQclear(result);
        }
        PQfinish(conn);
        return value;
    }

    std::string _server;
    std::string _schema;
    std::string _url;
};

struct StoreKind {
    std::string name;
    std::function<std::unique_ptr<StoreBackend>()> make;
};

void PrintTo(const StoreKind& kind, std::ostream* os) {
    *os << kind.name;
}

std::vector<StoreKind> StoreKinds() {
    std::vector<StoreKind> kinds{{"Sqlite", [] { return std::make_unique<SqliteBackend>(); }}};
    if (const char* server = std::getenv("TERVANE_TEST_POSTGRES"); server && *server)
        kinds.push_back(
            {"Postgres", [url = std::string(server)] { return std::make_unique<PostgresBackend>(url); }});
    return kinds;
}

class AccountStoreTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    void SetUp() override { _backend = GetParam().make(); }
    void TearDown() override { _backend.reset(); }

    std::unique_ptr<StoreBackend> _backend;
};

TEST_P(AccountStoreTest, KeepsEverythingAcrossReopening) {
    std::int64_t id = 0;
    {
        auto store = _backend->Open();
        id = store->CreateUser("13800138000", "1", "{}", 100);
        store->SetPasswordHash(id, "$argon2id$hash");
        store->CreateSession({"tokenhash", id, 500}, 100);
        store->PutCode({"13800138000", "2", "salt", "codehash", 100, 400, 2, false});
        store->AddFeedback(id, "留言", 100);
    }
    EXPECT_EQ(_backend->StoredSchemaVersion(), std::to_string(_backend->SchemaVersion()));
    auto store = _backend->Open();
    auto user = store->FindUser("13800138000");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, id);
    EXPECT_EQ(user->passwordHash, "$argon2id$hash");
    EXPECT_EQ(user->userType, "1");
    EXPECT_EQ(user->deviceType, "{}");
    EXPECT_FALSE(user->visionLabels);
    EXPECT_EQ(store->FindUser(id)->phone, "13800138000");
    EXPECT_EQ(store->FindSession("tokenhash")->userId, id);
    EXPECT_EQ(store->FindSession("tokenhash")->expiresAt, 500);
    auto code = store->FindCode("13800138000", "2");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->salt, "salt");
    EXPECT_EQ(code->hash, "codehash");
    EXPECT_EQ(code->sentAt, 100);
    EXPECT_EQ(code->failedTries, 2);
    EXPECT_EQ(code->expiresAt, 400);
    EXPECT_FALSE(code->used);
    EXPECT_EQ(store->LastCodeSentAt("13800138000"), 100);
    EXPECT_EQ(store->ListFeedback(id), std::vector<std::string>{"留言"});
}

TEST_P(AccountStoreTest, CodesAreReplacedUpdatedAndDeletedPerPhoneAndType) {
    auto store = _backend->Open();
    EXPECT_FALSE(store->LastCodeSentAt("13800138000"));
    store->PutCode({"13800138000", "1", "s1", "h1", 10, 310, 0, false});
    store->PutCode({"13800138000", "2", "s2", "h2", 20, 320, 0, false});
    store->PutCode({"13800138000", "1", "s3", "h3", 30, 330, 4, true});
    auto login = store->FindCode("13800138000", "1");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->hash, "h3");
    EXPECT_EQ(login->failedTries, 4);
    EXPECT_TRUE(login->used);
    EXPECT_EQ(store->LastCodeSentAt("13800138000"), 30);
    store->UpdateCode("13800138000", "2", 3, true);
    EXPECT_EQ(store->FindCode("13800138000", "2")->failedTries, 3);
    EXPECT_TRUE(store->FindCode("13800138000", "2")->used);
    EXPECT_EQ(store->FindCode("13800138000", "1")->failedTries, 4);
    store->DeleteCode("13800138000", "1");
    EXPECT_FALSE(store->FindCode("13800138000", "1"));
    EXPECT_EQ(store->LastCodeSentAt("13800138000"), 20);
    EXPECT_FALSE(store->FindCode("13900139000", "2"));
}

TEST_P(AccountStoreTest, SessionsEndOneByOneOrAllButOne) {
    auto store = _backend->Open();
    std::int64_t id = store->CreateUser("13800138000", "1", "{}", 1);
    std::int64_t other = store->CreateUser("13900139000", "1", "{}", 1);
    for (const char* token : {"a", "b", "c"})
        store->CreateSession({token, id, 500}, 1);
    store->CreateSession({"other", other, 500}, 1);
    store->DeleteSession("a");
    EXPECT_FALSE(store->FindSession("a"));
    store->DeleteSessionsOfUser(id, "c");
    EXPECT_FALSE(store->FindSession("b"));
    EXPECT_TRUE(store->FindSession("c"));
    EXPECT_TRUE(store->FindSession("other"));
    store->DeleteSessionsOfUser(id, "");
    EXPECT_FALSE(store->FindSession("c"));
    EXPECT_TRUE(store->FindSession("other"));
    EXPECT_TRUE(store->SetPasswordHash(id, "hash"));
    EXPECT_FALSE(store->SetPasswordHash(id + other + 100, "hash"));
    EXPECT_THROW(store->CreateUser("13800138000", "1", "{}", 2), std::runtime_error);
}

TEST_P(AccountStoreTest, ServersStartingTogetherOnANewDatabaseShareOneSchema) {
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            try {
                auto store = _backend->Open();
                store->FindUser("13800138000");
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(_backend->StoredSchemaVersion(), std::to_string(_backend->SchemaVersion()));
}

TEST_P(AccountStoreTest, CallsFromManyThreadsAtOnce) {
    auto store = _backend->Open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                std::string phone = "139" + std::to_string(10000000 + t * 100 + i);
                std::int64_t id = store->CreateUser(phone, "1", "{}", 1);
                store->PutCode({phone, "1", "salt", "hash", 1, 301, 0, false});
                EXPECT_EQ(store->FindUser(phone)->id, id);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(_backend->Query("SELECT COUNT(*) FROM users"), "160");
    EXPECT_EQ(_backend->Query("SELECT COUNT(*) FROM sms_codes"), "160");
}

TEST_P(AccountStoreTest, AStoreOutlivesItsConnectionsToTheDatabase) {
    auto store = _backend->Open();
    std::int64_t id = store->CreateUser("13800138000", "1", "{}", 1);
    _backend->CutConnections();
    // A call that was on a cut connection fails; the store opens a new one for the calls after it.
    int failed = 0;
    for (int i = 0; i < 3; ++i) {
        try {
            EXPECT_EQ(store->FindUser("13800138000")->id, id);
        } catch (const std::runtime_error&) {
            ++failed;
        }
    }
    EXPECT_LE(failed, 1);
    store->AddFeedback(id, "留言", 2);
    EXPECT_EQ(store->ListFeedback(id), std::vector<std::string>{"留言"});
}

TEST_P(AccountStoreTest, RefusesADatabaseOfANewerServer) {
    _backend->SetStoredSchemaVersion(_backend->SchemaVersion() + 1);
    EXPECT_THROW(_backend->Open(), std::runtime_error);
}

TEST_P(AccountStoreTest, DeletingAUserTakesOnlyWhatIsTheirs) {
    auto store = _backend->Open();
    std::int64_t gone = store->CreateUser("13800138000", "1", "{}", 1);
    std::int64_t stays = store->CreateUser("13900139000", "1", "{}", 1);
    for (auto [id, phone] : {std::pair{gone, "13800138000"}, std::pair{stays, "13900139000"}}) {
        store->CreateSession({"token" + std::to_string(id), id, 500}, 1);
        store->PutCode({phone, "1", "salt", "hash", 1, 301, 0, false});
        store->AddFeedback(id, "留言", 1);
    }
    store->DeleteUser(gone);
    EXPECT_FALSE(store->FindUser(gone));
    EXPECT_FALSE(store->FindSession("token" + std::to_string(gone)));
    EXPECT_FALSE(store->FindCode("13800138000", "1"));
    EXPECT_TRUE(store->ListFeedback(gone).empty());
    EXPECT_TRUE(store->FindUser(stays));
    EXPECT_TRUE(store->FindSession("token" + std::to_string(stays)));
    EXPECT_TRUE(store->FindCode("13900139000", "1"));
    EXPECT_EQ(store->ListFeedback(stays).size(), 1u);
    // Ids are never handed out again, so a stale uid cannot name a new account.
    EXPECT_GT(store->CreateUser("13800138000", "1", "{}", 2), stays);
}

TEST_P(AccountStoreTest, TextThatLooksLikeSqlIsKeptAsData) {
    auto store = _backend->Open();
    const std::string odd[] = {"' OR '1'='1",
                               "x'); DROP TABLE users; --",
                               "\"; DELETE FROM sessions; --",
                               std::string("nul\0inside", 10),
                               "\\x00\\'",
                               "😀 留言"};
    for (auto& text : odd) {
        std::int64_t id = store->CreateUser(text, text, text, 1);
        store->AddFeedback(id, text, 1);
        store->SetVisionLabels(id, text, 1);
        store->PutCode({text, text, "salt", "hash", 1, 301, 0, false});
        auto user = store->FindUser(text);
        ASSERT_TRUE(user) << text;
        EXPECT_EQ(user->phone, text);
        EXPECT_EQ(user->userType, text);
        EXPECT_EQ(user->deviceType, text);
        EXPECT_EQ(user->visionLabels, text);
        EXPECT_EQ(store->ListFeedback(id), std::vector<std::string>{text});
        EXPECT_TRUE(store->FindCode(text, text)) << text;
    }
    EXPECT_FALSE(store->FindUser("13800138000"));
    EXPECT_EQ(_backend->Query("SELECT COUNT(*) FROM users"), std::to_string(std::size(odd)));
}

TEST_P(AccountStoreTest, PurgeDropsExpiredSessionsAndOldCodes) {
    auto store = _backend->Open();
    std::int64_t id = store->CreateUser("13800138000", "1", "{}", 1);
    store->CreateSession({"old", id, 100}, 1);
    store->CreateSession({"live", id, 101}, 1);
    store->PutCode({"13800138000", "1", "salt", "hash", 49, 349, 0, true});
    store->PutCode({"13800138000", "2", "salt", "hash", 50, 350, 0, false});
    store->Purge(100, 50, 0);
    EXPECT_FALSE(store->FindSession("old"));
    EXPECT_TRUE(store->FindSession("live"));
    EXPECT_FALSE(store->FindCode("13800138000", "1"));
    EXPECT_TRUE(store->FindCode("13800138000", "2"));
}

TEST_P(AccountStoreTest, LimitsCountWithinTheirWindowsAndAllOrNothing) {
    auto store = _backend->Open();
    AccountStore& limits = *store;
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

TEST_P(AccountStoreTest, LimitsHoldAcrossTwoServersOnOneDatabase) {
    auto first = _backend->Open();
    auto second = _backend->Open();
    std::atomic<int> counted = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            AccountStore& store = i % 2 ? *first : *second;
            for (int j = 0; j < 10; ++j) {
                // Every other thread names the limits in the other order: the store must not deadlock.
                std::vector<AccountStore::Limit> limits = {{"shared", 86400, 25},
                                                           {"phone" + std::to_string(i % 4), 60, 100}};
                if (i % 4 >= 2) std::swap(limits[0], limits[1]);
                counted += store.CountWithinLimits(limits, 1000) < 0;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counted, 25);
}

TEST_P(AccountStoreTest, FailuresCountUntilClearedOrForgotten) {
    auto store = _backend->Open();
    EXPECT_EQ(store->FindFailures("13800138000").count, 0);
    EXPECT_EQ(store->AddFailure("13800138000", 100, 0).count, 1);
    auto second = store->AddFailure("13800138000", 110, 0);
    EXPECT_EQ(second.count, 2);
    EXPECT_EQ(second.lastAt, 110);
    EXPECT_EQ(store->AddFailure("127.0.0.1", 110, 0).count, 1);
    // Last seen at 110, before 111: forgotten, so this one is the first again.
    EXPECT_EQ(store->AddFailure("13800138000", 200, 111).count, 1);
    EXPECT_EQ(store->FindFailures("13800138000").lastAt, 200);
    store->ClearFailures("13800138000");
    EXPECT_EQ(store->FindFailures("13800138000").count, 0);
    EXPECT_EQ(store->FindFailures("127.0.0.1").count, 1);
}

TEST_P(AccountStoreTest, PurgeDropsEndedLimitsAndOldFailures) {
    auto store = _backend->Open();
    store->CountWithinLimits({{"minute", 60, 1}, {"day", 86400, 1}}, 100);
    store->AddFailure("old", 50, 0);
    store->AddFailure("recent", 150, 0);
    store->Purge(120, 0, 100);
    // The minute of 100 has ended, its day has not.
    EXPECT_EQ(_backend->Query("SELECT COUNT(*) FROM limit_counts"), "1");
    EXPECT_EQ(store->CountWithinLimits({{"day", 86400, 1}}, 120), 0);
    EXPECT_EQ(store->FindFailures("old").count, 0);
    EXPECT_EQ(store->FindFailures("recent").count, 1);
    EXPECT_EQ(store->CountWithinLimits({{"minute", 60, 1}}, 120), -1);
}

TEST_P(AccountStoreTest, ADatabaseOfTheFirstSchemaIsMovedUp) {
    {
        auto store = _backend->Open();
        store->CreateUser("13800138000", "1", "{}", 1);
    }
    _backend->MoveBackToFirstSchema();
    ASSERT_EQ(_backend->StoredSchemaVersion(), "1");
    auto store = _backend->Open();
    EXPECT_TRUE(store->FindUser("13800138000"));
    EXPECT_EQ(store->CountWithinLimits({{"k", 60, 1}}, 1), -1);
    EXPECT_EQ(store->AddFailure("k", 1, 0).count, 1);
    EXPECT_EQ(_backend->StoredSchemaVersion(), std::to_string(_backend->SchemaVersion()));
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountStoreTest, ::testing::ValuesIn(StoreKinds()),
                         [](const auto& info) { return info.param.name; });

// What only the PostgreSQL store has to show (the SQLite store's own tests cover its file).
// Without a server the suite is not instantiated at all (see below), so nothing here skips itself.
class PostgresStoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        _backend = std::make_unique<PostgresBackend>(std::getenv("TERVANE_TEST_POSTGRES"));
    }
    std::unique_ptr<PostgresBackend> _backend;
};

TEST_P(PostgresStoreTest, ADatabaseItCannotWriteStopsTheStart) {
    // A read-only session, as on a standby or for a user without write rights: the migration cannot run.
    // The URL ends with its options (the test's search_path); one more goes after them.
    const std::string readOnly = _backend->url() + "%20-cdefault_transaction_read_only%3Don";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new database" : "migrated database");
        try {
            PostgresAccountStore store(readOnly);
            ADD_FAILURE() << "opened a store it cannot write";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
        }
        _backend->Open();
    }
}

std::vector<std::string> PostgresServers() {
    const char* server = std::getenv("TERVANE_TEST_POSTGRES");
    return server && *server ? std::vector<std::string>{"Postgres"} : std::vector<std::string>{};
}

INSTANTIATE_TEST_SUITE_P(Stores, PostgresStoreTest, ::testing::ValuesIn(PostgresServers()),
                         [](const auto& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PostgresStoreTest);

TEST(AccountStoreSchemaTest, BothStoresMigrateInTheSameSteps) {
    EXPECT_EQ(PostgresAccountStore::SchemaVersion(), SqliteAccountStore::SchemaVersion());
}

TEST(AccountStoreSchemaTest, APostgresUrlIsLoggedWithoutItsPassword) {
    EXPECT_TRUE(PostgresAccountStore::IsUrl("postgresql://u@h/db"));
    EXPECT_TRUE(PostgresAccountStore::IsUrl("postgres://h/db"));
    EXPECT_FALSE(PostgresAccountStore::IsUrl("server-data/tervane.db"));
    EXPECT_FALSE(PostgresAccountStore::IsUrl(":memory:"));
    EXPECT_EQ(
        PostgresAccountStore::Redacted("postgresql://app:s3cr:t@db.example:5432/tervane?sslmode=require"),
        "postgresql://app:***@db.example:5432/tervane?sslmode=require");
    EXPECT_EQ(PostgresAccountStore::Redacted("postgresql://app@db/tervane"), "postgresql://app@db/tervane");
    EXPECT_EQ(PostgresAccountStore::Redacted("postgresql://db:5432/tervane"), "postgresql://db:5432/tervane");
}

TEST(AccountStoreSchemaTest, AnUnreachablePostgresServerIsAClearError) {
    // A port of the loopback nothing listens on: the connection is refused at once.
    try {
        PostgresAccountStore store("postgresql://tervane@127.0.0.1:1/tervane?connect_timeout=2");
        ADD_FAILURE() << "opened a store on a closed port";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot connect to the database"), std::string::npos)
            << e.what();
    }
}

}  // namespace
