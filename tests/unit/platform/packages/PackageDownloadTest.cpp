/*
 * Runs the package system against a loopback HTTP server: a test publishes a version file, a
 * manifest and archives, lets a package fetch them, and then checks the results, the requests the
 * server saw and the files in the cache folder. Asynchronous calls are finished by stepping the
 * runtime's frame loop. Restart stands for the next start of the app, with a new package system
 * over the same folders and the same server. The later tests route transfers through a slow proxy
 * to check time-outs, cut links and resumed files.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "ThrottlingProxy.h"
#include "platform/assets/FileStream.h"
#include "platform/packages/ContentHash.h"
#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/runtime/Runtime.h"

using namespace platform;
using ::test::LoopbackHttpServer;

namespace {

// XOR with the same byte undoes itself, so Scramble and XorStream must share this one value.
constexpr unsigned char kKey = 0x5A;

std::string Sha256Hex(const std::string& bytes) {
    return platform::ContentHash::Sha256Hex(bytes);
}

// A file that can't be opened gives an empty string and no failure, so comparing with expected
// bytes that aren't empty also proves that the file exists.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Scramble(std::string bytes) {
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kKey);
    return bytes;
}

// One remote file as the server stores it.
struct RemoteFile {
    std::string name;
    std::string bytes;
    // Checksum written to the manifest. For archives that get opened it is taken over the plain
    // zip, while the name and the hash are taken over the stored, scrambled bytes.
    uint32_t crc = 0;
};

// The name is the hash of the content, so equal bytes give the same file name in different
// packages. The default CRC is no real checksum; it serves the tests that only download a file and
// don't open it.
RemoteFile MakeFile(const std::string& bytes, uint32_t crc = 7) {
    return {Sha256Hex(bytes) + ".bundle", bytes, crc};
}

// Sizes and hashes are computed from the given bytes, so the manifest describes the true file; a
// test that wants a bad transfer changes the server's answer instead. The strings are put in
// without escaping, so names must hold no quotes or backslashes.
std::string ManifestJson(const std::string& package, const std::string& version,
                         const std::vector<RemoteFile>& files, const std::string& scenes = "{}") {
    std::string out = R"({"package":")" + package + R"(","version":")" + version + R"(","archives":[)";
    for (size_t i = 0; i < files.size(); ++i) {
        // The comma goes before each entry but the first, which keeps the array valid for an empty
        // list too.
        if (i) out += ",";
        out += R"({"name":")" + files[i].name + R"(","size":)" + std::to_string(files[i].bytes.size()) +
               R"(,"sha256":")" + Sha256Hex(files[i].bytes) + R"(","crc32":")" +
               std::to_string(files[i].crc) + "\"}";
    }
    return out + R"(],"scenes":)" + scenes + R"(,"assets":{}})";
}

// Gives the same file name under two base addresses, so a test can tell from the request path
// which of them was used.
class TestRemote : public IRemoteServices {
  public:
    TestRemote(std::string main, std::string fallback)
        : _main(std::move(main)), _fallback(std::move(fallback)) {}
    std::string GetRemoteMainURL(const std::string& f) override { return _main + "/" + f; }
    std::string GetRemoteFallbackURL(const std::string& f) override { return _fallback + "/" + f; }

  private:
    std::string _main, _fallback;
};

// Unscrambles the stored archive while the bundle reads it.
class XorStream : public Stream {
  public:
    explicit XorStream(std::unique_ptr<FileStream> inner) : _inner(std::move(inner)) {}
    int64_t Read(void* buffer, int64_t count) override {
        int64_t n = _inner->Read(buffer, count);
        auto* bytes = static_cast<unsigned char*>(buffer);
        // Each byte is decoded independently of its position, so Seek and Position can pass
        // straight through. With n at zero or below the loop doesn't run and the inner result is
        // handed on as it is.
        for (int64_t i = 0; i < n; ++i)
            bytes[i] ^= kKey;
        return n;
    }
    bool Seek(int64_t offset) override { return _inner->Seek(offset); }
    int64_t Position() const override { return _inner->Position(); }
    int64_t Length() const override { return _inner->Length(); }

  private:
    std::unique_ptr<FileStream> _inner;
};

class XorDecryption : public IDecryptionServices {
  public:
    std::unique_ptr<AssetBundle> LoadAssetBundle(const DecryptFileInfo& info) override {
        auto file = FileStream::Open(info.fileLoadPath);
        if (!file) return nullptr;
        std::string error;
        // The CRC from the manifest is checked against what the stream yields, that is, the
        // unscrambled bytes. The error text stays here; the caller learns of a failure only
        // through the returned bundle.
        return AssetBundle::LoadFromStream(std::make_unique<XorStream>(std::move(file)), info.fileCRC, 1024,
                                           &error);
    }
};

// Turns a task with a result into one without, so the scheduler can run it. The optional is filled
// when the task ends, and its having a value is the sign the frame loop waits for.
template <class T>
Task<void> Capture(Task<T> task, std::optional<T>* out) {
    out->emplace(co_await std::move(task));
}

class PackageDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // sodium_init returns 1 when the library is already set up, as it is from the second test
        // on, so only a negative value is a failure.
        ASSERT_GE(sodium_init(), 0);
        // The process id keeps parallel runs apart, and the counter keeps the tests within one
        // process apart.
        static int counter = 0;
        _dir = std::filesystem::temp_directory_path() /
               ("tervane-packages-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        _rt = std::make_unique<Runtime>();
        Restart();
    }
    void TearDown() override {
        // The runtime's flows may hold downloaders, which need their package system until they are gone.
        _rt.reset();
        _packages.reset();
        std::filesystem::remove_all(_dir);
    }

    // A new package system over the same folders, as at the app's next start. NOTE: the downloaders of the
    // old one that are still held have finished, so they no longer touch its network or writer.
    void Restart() {
        // The runtime must let go of the old system before it is destroyed. On the first call,
        // from SetUp, there is none yet.
        if (_packages) _rt->RemoveService(*_packages);
        _packages.reset();
        _packages = std::make_unique<PackageSystem>(
            PackageSystemOptions{_dir / "cache", _dir / "builtin", nullptr, {}, _retryDelay});
        _rt->AddService(*_packages);
    }

    // Steps the frame loop until the task completes (bounded).
    template <class T>
    std::optional<T> Run(Task<T> task) {
        // An empty optional means that the task did not finish in the bounded number of steps. A
        // task that ended with an error does return a value, with ok false, which is why tests
        // check for a value first and for ok after it.
        std::optional<T> out;
        _rt->scheduler().Start(Capture(std::move(task), &out), nullptr, "test");
        ::test::StepUntil(*_rt, [&] { return out.has_value(); });
        return out;
    }

    // Fills in good answers for the version, the manifest and each file. Tests that need a wrong,
    // failing or missing answer therefore set it after this call, or it would be overwritten.
    void Publish(const std::string& folder, const std::string& package, const std::string& version,
                 const std::vector<RemoteFile>& files, const std::string& scenes = "{}") {
        _server.Answer(folder + "/" + package + ".version", 200, version + "\n");
        _server.Answer(folder + "/" + package + "_" + version + ".manifest.json", 200,
                       ManifestJson(package, version, files, scenes));
        for (const auto& f : files)
            _server.Answer(folder + "/" + f.name, 200, f.bytes);
    }

    // Creates and initialises the package, then fetches its newest version and manifest.
    ResourcePackage* Prepare(const std::string& name, const std::string& main = "/a",
                             const std::string& fallback = "/a") {
        // The steps build on each other: initialising opens the cache, the version request tells
        // which manifest to ask for, and the manifest decides what a downloader has to fetch.
        // Failures are reported with EXPECT, so the package comes back even then; the checks on
        // version and manifest keep a timed-out step from being dereferenced.
        ResourcePackage* p = _packages->CreatePackage(name);
        HostPlayModeParameters params;
        params.remoteServices = std::make_shared<TestRemote>(_server.Url() + main, _server.Url() + fallback);
        params.decryptionServices = std::make_shared<XorDecryption>();
        auto init = Run(p->InitializeAsync(params));
        EXPECT_TRUE(init && init->ok);
        auto version = Run(p->RequestPackageVersionAsync(true, 10));
        EXPECT_TRUE(version && version->ok) << (version ? version->error : "timed out");
        auto manifest = Run(p->UpdatePackageManifestAsync(version ? version->version : "", true, 10));
        EXPECT_TRUE(manifest && manifest->ok) << (manifest ? manifest->error : "timed out");
        return p;
    }

    std::filesystem::path Files(const std::string& package) { return _dir / "cache" / package / "files"; }

    // Every path written under the test folder; all must lie in the cache.
    std::vector<std::filesystem::path> WrittenOutsideCache() {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(_dir)) {
            auto rel = std::filesystem::relative(e.path(), _dir);
            // Looks at the first part of the relative path, so cache itself and what lies below it
            // are left out. Directories count too: an empty folder beside the cache would be
            // reported.
            if (*rel.begin() != "cache") out.push_back(rel);
        }
        return out;
    }

    std::filesystem::path _dir;
    // Retries at once, unless a test asks for spacing (then before Restart).
    std::chrono::milliseconds _retryDelay{0};
    std::unique_ptr<Runtime> _rt;
    std::unique_ptr<PackageSystem> _packages;
    // Kept alive: the downloader reuses its connections.
    LoopbackHttpServer _server{LoopbackHttpServer::Connections::KeepAlive};
};

TEST_F(PackageDownloadTest, VersionManifestAndDownloadWithARetryOnTheFallback) {
    RemoteFile a = MakeFile("first archive bytes"), b = MakeFile(std::string(100000, 'b'));
    Publish("/a", "Home", "3", {a, b});
    // The main address fails once and would then serve the file. One request on each address, as
    // counted below, thus shows that the retry moved to the fallback and didn't ask the main
    // address again.
    _server.AnswerAfterFailures("/a/" + a.name, 1, a.bytes);
    _server.Answer("/b/" + a.name, 200, a.bytes);
    ResourcePackage* p = Prepare("Home", "/a", "/b");
    EXPECT_EQ(p->ActiveManifest()->version(), "3");
    EXPECT_EQ(p->SavedManifestVersion(), "") << "nothing is saved before the files are present";
    bool sawTimeTicks = false;
    for (const auto& t : _server.Targets())
        sawTimeTicks |= t.rfind("/a/Home.version?t=", 0) == 0;
    EXPECT_TRUE(sawTimeTicks);

    // The arguments are the transfers allowed at once, the retries for a file and the time-out in
    // seconds.
    auto d = p->CreateResourceDownloader(10, 3, 10);
    EXPECT_EQ(d->TotalDownloadCount(), 2);
    // Here 19 + 100000 = 100019 bytes, known from the manifest before anything is fetched.
    EXPECT_EQ(d->TotalDownloadBytes(), static_cast<int64_t>(a.bytes.size() + b.bytes.size()));
    std::vector<std::string> errors;
    int lastDone = -1;
    int64_t lastBytes = -1;
    // The handlers are set before BeginDownload, so that the first failure and the first progress
    // report aren't missed.
    d->OnDownloadError = [&](const std::string& file, const std::string&) { errors.push_back(file); };
    d->OnDownloadProgress = [&](int total, int done, int64_t totalBytes, int64_t doneBytes) {
        EXPECT_EQ(total, 2);
        EXPECT_EQ(totalBytes, d->TotalDownloadBytes());
        // The first try for one file fails, and even then the reported bytes must not step back.
        EXPECT_GE(doneBytes, lastBytes);
        lastDone = done;
        lastBytes = doneBytes;
    };
    d->BeginDownload();
    auto result = Run(d->Wait());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok) << result->error;
    EXPECT_TRUE(d->Succeeded());
    EXPECT_EQ(errors, std::vector<std::string>{a.name});
    EXPECT_EQ(lastDone, 2);
    EXPECT_EQ(lastBytes, d->TotalDownloadBytes());
    EXPECT_EQ(_server.RequestCount("/a/" + a.name), 1);
    EXPECT_EQ(_server.RequestCount("/b/" + a.name), 1);
    EXPECT_EQ(ReadFile(Files("Home") / a.name), a.bytes);
    EXPECT_EQ(ReadFile(Files("Home") / b.name), b.bytes);
    EXPECT_FALSE(std::filesystem::exists(Files("Home") / (a.name + ".part")));
    EXPECT_EQ(p->SavedManifestVersion(), "3");
    // The saved version must be on disk as well as in memory, since the next start has only the
    // file to go by.
    EXPECT_EQ(ReadFile(_dir / "cache" / "Home" / "version.txt"), "3");
    EXPECT_TRUE(WrittenOutsideCache().empty());

    // A second run over the same cache folder has nothing to download.
    Restart();
    ResourcePackage* again = Prepare("Home", "/a", "/b");
    EXPECT_EQ(again->CreateResourceDownloader(10, 3, 10)->TotalDownloadCount(), 0);
    // Both requests date from the first run, one for each archive; a sum still at 2 shows that the
    // second run fetched neither again.
    EXPECT_EQ(_server.RequestCount("/b/" + a.name) + _server.RequestCount("/a/" + b.name), 2);
}

TEST_F(PackageDownloadTest, VersionAndManifestComeFromTheFallbackWhenTheMainAddressHasNone) {
    Publish("/b", "Home", "6", {MakeFile("archive")});
    ResourcePackage* p = Prepare("Home", "/a", "/b");
    ASSERT_NE(p->ActiveManifest(), nullptr);
    EXPECT_EQ(p->ActiveManifest()->version(), "6");
    // One request on each side: the main address is asked first, and its failure leads to a single
    // request to the fallback.
    EXPECT_EQ(_server.RequestCount("/a/Home_6.manifest.json"), 1);
    EXPECT_EQ(_server.RequestCount("/b/Home_6.manifest.json"), 1);
    EXPECT_EQ(_server.RequestCount("/a/Home.version"), 1);
    EXPECT_EQ(_server.RequestCount("/b/Home.version"), 1);
}

// The active version's manifest is asked for beside the version request, so an update of a package that
// is up to date waits for one round trip; another version, or a manifest the main address lacks, goes on
// as before.
TEST_F(PackageDownloadTest, TheActiveManifestIsAskedForBesideTheVersion) {
    Publish("/b", "Home", "6", {MakeFile("archive")});
    ResourcePackage* p = Prepare("Home", "/a", "/b");
    ASSERT_EQ(p->ActiveManifest()->version(), "6");
    auto update = [&](const std::string& expected) {
        // Both version addresses are held, so no version answer can arrive from either side while
        // the test waits for the manifest request.
        _server.Hold("/a/Home.version");
        _server.Hold("/b/Home.version");
        // Counted before the version request starts, so that the one extra request seen below can
        // only be the early one.
        const int asked = _server.RequestCount("/a/Home_6.manifest.json");
        std::optional<VersionResult> version;
        _rt->scheduler().Start(Capture(p->RequestPackageVersionAsync(true, 10), &version), nullptr, "test");
        ::test::StepUntil(*_rt, [&] { return _server.RequestCount("/a/Home_6.manifest.json") > asked; });
        EXPECT_EQ(_server.RequestCount("/a/Home_6.manifest.json"), asked + 1)
            << "asked for while the version answer is held";
        EXPECT_FALSE(version.has_value());
        _server.Release();
        ::test::StepUntil(*_rt, [&] { return version.has_value(); });
        // A failed ASSERT in a lambda leaves only the lambda; the test goes on with its own
        // checks.
        ASSERT_TRUE(version && version->ok) << (version ? version->error : "timed out");
        EXPECT_EQ(version->version, expected);
        auto manifest = Run(p->UpdatePackageManifestAsync(version->version, true, 10));
        ASSERT_TRUE(manifest && manifest->ok) << (manifest ? manifest->error : "timed out");
        EXPECT_EQ(p->ActiveManifest()->version(), expected);
    };
    // The main address has no manifest: the prefetch's answer is its first attempt, then the fallback.
    update("6");
    // Prepare asked once and the early request once, so the update itself added none here. The
    // fallback also stands at 2, one from Prepare and one from this update.
    EXPECT_EQ(_server.RequestCount("/a/Home_6.manifest.json"), 2);
    EXPECT_EQ(_server.RequestCount("/b/Home_6.manifest.json"), 2);
    // Where the main address has it, the prefetch is the only request.
    Publish("/a", "Home", "6", {MakeFile("archive")});
    update("6");
    EXPECT_EQ(_server.RequestCount("/a/Home_6.manifest.json"), 3);
    EXPECT_EQ(_server.RequestCount("/b/Home_6.manifest.json"), 2);
    // A new version: the prefetch is dropped and the new manifest fetched.
    Publish("/a", "Home", "7", {MakeFile("archive 7")});
    update("7");
    EXPECT_EQ(_server.RequestCount("/a/Home_7.manifest.json"), 1);
    // The early request still goes out for version 6, as that is the active one at the time, which
    // brings the count from 3 to 4. Its answer is of no use for version 7, which is asked for
    // separately, once.
    EXPECT_EQ(_server.RequestCount("/a/Home_6.manifest.json"), 4);
}

TEST_F(PackageDownloadTest, AFileThatNeverArrivesFailsTheDownloaderByName) {
    RemoteFile good = MakeFile("good"), missing = MakeFile("never served");
    Publish("/a", "Home", "1", {good});
    // Replaces the published manifest with one that also names a file the server doesn't have. One
    // archive can thus arrive while the other fails on each try.
    _server.Answer("/a/Home_1.manifest.json", 200, ManifestJson("Home", "1", {good, missing}));
    ResourcePackage* p = Prepare("Home");
    auto d = p->CreateResourceDownloader(1, 2, 10);
    int errorCalls = 0;
    d->OnDownloadError = [&](const std::string& file, const std::string& error) {
        EXPECT_EQ(file, missing.name);
        EXPECT_FALSE(error.empty());
        ++errorCalls;
    };
    d->BeginDownload();
    auto result = Run(d->Wait());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_NE(result->error.find(missing.name), std::string::npos) << result->error;
    // The downloader keeps the same text that its task returns, so either can be shown after a
    // failure.
    EXPECT_EQ(d->Error(), result->error);
    EXPECT_EQ(errorCalls, 3) << "one try and two retries";
    EXPECT_FALSE(std::filesystem::exists(Files("Home") / missing.name));
    EXPECT_FALSE(std::filesystem::exists(Files("Home") / (missing.name + ".part")));
    EXPECT_EQ(p->SavedManifestVersion(), "") << "an incomplete version is never saved";
}

TEST_F(PackageDownloadTest, BytesThatDoNotMatchTheHashAreRejected) {
    struct Case {
        const char* what;
        std::string served;
    };
    const std::string expected = "the real archive bytes";
    // In the first case both texts have 22 bytes, so the size can't give the mismatch away and
    // only the hash can. The other two cases also differ in size.
    const Case cases[] = {
        {"same size, other bytes", "THE REAL ARCHIVE BYTES"},
        {"shorter", "the real"},
        {"longer", expected + " and more"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string package = "Bad" + std::to_string(++n);
        // The same bytes give the same file name in each round, so the answer set below replaces
        // that of the round before. The package name changes, which gives each case a files folder
        // of its own.
        RemoteFile f = MakeFile(expected);
        Publish("/a", package, "1", {f});
        _server.Answer("/a/" + f.name, 200, c.served);
        ResourcePackage* p = Prepare(package);
        auto d = p->CreateResourceDownloader(2, 1, 10);
        d->BeginDownload();
        auto result = Run(d->Wait());
        ASSERT_TRUE(result) << c.what;
        EXPECT_FALSE(result->ok) << c.what;
        // An empty folder rules out the rejected file under its final name as well as a .part of
        // it.
        EXPECT_TRUE(std::filesystem::is_empty(Files(package))) << c.what;
        EXPECT_TRUE(WrittenOutsideCache().empty()) << c.what;
    }
}

TEST_F(PackageDownloadTest, NoMoreTransfersAtOnceThanAllowed) {
    // The limits go up, so the highest count reached in the first round can't break the bound of
    // the second.
    for (int limit : {1, 3}) {
        std::string package = "Par" + std::to_string(limit);
        std::vector<RemoteFile> files;
        // The package name is part of the bytes, so the hashes differ between the rounds and the
        // second has six new files to fetch.
        for (int i = 0; i < 6; ++i)
            files.push_back(MakeFile(package + " file " + std::to_string(i)));
        Publish("/a", package, "1", files);
        ResourcePackage* p = Prepare(package);
        LoopbackHttpServer& server = _server;
        // The delay keeps each answer open long enough for transfers to overlap. It is set after
        // Prepare and cleared before the next round, so that version and manifest requests aren't
        // slowed.
        server.SetDelay(std::chrono::milliseconds(40));
        auto d = p->CreateResourceDownloader(limit, 0, 10);
        d->BeginDownload();
        auto result = Run(d->Wait());
        server.SetDelay({});
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->ok) << result->error;
        EXPECT_LE(server.MaxInFlight(), limit);
        if (limit == 1) {
            // Fewer connections than requests means that at least one connection carried several.
            EXPECT_LT(server.ConnectionCount(), static_cast<int>(server.Targets().size()))
                << "connections are kept alive and reused";
        }
        if (limit > 1) {
            EXPECT_GE(server.MaxInFlight(), 2) << "transfers do overlap";
        }
    }
}

TEST_F(PackageDownloadTest, AStrayPartOrAMissingFileIsNotTrustedAndTheOldVersionStaysWhole) {
    RemoteFile v1 = MakeFile("version one"), v2 = MakeFile("version two");
    Publish("/a", "Home", "1", {v1});
    ResourcePackage* p = Prepare("Home");
    auto first = p->CreateResourceDownloader(2, 0, 10);
    first->BeginDownload();
    ASSERT_TRUE(Run(first->Wait())->ok);
    ASSERT_EQ(p->SavedManifestVersion(), "1");

    // As if the app was killed while downloading version 2: a complete-looking .part and nothing else.
    WriteFile(Files("Home") / (v2.name + ".part"), v2.bytes);
    WriteFile(Files("Home") / "stale.bundle", "of an older version");
    Restart();
    Publish("/a", "Home", "2", {v1, v2});
    p = Prepare("Home");
    EXPECT_FALSE(std::filesystem::exists(Files("Home") / (v2.name + ".part")));
    EXPECT_EQ(p->ActiveManifest()->version(), "2");
    EXPECT_EQ(p->SavedManifestVersion(), "1") << "the saved version switches only once all files are present";
    // A file of the saved version that went missing is not trusted either.
    std::filesystem::remove(Files("Home") / v1.name);
    auto second = p->CreateResourceDownloader(2, 0, 10);
    // Two files are due: the first archive, deleted by hand just above, and the second, whose
    // .part was thrown away. Had the saved version been taken at its word, the count would be 1.
    EXPECT_EQ(second->TotalDownloadCount(), 2);
    second->BeginDownload();
    ASSERT_TRUE(Run(second->Wait())->ok);
    EXPECT_EQ(p->SavedManifestVersion(), "2");
    EXPECT_EQ(ReadFile(Files("Home") / v2.name), v2.bytes);
    EXPECT_FALSE(std::filesystem::exists(Files("Home") / "stale.bundle")) << "pruned once version 2 is saved";
}

// The cache's set-up happens off the main thread: two set-ups under way at once both succeed, and the
// package has the saved version, whichever ends first.
TEST_F(PackageDownloadTest, TwoSetUpsAtOnceBothSucceedWithTheSavedVersion) {
    RemoteFile v1 = MakeFile("version one");
    Publish("/a", "Home", "1", {v1});
    ResourcePackage* p = Prepare("Home");
    auto download = p->CreateResourceDownloader(2, 0, 10);
    download->BeginDownload();
    ASSERT_TRUE(Run(download->Wait())->ok);
    // Nothing of the old package system is held when Restart destroys it.
    download.reset();
    Restart();
    // Gives both set-ups the same leftover to clean up, so they meet on one file.
    WriteFile(Files("Home") / (v1.name + ".part"), "left by a killed run");
    p = _packages->CreatePackage("Home");
    HostPlayModeParameters params;
    params.remoteServices = std::make_shared<TestRemote>(_server.Url() + "/a", _server.Url() + "/a");
    std::optional<OperationResult> first, second;
    // Both tasks are started before the frame loop is stepped, so neither waits for the other's
    // result. No decryption service is given, since no archive is opened here.
    _rt->scheduler().Start(Capture(p->InitializeAsync(params), &first), nullptr, "first");
    _rt->scheduler().Start(Capture(p->InitializeAsync(params), &second), nullptr, "second");
    ASSERT_TRUE(::test::StepUntil(*_rt, [&] { return first && second; }));
    EXPECT_TRUE(first->ok) << first->error;
    EXPECT_TRUE(second->ok) << second->error;
    EXPECT_EQ(p->InitializeStatus(), EOperationStatus::Succeed);
    ASSERT_TRUE(p->ActiveManifest());
    EXPECT_EQ(p->ActiveManifest()->version(), "1");
    EXPECT_FALSE(std::filesystem::exists(Files("Home") / (v1.name + ".part")));
}

TEST_F(PackageDownloadTest, ACachedFileDamagedOnDiskIsFoundAtTheNextStartAndFetchedAgain) {
    RemoteFile kept = MakeFile("kept archive"), hurt = MakeFile(std::string(300000, 'h'));
    Publish("/a", "Home", "1", {kept, hurt});
    ResourcePackage* p = Prepare("Home");
    auto first = p->CreateResourceDownloader(2, 0, 10);
    first->BeginDownload();
    ASSERT_TRUE(Run(first->Wait())->ok);

    // One flipped byte, the size unchanged: as a power loss or a failing disk might leave it.
    std::string bytes = ReadFile(Files("Home") / hurt.name);
    // Flips the lowest bit of byte 150000 of 300000. The size still matches the manifest, so only
    // a check of the content can find the damage.
    bytes[bytes.size() / 2] ^= 1;
    WriteFile(Files("Home") / hurt.name, bytes);
    Restart();
    p = Prepare("Home");
    EXPECT_FALSE(std::filesystem::exists(Files("Home") / hurt.name)) << "removed once the check found it";
    auto again = p->CreateResourceDownloader(2, 0, 10);
    // Just the damaged file is due; the other one passed the check and stays in the cache.
    EXPECT_EQ(again->TotalDownloadCount(), 1);
    again->BeginDownload();
    ASSERT_TRUE(Run(again->Wait())->ok);
    EXPECT_EQ(ReadFile(Files("Home") / hurt.name), hurt.bytes);
    EXPECT_EQ(_server.RequestCount("/a/" + kept.name), 1) << "the sound file is not fetched again";
}

TEST_F(PackageDownloadTest, VersionAndManifestFailuresComeBackAsResults) {
    ResourcePackage* p = _packages->CreatePackage("Home");
    HostPlayModeParameters params;
    params.remoteServices = std::make_shared<TestRemote>(_server.Url() + "/a", _server.Url() + "/a");
    ASSERT_TRUE(Run(p->InitializeAsync(params))->ok);
    EXPECT_EQ(p->InitializeStatus(), EOperationStatus::Succeed);
    struct Case {
        const char* what;
        std::string versionText;  // empty: not served
        std::string manifestText;
        // Whether the version step alone succeeds. Where it does, the manifest step is the one
        // that must fail.
        bool versionOk;
    };
    const Case cases[] = {
        {"no version file", "", "", false},
        {"version escapes", "../x\n", "", false},
        {"no manifest", "4", "", true},
        {"manifest not JSON", "4", "{oops", true},
        {"manifest of another package", "4", ManifestJson("Other", "4", {}), true},
        {"manifest of another version", "4", ManifestJson("Home", "5", {}), true},
    };
    // The cases run in turn on one package, so a failed round must leave nothing behind that would
    // let the next one succeed.
    for (const auto& c : cases) {
        // An empty text is served as a 404, which stands for a file that isn't there.
        _server.Answer("/a/Home.version", c.versionText.empty() ? 404 : 200, c.versionText);
        _server.Answer("/a/Home_4.manifest.json", c.manifestText.empty() ? 404 : 200, c.manifestText);
        auto version = Run(p->RequestPackageVersionAsync(false, 10));
        ASSERT_TRUE(version) << c.what;
        EXPECT_EQ(version->ok, c.versionOk) << c.what;
        if (!version->ok) {
            EXPECT_FALSE(version->error.empty()) << c.what;
            // Without a version there is no manifest to ask for, so the case ends here.
            continue;
        }
        auto manifest = Run(p->UpdatePackageManifestAsync(version->version, true, 10));
        ASSERT_TRUE(manifest) << c.what;
        EXPECT_FALSE(manifest->ok) << c.what;
        EXPECT_FALSE(manifest->error.empty()) << c.what;
        EXPECT_EQ(p->ActiveManifest(), nullptr) << c.what;
    }
    // A package name becomes a folder name in the cache, so one that climbs out of it yields no
    // package. The package made earlier is still found under its name.
    EXPECT_EQ(_packages->CreatePackage("../Home"), nullptr);
    EXPECT_EQ(_packages->TryGetPackage("Home"), p);
}

std::string MakeZip(const std::filesystem::path& where,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* zip = zip_open(where.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, text] : entries) {
        // The buffer is not copied: libzip reads it when zip_close writes the archive, so the
        // texts in entries must stay alive until then.
        zip_source_t* src = zip_source_buffer(zip, text.data(), text.size(), 0);
        zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the archive open, and zip_discard then frees it without
        // writing.
        zip_discard(zip);
        ADD_FAILURE() << "cannot write " << where;
        return {};
    }
    std::string bytes = ReadFile(where);
    // The zip was needed only for its bytes, so the folder is left as it was and the next call may
    // use the same path.
    std::filesystem::remove(where);
    return bytes;
}

TEST_F(PackageDownloadTest, LoadsASceneFromACachedArchive) {
    const std::string scenePath = "Assets/HotUpdateResources/Tervane/Hello.scene.json";
    std::string zip = MakeZip(_dir / "tmp.zip", {{scenePath, R"({"objects":[{"name":"HelloRoot"}]})"}});
    // The hash in the name covers the scrambled bytes, as the server stores them, while the CRC
    // covers the plain zip. The downloader checks the first and XorDecryption the second, so
    // swapping them would fail one step or the other.
    RemoteFile archive =
        MakeFile(Scramble(zip),
                 static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(zip.data()), zip.size())));
    Publish("/a", "Hello", "1", {archive}, R"({")" + scenePath + R"(":")" + archive.name + R"("})");
    ResourcePackage* p = Prepare("Hello");
    auto d = p->CreateResourceDownloader(10, 0, 10);
    d->BeginDownload();
    ASSERT_TRUE(Run(d->Wait())->ok);

    auto loaded = Run(p->LoadSceneAsync(scenePath, LoadSceneMode::Single));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->ok) << loaded->error;
    ASSERT_NE(_rt->scenes().ActiveScene(), nullptr);
    // The scene is named after the last part of its path, without the folders and the .scene.json
    // ending.
    EXPECT_EQ(_rt->scenes().ActiveScene()->name(), "Hello");
    EXPECT_NE(_rt->scenes().FindByPath("HelloRoot"), nullptr);

    // A path the manifest doesn't list must give a result with an error text, not a hang or a
    // crash.
    auto missing = Run(p->LoadSceneAsync("Assets/Nope.scene.json", LoadSceneMode::Additive));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->ok);
    EXPECT_FALSE(missing->error.empty());
    p->UnloadUnusedAssets();
    p->ClearCacheFiles();
    // The whole folder of the package goes, with the saved version and the manifest, and not just
    // the archives.
    EXPECT_FALSE(std::filesystem::exists(_dir / "cache" / "Hello"));
}

TEST_F(PackageDownloadTest, AVersionWhoseSceneDoesNotLoadIsNotRecordedAndThePreviousStaysActive) {
    const std::string scenePath = "Assets/HotUpdateResources/Tervane/Hello.scene.json";
    // Left open after the colon, because the archive's name is the hash of its content and is
    // known only once the archive is built.
    const std::string scenes = R"({")" + scenePath + R"(":")";
    auto archiveOf = [&](const std::string& sceneText) {
        std::string zip = MakeZip(_dir / "tmp.zip", {{scenePath, sceneText}});
        return MakeFile(Scramble(zip), static_cast<uint32_t>(
                                           crc32(0, reinterpret_cast<const Bytef*>(zip.data()), zip.size())));
    };
    auto update = [&](ResourcePackage* p) {
        auto d = p->CreateResourceDownloader(10, 0, 10);
        d->BeginDownload();
        auto done = Run(d->Wait());
        ASSERT_TRUE(done && done->ok);
    };
    RemoteFile good = archiveOf(R"({"objects":[{"name":"HelloRoot"}]})");
    Publish("/a", "Hello", "1", {good}, scenes + good.name + R"("})");
    ResourcePackage* p = Prepare("Hello");
    update(p);
    ASSERT_TRUE(Run(p->LoadSceneAsync(scenePath))->ok);
    ASSERT_EQ(p->SavedManifestVersion(), "1");

    // The scene text breaks off in the middle, but the zip, its CRC and its hash are right.
    // Download and opening therefore succeed, and the failure comes only when the scene is read.
    RemoteFile broken = archiveOf(R"({"objects":[{"name":)");
    Publish("/a", "Hello", "2", {broken}, scenes + broken.name + R"("})");
    p = Prepare("Hello");
    EXPECT_EQ(p->ActiveManifest()->version(), "2");
    update(p);
    auto failed = Run(p->LoadSceneAsync(scenePath));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->ok);
    // Finishing the download was not enough to record version 2. After the failed scene, the saved
    // version, version.txt and the active manifest must all say 1.
    EXPECT_EQ(p->SavedManifestVersion(), "1");
    EXPECT_EQ(ReadFile(_dir / "cache" / "Hello" / "version.txt"), "1");
    ASSERT_NE(p->ActiveManifest(), nullptr);
    EXPECT_EQ(p->ActiveManifest()->version(), "1");
    // The old archive must not have been pruned for the sake of version 2, or the next load would
    // have nothing to read.
    EXPECT_TRUE(std::filesystem::exists(Files("Hello") / good.name));
    auto again = Run(p->LoadSceneAsync(scenePath));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->ok) << again->error;
    EXPECT_NE(_rt->scenes().FindByPath("HelloRoot"), nullptr);

    // At the next start the recorded version is still the one that loads.
    Restart();
    ResourcePackage* next = _packages->CreatePackage("Hello");
    HostPlayModeParameters params;
    params.remoteServices = std::make_shared<TestRemote>(_server.Url() + "/a", _server.Url() + "/a");
    params.decryptionServices = std::make_shared<XorDecryption>();
    // Only the set-up runs here, with no version or manifest request, so the active manifest has
    // to come from the cache.
    ASSERT_TRUE(Run(next->InitializeAsync(params))->ok);
    ASSERT_NE(next->ActiveManifest(), nullptr);
    EXPECT_EQ(next->ActiveManifest()->version(), "1");
}

}  // namespace

namespace {

// Claims one file of one package as shipped with the app; for anything else the package system has
// to use the cache or the server.
class TestBuildin : public IBuildinQueryServices {
  public:
    explicit TestBuildin(std::string file) : _file(std::move(file)) {}
    bool Query(const std::string& package, const std::string& file, const std::string&) override {
        return package == "Hello" && file == _file;
    }

  private:
    std::string _file;
};

TEST_F(PackageDownloadTest, BuiltInFilesAreNeitherDownloadedNorCopiedAndOfflineModeReadsThem) {
    const std::string scenePath = "Assets/Hello.scene.json";
    std::string zip = MakeZip(_dir / "tmp.zip", {{scenePath, R"({"objects":[{"name":"BuiltinRoot"}]})"}});
    RemoteFile builtin =
        MakeFile(Scramble(zip),
                 static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(zip.data()), zip.size())));
    RemoteFile remote = MakeFile("remote only");
    const std::string scenes = R"({")" + scenePath + R"(":")" + builtin.name + R"("})";
    WriteFile(_dir / "builtin" / "Hello" / builtin.name, builtin.bytes);
    // The server has the built-in file as well, so the count of 0 requests further down shows that
    // it wasn't asked for, and not that it was missing.
    Publish("/a", "Hello", "1", {builtin, remote}, scenes);

    ResourcePackage* p = _packages->CreatePackage("Hello");
    HostPlayModeParameters params;
    params.remoteServices = std::make_shared<TestRemote>(_server.Url() + "/a", _server.Url() + "/a");
    params.decryptionServices = std::make_shared<XorDecryption>();
    params.buildinQueryServices = std::make_shared<TestBuildin>(builtin.name);
    ASSERT_TRUE(Run(p->InitializeAsync(params))->ok);
    // The version is given directly, without a version request. The false asks for the manifest
    // not to be saved, which is why version.txt stays absent even after the scene has loaded.
    ASSERT_TRUE(Run(p->UpdatePackageManifestAsync("1", false, 10))->ok);
    auto d = p->CreateResourceDownloader(4, 0, 10);
    EXPECT_EQ(d->TotalDownloadCount(), 1);
    EXPECT_EQ(d->TotalDownloadBytes(), static_cast<int64_t>(remote.bytes.size()));
    d->BeginDownload();
    ASSERT_TRUE(Run(d->Wait())->ok);
    EXPECT_EQ(p->SavedManifestVersion(), "") << "complete only once a scene of it has loaded";
    EXPECT_EQ(_server.RequestCount("/a/" + builtin.name), 0);
    EXPECT_FALSE(std::filesystem::exists(Files("Hello") / builtin.name));
    auto loaded = Run(p->LoadSceneAsync(scenePath, LoadSceneMode::Single));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->ok) << loaded->error;
    EXPECT_NE(_rt->scenes().FindByPath("BuiltinRoot"), nullptr);
    // This value is held in memory: it turns to 1 after the scene loads, although nothing was
    // written to disk.
    EXPECT_EQ(p->SavedManifestVersion(), "1");
    EXPECT_FALSE(std::filesystem::exists(_dir / "cache" / "Hello" / "version.txt")) << "not asked to save it";

    // Offline: the manifest and the archives come from the built-in folder only.
    Restart();
    // Lists only the built-in archive, since an offline package has no server from which to get
    // the remote one.
    WriteFile(_dir / "builtin" / "Hello" / "manifest.json", ManifestJson("Hello", "1", {builtin}, scenes));
    ResourcePackage* offline = _packages->CreatePackage("Hello");
    ASSERT_TRUE(
        Run(offline->InitializeAsync(OfflinePlayModeParameters{std::make_shared<XorDecryption>()}))->ok);
    EXPECT_EQ(offline->CreateResourceDownloader(4, 0, 10)->TotalDownloadCount(), 0);
    auto again = Run(offline->LoadSceneAsync(scenePath, LoadSceneMode::Single));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->ok) << again->error;
    auto version = Run(offline->RequestPackageVersionAsync(false, 10));
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->ok) << "an offline package asks no server";

    Restart();
    ResourcePackage* none = _packages->CreatePackage("Nothing");
    // No built-in folder exists for this package, so offline set-up has no manifest to read and
    // must report that as a failed result.
    EXPECT_FALSE(Run(none->InitializeAsync(OfflinePlayModeParameters{}))->ok);
    EXPECT_EQ(none->InitializeStatus(), EOperationStatus::Failed);
}

}  // namespace

namespace {

TEST_F(PackageDownloadTest, TheTimeOutCountsFromTheStartOfEachTransfer) {
    // Four answers of 0.4 s one after another take longer than the 1 s time-out of each: they all arrive
    // only if each transfer's clock starts when it is let out of the queue.
    std::vector<RemoteFile> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(MakeFile("queued " + std::to_string(i)));
    Publish("/a", "Slow", "1", files);
    ResourcePackage* p = Prepare("Slow");
    _server.SetDelay(std::chrono::milliseconds(400));
    // One transfer at a time, no retry and a time-out of 1 s. The fourth file waits about 1.2 s
    // for its turn, so a clock started at BeginDownload would already have run out on it.
    auto d = p->CreateResourceDownloader(1, 0, 1);
    d->BeginDownload();
    auto result = Run(d->Wait());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok) << result->error;

    RemoteFile late = MakeFile("too late");
    Publish("/a", "Late", "1", {late});
    // The delay is lifted while Prepare runs and then set to 1.5 s, longer than the time-out, so
    // that only the archive comes too late.
    _server.SetDelay({});
    ResourcePackage* q = Prepare("Late");
    _server.SetDelay(std::chrono::milliseconds(1500));
    auto e = q->CreateResourceDownloader(1, 0, 1);
    e->BeginDownload();
    auto failed = Run(e->Wait());
    _server.SetDelay({});
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->ok);
    EXPECT_NE(failed->error.find(late.name), std::string::npos) << failed->error;
    EXPECT_FALSE(std::filesystem::exists(Files("Late") / (late.name + ".part")));
}

}  // namespace

namespace {

// Bytes that no compression shrinks, the same every run.
std::string NoiseBytes(size_t size) {
    std::string out(size, '\0');
    // A fixed seed that isn't zero: shifting and XORing a zero state would give zeros for ever.
    uint32_t x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

// A slow link, in small: the archive needs several times the stall time-out to arrive.
constexpr int64_t kLinkRate = 16 * 1024;
// 40 KiB at 16 KiB a second takes about 2.5 s, against a stall time-out of 1 s.
constexpr size_t kArchiveSize = 40 * 1024;
constexpr int kStallSeconds = 1;

class SlowLinkTest : public PackageDownloadTest {
  protected:
    // The package over `link`, at its newest version.
    ResourcePackage* PrepareOver(const test::ThrottlingProxy& link, const std::string& name) {
        ResourcePackage* p = _packages->CreatePackage(name);
        HostPlayModeParameters params;
        // Both addresses lead through the link, so a retry on the fallback meets the same slow or
        // cut connection. Archives aren't opened in these tests, so no decryption service is set.
        params.remoteServices = std::make_shared<TestRemote>(link.Url("/a"), link.Url("/a"));
        EXPECT_TRUE(Run(p->InitializeAsync(params))->ok);
        auto version = Run(p->RequestPackageVersionAsync(false, 10));
        EXPECT_TRUE(version && version->ok);
        auto manifest = Run(p->UpdatePackageManifestAsync(version ? version->version : "", true, 10));
        EXPECT_TRUE(manifest && manifest->ok);
        return p;
    }
};

TEST_F(SlowLinkTest, AFileTakesAsLongAsItNeedsWhileBytesKeepComing) {
    RemoteFile archive = MakeFile(NoiseBytes(kArchiveSize));
    Publish("/a", "Slow", "1", {archive});
    test::ThrottlingProxy link(_server.Port(), kLinkRate);
    ResourcePackage* p = PrepareOver(link, "Slow");
    // With no retries, the single transfer has to last to the end; a time-out on its whole length
    // would fail the download.
    auto d = p->CreateResourceDownloader(10, 0, kStallSeconds);
    std::vector<int64_t> progress;
    d->OnDownloadProgress = [&](int, int, int64_t, int64_t done) { progress.push_back(done); };
    const auto start = std::chrono::steady_clock::now();
    d->BeginDownload();
    auto result = Run(d->Wait());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok) << result->error;
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kStallSeconds))
        << "the link is slower than the stall time-out, or this shows nothing";
    EXPECT_EQ(ReadFile(Files("Slow") / archive.name), archive.bytes);
    EXPECT_GT(progress.size(), 10u) << "the progress line moves as the bytes come";
    // Sorted also allows equal neighbours, so a repeated report is fine but a falling one is not.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(SlowLinkTest, ACutLinkThatRefusesForAWhileResumesWhereItStoppedAndSendsLittleTwice) {
    RemoteFile archive = MakeFile(NoiseBytes(kArchiveSize));
    Publish("/a", "Slow", "1", {archive});
    test::ThrottlingProxy link(_server.Port(), kLinkRate);
    ResourcePackage* p = PrepareOver(link, "Slow");
    // The waits double, 0.2 s, 0.4 s and 0.8 s, which puts the tries at the times noted below,
    // counted from the cut.
    p->SetRetryDelay(std::chrono::milliseconds(200));
    // The version and the manifest have already passed through the link, so their bytes are taken
    // off both the cut point and the final sum.
    const int64_t before = link.BytesSent();
    link.CutAfter(before + static_cast<int64_t>(kArchiveSize / 2), std::chrono::milliseconds(1000));
    // Tries 0.2 s, 0.6 s and 1.4 s after the cut: the first two are refused.
    // A stall time-out well above the link's pace: this test is about the refusals and the resume, and a
    // loaded machine may leave the resumed transfer quiet for a second before its first bytes.
    auto d = p->CreateResourceDownloader(10, 3, 4 * kStallSeconds);
    std::vector<std::string> errors;
    d->OnDownloadError = [&](const std::string&, const std::string& why) { errors.push_back(why); };
    d->BeginDownload();
    auto result = Run(d->Wait());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok) << result->error;
    EXPECT_EQ(ReadFile(Files("Slow") / archive.name), archive.bytes);
    EXPECT_FALSE(std::filesystem::exists(Files("Slow") / (archive.name + ".part")));
    // The cut and the two refusals; the third and last retry comes after the link is back and
    // finishes the file.
    EXPECT_EQ(errors.size(), 3u);
    const double sent = static_cast<double>(link.BytesSent() - before);
    // The bound is 49152 bytes. Starting over after the cut at 20480 would send 20480 + 40960 =
    // 61440, so it can be met only by resuming.
    EXPECT_LE(sent, 1.2 * kArchiveSize) << "sent " << sent << " bytes for " << kArchiveSize;
    // The byte count alone doesn't show how the rest was asked for; at least one request must
    // carry a byte range.
    bool resumed = false;
    for (const auto& r : _server.Requests())
        resumed |= r.path == "/a/" + archive.name && r.Header("Range").rfind("bytes=", 0) == 0;
    EXPECT_TRUE(resumed);
}

TEST_F(SlowLinkTest, AServerThatIgnoresTheRangeGivesTheFileAFreshStart) {
    RemoteFile archive = MakeFile(NoiseBytes(kArchiveSize));
    Publish("/a", "Slow", "1", {archive});
    test::ThrottlingProxy link(_server.Port(), kLinkRate);
    ResourcePackage* p = PrepareOver(link, "Slow");
    // The proxy strips the header, so the server gets a plain request and answers with the whole
    // file although the downloader asked for the rest.
    link.DropRangeHeaders();
    // The refusal time is zero, so the next try connects at once and the only trouble left is the
    // missing range.
    link.CutAfter(link.BytesSent() + static_cast<int64_t>(kArchiveSize / 2), std::chrono::milliseconds(0));
    // The refused range leaves its full answer draining through the shared link for a moment; on a loaded
    // machine that can starve the next try past a one-second stall limit. This case is about the range, so
    // it waits longer for a stall.
    auto d = p->CreateResourceDownloader(10, 3, 4 * kStallSeconds);
    int failures = 0;
    d->OnDownloadError = [&](const std::string&, const std::string&) { ++failures; };
    d->BeginDownload();
    auto result = Run(d->Wait());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok) << result->error;
    EXPECT_EQ(ReadFile(Files("Slow") / archive.name), archive.bytes);
    EXPECT_EQ(failures, 2) << "the cut, then the whole file where a range was asked for";
    int asked = 0;
    for (const auto& r : _server.Requests())
        asked += r.path == "/a/" + archive.name;
    // The transfer that was cut, the range that was answered with the whole file, and the fresh
    // start that completes it.
    EXPECT_EQ(asked, 3);
}

}  // namespace
