// Transfers over TLS against nghttpd, a real HTTP/2 server, with a certificate made for the test: the
// certificate is verified, HTTP/2 is used when the server offers it, and the package downloader works
// over it as over plain HTTP.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "LoopbackPorts.h"
#include "StepUntil.h"
#include "platform/packages/ContentHash.h"
#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourceDownloader.h"
#include "platform/runtime/Runtime.h"
#include "platform/web/HttpMulti.h"

// Every test that runs starts its own nghttpd child process on a free loopback port, with a
// self-signed certificate and three files of random bytes in a temporary folder. The first test
// drives HttpMulti directly, with and without that certificate as its trust root. The second gives
// the same file list to ResourceDownloader, through a PackageSystem that knows the certificate.
// SetUp must see the port accept a connection before a transfer starts, and TearDown stops the
// server before it deletes the folder being served.
extern char** environ;

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Joins base and file name without adding a separator, so the base must end in a slash, as Url()
// without an argument does. Main and fallback are the same address, so a fallback attempt reaches
// the same server.
class FolderRemote : public IRemoteServices {
  public:
    explicit FolderRemote(std::string url) : _url(std::move(url)) {}
    std::string GetRemoteMainURL(const std::string& file) override { return _url + file; }
    std::string GetRemoteFallbackURL(const std::string& file) override { return _url + file; }

  private:
    std::string _url;
};

class HttpMultiTlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The shell returns nonzero if either tool is absent. The skip leaves SetUp at once, with
        // _dir empty and _pid at -1, so TearDown has nothing to stop or delete.
        if (std::system("command -v nghttpd >/dev/null && command -v openssl >/dev/null") != 0)
            GTEST_SKIP() << "needs nghttpd (nghttp2-server) and openssl, which scripts/setup.sh installs";
        // The process id keeps test processes that run side by side apart; a folder left behind
        // under a reused id is cleared first.
        _dir = fs::temp_directory_path() / ("tervane-tls-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir / "htdocs");
        // The certificate is self-signed, so the one cert.pem serves both as the server's identity
        // and as the client's trust root. The subjectAltName entry is needed because the URLs name
        // the host by IP address, and -nodes leaves the key without a passphrase that nghttpd
        // would have to ask for.
        std::string make =
            "cd '" + _dir.string() +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        // A fixed seed gives the same contents on each run; the generator carries on from file to
        // file, so the three differ.
        std::mt19937 rng(7);
        for (const char* name : {"a.bundle", "b.bundle", "c.bundle"}) {
            std::string bytes(200 * 1024, '\0');
            for (auto& c : bytes)
                c = static_cast<char>(rng());
            std::ofstream(_dir / "htdocs" / name, std::ios::binary) << bytes;
            PackageArchive archive;
            archive.name = name;
            archive.size = static_cast<int64_t>(bytes.size());
            archive.sha256 = ContentHash::Sha256Hex(bytes);
            _files.push_back(archive);
        }
        _port = test::FreeLoopbackPort();
        // argv holds pointers into these strings, so they must be named variables that live until
        // the spawn call. The port, key and certificate are positional arguments and must keep
        // this order.
        std::string exe = "nghttpd", address = "--address=127.0.0.1",
                    docs = "--htdocs=" + (_dir / "htdocs").string();
        std::string port = std::to_string(_port), key = (_dir / "key.pem").string(),
                    cert = (_dir / "cert.pem").string();
        std::vector<char*> argv{exe.data(), address.data(), docs.data(), port.data(),
                                key.data(), cert.data(),    nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawnp(&_pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawnp returns the error number itself. The check comes after the file actions are
        // destroyed because a failed ASSERT leaves SetUp.
        ASSERT_EQ(spawned, 0);
        // The spawn returns before the server listens. Up to 200 probes with 20 ms between them
        // allow it about 4 seconds.
        for (int i = 0; i < 200 && !test::LoopbackAccepts(_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(test::LoopbackAccepts(_port));
    }
    void TearDown() override {
        // The guard matters: kill with -1 would signal every process this user may signal. Waiting
        // for the child reaps it and makes sure it has let go of the folder.
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
        if (!_dir.empty()) fs::remove_all(_dir);
    }
    std::string Url(const std::string& file = {}) const {
        return "https://127.0.0.1:" + std::to_string(_port) + "/" + file;
    }
    // Polls until `done` holds (bounded): the transfers take real time.
    template <class F>
    static void PollUntil(HttpMulti& http, F done) {
        ::test::RepeatUntil([&] { http.Poll(); }, done);
    }

    fs::path _dir;
    int _port = 0;
    pid_t _pid = -1;
    std::vector<PackageArchive> _files;
};

TEST_F(HttpMultiTlsTest, TheCertificateIsVerifiedAndHttp2IsUsed) {
    struct Case {
        bool trusted;
        bool ok;
        int httpMajor;
    };
    for (const Case& c : {Case{false, false, 0}, Case{true, true, 2}}) {
        HttpMulti http(c.trusted ? (_dir / "cert.pem").string() : std::string());
        std::vector<HttpResult> results;
        size_t bytes = 0;
        for (const auto& f : _files) {
            HttpRequest request;
            request.url = Url(f.name);
            request.onData = [&](const char*, size_t size) {
                bytes += size;
                return true;
            };
            request.onDone = [&](const HttpResult& r) { results.push_back(r); };
            // Start returns 0 when it takes no request, in which case onDone could not be counted
            // on below.
            ASSERT_NE(http.Start(std::move(request)), 0u);
        }
        // Polling is bounded, so the count is asserted again afterwards. Results come in order of
        // completion, which is why the checks below hold for any file.
        PollUntil(http, [&] { return results.size() == _files.size(); });
        ASSERT_EQ(results.size(), _files.size());
        for (const auto& r : results) {
            EXPECT_EQ(r.ok, c.ok) << r.error;
            if (!c.trusted) {
                EXPECT_EQ(r.failure, HttpFailure::Connection) << r.error;
            }
            // A refused certificate ends the connection before any HTTP response, hence version 0.
            EXPECT_EQ(r.httpMajor, c.httpMajor);
        }
        // The trusted case must deliver 3 * 204800 = 614400 bytes; the untrusted one must not pass
        // a single byte to onData.
        EXPECT_EQ(bytes, c.ok ? 3 * 200 * 1024u : 0u);
    }
}

TEST_F(HttpMultiTlsTest, ThePackageDownloaderFetchesOverTls) {
    PackageSystem packages({_dir / "cache", _dir / "builtin", nullptr, (_dir / "cert.pem").string()});
    Runtime rt;
    rt.AddService(packages);
    // The downloader borrows the HTTP client and the writer of the package system, so the system
    // is registered with the runtime first and the frames stepped below move the download along.
    ResourceDownloader downloader(_files, _dir / "cache" / "files", std::make_shared<FolderRemote>(Url()), 10,
                                  0, 10, packages.Http(), packages.Writer(), nullptr);
    downloader.BeginDownload();
    ::test::StepUntil(rt, [&] { return downloader.IsDone(); });
    ASSERT_TRUE(downloader.Succeeded()) << downloader.Error();
    for (const auto& f : _files)
        EXPECT_EQ(fs::file_size(_dir / "cache" / "files" / f.name), static_cast<uintmax_t>(f.size));
}

}  // namespace
