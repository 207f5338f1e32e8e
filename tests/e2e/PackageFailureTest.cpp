#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "CaseNames.h"
#include "LoopbackHttpServer.h"
#include "e2e/AppProcess.h"
#include "e2e/ServerProcess.h"
#include "platform/packages/ContentHash.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Sha256Hex(const std::string& bytes) {
    return platform::ContentHash::Sha256Hex(bytes);
}

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

// A zip of the entries (name, bytes), scrambled with the app's key as a published archive is.
std::string ScrambledZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    const fs::path file = fs::temp_directory_path() / ("tervane-zip-" + std::to_string(::getpid()) + ".zip");
    int err = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, bytes] : entries)
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0),
                     ZIP_FL_OVERWRITE);
    zip_close(zip);
    std::string out = ReadText(file);
    fs::remove(file);
    for (auto& c : out)
        c = static_cast<char>(c ^ TERVANE_BUNDLE_KEY);
    return out;
}

// The content server serving `content`, with a way to read its request log.
class ContentServer : public ServerProcess {
  public:
    ContentServer(const fs::path& content, const fs::path& logFile) : ServerProcess(content, logFile) {}

    // The GET lines of the log that name `fragment`.
    int CountGets(const std::string& fragment) const {
        std::istringstream lines(ReadText(logFile()));
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find(" GET ") != std::string::npos && line.find(fragment) != std::string::npos) ++count;
        return count;
    }
    // Waits (about 5 s at most) until the log names `fragment` in at least `count` GET lines.
    bool WaitForGets(const std::string& fragment, int count) const {
        for (int i = 0; i < 500; ++i) {
            if (CountGets(fragment) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// The real app against the real server, each test with its own data folder and its own published tree.
class PackageFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a slash: it must not become a subfolder.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (auto& c : test)
            if (c == '/') c = '_';
        root = fs::temp_directory_path() / ("tervane-failure-" + std::to_string(::getpid()) + "-" + test);
        fs::remove_all(root);
        data = root / "data";
        publish = root / "publish";
        fs::create_directories(data);
        fs::copy(fs::path(TERVANE_TEST_DATA_DIR).parent_path() / "publish", publish,
                 fs::copy_options::recursive);
        login = publish / "Tervane" / "Android" / "100" / "LoginRegister";
        cache = data / "Packages" / "LoginRegister";
        // The build publishes a new version whenever the login page's content changes: restate whatever
        // it published last as version 1, so the tests can count versions from there.
        std::string published = ReadText(login / "LoginRegister.version");
        while (!published.empty() && std::isspace(static_cast<unsigned char>(published.back())))
            published.pop_back();
        Json manifest = Json::parse(ReadText(login / ("LoginRegister_" + published + ".manifest.json")));
        ASSERT_EQ(manifest["archives"].size(), 1u) << "the login page is one archive";
        loginArchive = manifest["archives"][0]["name"].get<std::string>();
        ASSERT_TRUE(fs::is_regular_file(login / loginArchive));
        for (const auto& e : fs::directory_iterator(login))
            if (e.path().extension() == ".json") fs::remove(e.path());
        manifest["version"] = "1";
        WriteText(login / "LoginRegister_1.manifest.json", manifest.dump(2));
        WriteText(login / "LoginRegister.version", "1");
        ASSERT_EQ(sodium_init() < 0, false);
    }
    void TearDown() override { fs::remove_all(root); }

    std::vector<std::string> Env(const ContentServer& server) {
        return {"TERVANE_CONTENT_URL=" + server.url()};
    }

    // Ticks until the failure dialog shows; its title, or "" when it never did.
    std::string WaitForDialog(AppProcess& app, double seconds = 20) {
        auto field = [&](const char* name) {
            return app.Send({{"cmd", "get"}, {"component", "HotUpdateCanvas"}, {"field", name}})["value"];
        };
        if (!app.TickUntil([&] { return field("HotUpdateMessage")["active"] == true; }, seconds)) return {};
        return field("TextHotUpdateTitle")["text"].get<std::string>();
    }

    // A first run against the tree as published: LoginRegister v1 ends in the cache.
    void RunToLogin(const ContentServer& server) {
        AppProcess app(data, Env(server));
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(app.WaitForScene("LoginRegister"));
        app.Send({{"cmd", "quit"}});
        ASSERT_EQ(app.Wait(), 0);
        ASSERT_TRUE(fs::is_regular_file(cache / "files" / loginArchive));
    }

    // Publishes version 2 of LoginRegister: the v1 archive plus one extra archive of `bytes`, whose
    // manifest entry describes `described` (the same bytes unless a damaged file is wanted).
    std::string PublishVersion2(const std::string& bytes, const std::string& described) {
        std::string name = Sha256Hex(described) + ".bundle";
        WriteText(login / name, bytes);
        std::string plain = described;
        for (auto& c : plain)
            c = static_cast<char>(c ^ TERVANE_BUNDLE_KEY);
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size()));
        Json manifest = Json::parse(ReadText(login / "LoginRegister_1.manifest.json"));
        manifest["version"] = "2";
        manifest["archives"].push_back({{"name", name},
                                        {"size", described.size()},
                                        {"sha256", Sha256Hex(described)},
                                        {"crc32", std::to_string(crc)}});
        WriteText(login / "LoginRegister_2.manifest.json", manifest.dump(2));
        WriteText(login / "LoginRegister.version", "2");
        return name;
    }

    fs::path root, data, publish, login, cache;
    std::string loginArchive;
};

TEST_F(PackageFailureTest, ANewVersionFetchesOnlyItsNewArchive) {
    ContentServer server(publish, root / "server.log");
    ASSERT_TRUE(server.running());
    ASSERT_NO_FATAL_FAILURE(RunToLogin(server));
    ASSERT_TRUE(server.WaitForGets(loginArchive, 1));
    struct stat before {};
    ASSERT_EQ(stat((cache / "files" / loginArchive).c_str(), &before), 0);

    std::string extra = ScrambledZip({{"Assets/extra.bin", RandomBytes(4096, 7)}});
    std::string added = PublishVersion2(extra, extra);
    {
        AppProcess app(data, Env(server));
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(app.WaitForScene("LoginRegister"));
        app.Send({{"cmd", "quit"}});
        EXPECT_EQ(app.Wait(), 0);
    }
    EXPECT_TRUE(server.WaitForGets(added, 1));
    EXPECT_EQ(server.CountGets(".bundle"), 2) << ReadText(root / "server.log");
    EXPECT_EQ(server.CountGets(loginArchive), 1);
    // The v1 archive is the very file the first run wrote.
    struct stat after {};
    ASSERT_EQ(stat((cache / "files" / loginArchive).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadText(cache / "files" / added), extra);
    EXPECT_EQ(ReadText(cache / "version.txt"), "2");
    EXPECT_EQ(Json::parse(ReadText(cache / "manifest.json"))["version"], "2");
}

TEST_F(PackageFailureTest, AMissingArchiveShowsTheDownloadFailure) {
    fs::remove(login / loginArchive);
    ContentServer server(publish, root / "server.log");
    ASSERT_TRUE(server.running());
    AppProcess app(data, Env(server));
    ASSERT_TRUE(app.Started());
    EXPECT_EQ(WaitForDialog(app), "下载服务器资源失败");
    EXPECT_EQ(app.Send({{"cmd", "scene"}})["active"], "InitScene");
    EXPECT_FALSE(fs::exists(cache / "manifest.json"));
}

TEST_F(PackageFailureTest, ADamagedArchiveFailsAndKeepsTheCachedVersion) {
    ContentServer server(publish, root / "server.log");
    ASSERT_TRUE(server.running());
    ASSERT_NO_FATAL_FAILURE(RunToLogin(server));
    std::string v1Manifest = ReadText(cache / "manifest.json");
    std::string v1Archive = ReadText(cache / "files" / loginArchive);

    // Version 2 names an archive whose published bytes are not the ones its manifest entry describes.
    std::string good = RandomBytes(2048, 11);
    std::string damaged = RandomBytes(2048, 12);
    ASSERT_NE(good, damaged);
    std::string added = PublishVersion2(damaged, good);
    {
        AppProcess app(data, Env(server));
        ASSERT_TRUE(app.Started());
        EXPECT_EQ(WaitForDialog(app), "下载服务器资源失败");
        EXPECT_EQ(app.Send({{"cmd", "scene"}})["active"], "InitScene");
    }
    EXPECT_TRUE(server.WaitForGets(added, 1));
    EXPECT_EQ(ReadText(cache / "manifest.json"), v1Manifest);
    EXPECT_EQ(ReadText(cache / "version.txt"), "1");
    EXPECT_EQ(ReadText(cache / "files" / loginArchive), v1Archive);
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(cache / "files"))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, std::set<std::string>{loginArchive}) << "no damaged or partial file is kept";

    // Apart from the app's own logs, settings and preferences, only the package's cache folder was written.
    const std::set<std::string> allowed{"logs",         "config",           "prefs.db", "prefs.db-wal",
                                        "prefs.db-shm", "prefs.db-journal", "Packages"};
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_TRUE(allowed.count(e.path().filename().string())) << e.path();
    for (const auto& e : fs::directory_iterator(data / "Packages"))
        EXPECT_EQ(e.path().filename(), "LoginRegister");
    std::set<std::string> entries;
    for (const auto& e : fs::directory_iterator(cache))
        entries.insert(e.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"files", "manifest.json", "version.txt"}));

    // The cached version still opens once the server offers it again.
    WriteText(login / "LoginRegister.version", "1");
    AppProcess app(data, Env(server));
    ASSERT_TRUE(app.Started());
    EXPECT_TRUE(app.WaitForScene("LoginRegister"));
}

TEST_F(PackageFailureTest, AnArchiveNameLeavingTheFolderRejectsTheManifest) {
    Json manifest = Json::parse(ReadText(login / "LoginRegister_1.manifest.json"));
    manifest["archives"][0]["name"] = "../evil.bundle";
    manifest["scenes"]["Assets/HotUpdateResources/Tervane/LoginRegister.scene.json"] = "../evil.bundle";
    WriteText(login / "LoginRegister_1.manifest.json", manifest.dump(2));
    WriteText(login / ".." / "evil.bundle", ReadText(login / loginArchive));
    ContentServer server(publish, root / "server.log");
    ASSERT_TRUE(server.running());
    AppProcess app(data, Env(server));
    ASSERT_TRUE(app.Started());
    EXPECT_EQ(WaitForDialog(app), "无法获取服务器资源");
    EXPECT_EQ(app.Send({{"cmd", "scene"}})["active"], "InitScene");
    EXPECT_EQ(server.CountGets("evil"), 0);
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().find("evil") != std::string::npos) {
            EXPECT_EQ(e.path().string().rfind(publish.string(), 0), 0u) << e.path();
        }
}

// The app is killed (by AppProcess's destructor, without quitting) as soon as the server has answered the
// request naming `served`; the next run still completes the update.
class PackageKilledUpdateTest : public PackageFailureTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(PackageKilledUpdateTest, TheNextRunCompletesTheUpdate) {
    const std::string served = std::string(GetParam()) == "archive" ? loginArchive : GetParam();
    ContentServer server(publish, root / "server.log");
    ASSERT_TRUE(server.running());
    {
        AppProcess app(data, Env(server));
        ASSERT_TRUE(app.Started());
        for (int i = 0; i < 2000 && server.CountGets(served) == 0; ++i) {
            app.Send({{"cmd", "tick"}, {"seconds", 0.01}});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(server.CountGets(served), 1);
    }
    AppProcess app(data, Env(server));
    ASSERT_TRUE(app.Started());
    EXPECT_TRUE(app.WaitForScene("LoginRegister"));
    EXPECT_EQ(ReadText(cache / "version.txt"), "1");
    for (const auto& e : fs::directory_iterator(cache / "files"))
        EXPECT_EQ(e.path().filename(), loginArchive) << "no partial file is left";
}

INSTANTIATE_TEST_SUITE_P(PackageFailureKillPoints, PackageKilledUpdateTest,
                         ::testing::Values("LoginRegister.version", "LoginRegister_1.manifest.json",
                                           "archive"),
                         ::test::ByText());

// The same kill trials against a hostile content server on loopback (in this process): version 2 of the
// login page is good, or broken in one of the ways a bad server breaks it. The app is killed when the server
// has been asked for `at`; the next run, against version 1 only, finds the old version whole or (for the
// good version) possibly the new one whole, never a mix, never a version that cannot be opened; and a run
// against the same server again fails with the dialog rather than activating the bad version.
struct HostileKill {
    const char* version2;  // good, crc, notzip, scene, resize, endless
    const char* at;        // manifest or archive
};

void PrintTo(const HostileKill& kill, std::ostream* out) {
    *out << kill.version2 << " at " << kill.at;
}

std::string HostileKillName(const ::testing::TestParamInfo<HostileKill>& info) {
    return std::string(info.param.version2) + "_at_" + info.param.at;
}

class PackageKilledHostileUpdateTest : public PackageFailureTest,
                                       public ::testing::WithParamInterface<HostileKill> {
  protected:
    // Serves every file of the published tree from `server`.
    void ServeTree(test::LoopbackHttpServer& server) {
        for (const auto& e : fs::recursive_directory_iterator(publish))
            if (e.is_regular_file())
                server.Answer("/" + fs::relative(e.path(), publish).generic_string(), 200, ReadText(e.path()),
                              "application/octet-stream");
    }
    std::string Folder() const { return "/" + fs::relative(login, publish).generic_string(); }
    // The cache holds one version whole: its manifest, a version marker naming it, and each of its
    // archives with the bytes the manifest describes. Right after a kill a partial download may lie there
    // too: never trusted, and removed by the next start.
    std::string CachedVersionWhole(bool afterKill = false) {
        Json manifest = Json::parse(ReadText(cache / "manifest.json"));
        const std::string version = manifest["version"];
        EXPECT_EQ(ReadText(cache / "version.txt"), version);
        std::set<std::string> named;
        for (const auto& a : manifest["archives"]) {
            named.insert(a["name"].get<std::string>());
            EXPECT_EQ(Sha256Hex(ReadText(cache / "files" / a["name"].get<std::string>())), a["sha256"]);
        }
        for (const auto& e : fs::directory_iterator(cache / "files")) {
            const bool partial = e.path().extension() == ".part" || e.path().extension() == ".tmp";
            EXPECT_TRUE(named.count(e.path().filename().string()) || (afterKill && partial))
                << "left behind: " << e.path();
        }
        return version;
    }
};

TEST_P(PackageKilledHostileUpdateTest, TheCacheHoldsOneWholeVersionThatOpens) {
    const HostileKill& c = GetParam();
    test::LoopbackHttpServer server;
    ServeTree(server);
    const std::vector<std::string> env = {"TERVANE_CONTENT_URL=" + server.Url()};
    {
        AppProcess app(data, env);
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(app.WaitForScene("LoginRegister"));
        app.Send({{"cmd", "quit"}});
        ASSERT_EQ(app.Wait(), 0);
    }
    ASSERT_EQ(CachedVersionWhole(), "1");

    // Version 2: the login page's scene moves into a new archive (good, or broken as the case says).
    const std::string scenePath = "Assets/HotUpdateResources/Tervane/LoginRegister.scene.json";
    Json manifest = Json::parse(ReadText(login / "LoginRegister_1.manifest.json"));
    std::string sceneText = R"({"objects":[{"name":"Killed"}]})";
    const std::string kind = c.version2;
    if (kind == "scene") sceneText = R"({"objects":[{"name":)";
    std::string stored = ScrambledZip({{scenePath, sceneText}, {"Assets/pad.bin", RandomBytes(1 << 20, 3)}});
    std::string plain = stored;
    for (auto& ch : plain)
        ch = static_cast<char>(ch ^ TERVANE_BUNDLE_KEY);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size()));
    if (kind == "crc") crc ^= 1;
    if (kind == "notzip") {
        stored = RandomBytes(stored.size(), 5);
        plain = stored;
        for (auto& ch : plain)
            ch = static_cast<char>(ch ^ TERVANE_BUNDLE_KEY);
        crc = crc32(0L, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size()));
    }
    const std::string name = Sha256Hex(stored) + ".bundle";
    manifest["version"] = "2";
    if (kind == "resize") {
        manifest["archives"][0]["size"] = manifest["archives"][0]["size"].get<int64_t>() + 1;
    } else {
        manifest["archives"].push_back({{"name", name},
                                        {"size", stored.size()},
                                        {"sha256", Sha256Hex(stored)},
                                        {"crc32", std::to_string(crc)}});
        manifest["scenes"][scenePath] = name;
    }
    server.Answer(Folder() + "/LoginRegister.version", 200, "2");
    server.Answer(Folder() + "/LoginRegister_2.manifest.json", 200, manifest.dump(2));
    if (kind == "endless") {
        server.AnswerEndless(Folder() + "/" + name);
    } else {
        server.Answer(Folder() + "/" + name, 200, stored, "application/octet-stream");
    }
    const std::string at =
        std::string(c.at) == "manifest" ? Folder() + "/LoginRegister_2.manifest.json" : Folder() + "/" + name;
    {
        AppProcess app(data, env);
        ASSERT_TRUE(app.Started());
        for (int i = 0; i < 2000 && server.RequestCount(at) == 0; ++i) {
            app.Send({{"cmd", "tick"}, {"seconds", 0.01}});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(server.RequestCount(at), 1);
    }
    const std::string afterKill = CachedVersionWhole(true);
    EXPECT_TRUE(afterKill == "1" || (kind == "good" && afterKill == "2")) << afterKill;

    // Against the same server again: a bad version fails with the dialog, the old one stays.
    {
        AppProcess app(data, env);
        ASSERT_TRUE(app.Started());
        if (kind == "good") {
            EXPECT_TRUE(app.WaitForScene("LoginRegister"));
            app.Send({{"cmd", "quit"}});
            EXPECT_EQ(app.Wait(), 0);
        } else {
            EXPECT_NE(WaitForDialog(app, 30), "");
        }
    }
    EXPECT_EQ(CachedVersionWhole(), kind == "good" ? "2" : "1");
    // And version 1 still opens when the server offers it again.
    if (kind != "good") {
        server.Answer(Folder() + "/LoginRegister.version", 200, "1");
        AppProcess app(data, env);
        ASSERT_TRUE(app.Started());
        EXPECT_TRUE(app.WaitForScene("LoginRegister"));
    }
}

INSTANTIATE_TEST_SUITE_P(PackageFailureHostileKills, PackageKilledHostileUpdateTest,
                         ::testing::Values(HostileKill{"good", "manifest"}, HostileKill{"good", "archive"},
                                           HostileKill{"crc", "archive"}, HostileKill{"notzip", "archive"},
                                           HostileKill{"scene", "archive"}, HostileKill{"resize", "manifest"},
                                           HostileKill{"endless", "archive"}),
                         HostileKillName);

}  // namespace
