// The production front on loopback: Debian's nginx with deploy/nginx/'s configuration, a test CA and a
// certificate made in a temp folder, in front of two tervane-server instances on one PostgreSQL server
// (TERVANE_TEST_POSTGRES, from scripts/with-postgres.sh). One front for the whole binary, which ctest runs
// as one test (label deploy).
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPorts.h"
#include "e2e/AppProcess.h"
#include "e2e/ServerProcess.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPublish = TERVANE_PUBLISH_DIR;
// The instances' cap on the code sends of a day, all numbers together: low enough for the last tests to
// reach it, high enough for the ones before them.
constexpr int kSendsPerDay = 16;
// Code sends per client address and minute (the server's default).
constexpr int kSendsPerAddressAndMinute = 10;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs a program to its end with its output in `log`; true when it exited with 0.
bool Run(std::vector<std::string> args, const fs::path& log) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OnPath(const char* program) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"})
        if (access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// One HTTPS request through libcurl, trusting the test CA only.
struct Answer {
    long status = 0;
    std::string headers;
    std::string body;
    double seconds = 0;
    std::string error;

    // The value of a response header (lower-case name), or "".
    std::string Header(const std::string& name) const {
        std::istringstream lines(headers);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.size() <= name.size() || line[name.size()] != ':') continue;
            std::string key = line.substr(0, name.size());
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (key != name) continue;
            std::string value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == ' '))
                value.erase(0, 1);
            while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
                value.pop_back();
            return value;
        }
        return {};
    }
};

size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// `from`: the loopback address the request comes from (any of 127.0.0.0/8; empty: the kernel's choice),
// so that the front sees several clients.
Answer Fetch(const std::string& url, const fs::path& caFile, const std::string& postBody = {},
             bool post = false, const std::string& from = {}) {
    Answer answer;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (!from.empty()) curl_easy_setopt(easy, CURLOPT_INTERFACE, ("host!" + from).c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer.headers);
    curl_slist* headers = nullptr;
    if (post) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody.c_str());
    }
    CURLcode rc = curl_easy_perform(easy);
    if (rc != CURLE_OK) answer.error = curl_easy_strerror(rc);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME, &answer.seconds);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return answer;
}

// A client that opens TLS and then sends what it is told, as slowly as it is told: a request head one line
// at a time that never ends, or a head that promises a body and none.
class RawTlsClient {
  public:
    RawTlsClient(SSL_CTX* context, int port, const std::string& first) {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
        _ssl = SSL_new(context);
        SSL_set_fd(_ssl, _fd);
        if (SSL_connect(_ssl) != 1) return;
        _open = Send(first);
    }
    ~RawTlsClient() {
        if (_ssl) SSL_free(_ssl);
        if (_fd >= 0) close(_fd);
    }
    bool open() const { return _open; }
    // One more header line; false once the server has closed the connection.
    bool Dribble(int n) { return _open = _open && Send("X-Slow-" + std::to_string(n) + ": 1\r\n"); }
    // What the server sends within `seconds`, up to the end of its answer's head.
    std::string ReadHead(int seconds) {
        timeval timeout{seconds, 0};
        setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            int n = SSL_read(_ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        return head;
    }

  private:
    bool Send(const std::string& text) {
        return SSL_write(_ssl, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    }
    int _fd = -1;
    SSL* _ssl = nullptr;
    bool _open = false;
};

// The front: CA, certificate, two instances, nginx. Built once by the environment below.
struct Front {
    fs::path dir;
    fs::path ca;
    int httpsPort = 0;
    int httpPort = 0;
    std::vector<std::unique_ptr<ServerProcess>> instances;
    pid_t nginx = -1;
    std::string skip;
    std::string error;

    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(httpsPort) + path;
    }
    fs::path InstanceLog(size_t i) const { return dir / ("instance" + std::to_string(i) + ".log"); }
    fs::path AccessLog() const { return dir / "front" / "access.log"; }
    // Codes an instance texted (its development SMS lines).
    size_t Texted(size_t instance) const {
        std::istringstream lines(ReadFile(InstanceLog(instance)));
        std::string line;
        size_t n = 0;
        while (std::getline(lines, line))
            n += line.rfind("dev sms: to ", 0) == 0;
        return n;
    }
    // Lines of an instance's request log that name `path`.
    size_t Served(size_t instance, const std::string& path) const {
        std::istringstream lines(ReadFile(InstanceLog(instance)));
        std::string line;
        size_t n = 0;
        while (std::getline(lines, line))
            n += line.find(" " + path + " ") != std::string::npos;
        return n;
    }

    void Start() {
        const char* postgres = std::getenv("TERVANE_TEST_POSTGRES");
        if (!postgres || !*postgres) {
            skip = "no PostgreSQL server for this run: run it as scripts/with-postgres.sh " +
                   std::string("build/debug/tests/tervane_deploy (ctest -L deploy does)");
            return;
        }
        if (!OnPath("nginx") || !OnPath("openssl")) {
            skip = "nginx or openssl is not installed (Debian packages nginx and openssl; scripts/setup.sh)";
            return;
        }
        dir = fs::temp_directory_path() / ("tervane-front-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "front");
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::path log = dir / "openssl.log";
        ca = dir / "ca.pem";
        std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                             "basicConstraints=CA:FALSE\n"
                                             "keyUsage=digitalSignature,keyEncipherment\n"
                                             "extendedKeyUsage=serverAuth\n";
        const std::string d = dir.string();
        if (!Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key",
                  "-out", ca.string(), "-days", "2", "-subj", "/CN=Tervane test CA"},
                 log) ||
            !Run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/server.key", "-out",
                  d + "/server.csr", "-subj", "/CN=127.0.0.1"},
                 log) ||
            !Run({"openssl", "x509", "-req", "-in", d + "/server.csr", "-CA", ca.string(), "-CAkey",
                  d + "/ca.key", "-CAcreateserial", "-out", d + "/server.pem", "-days", "2", "-extfile",
                  d + "/server.ext"},
                 log)) {
            error = "openssl could not make the test certificates: " + ReadFile(log);
            return;
        }
        for (size_t i = 0; i < 2; ++i) {
            instances.push_back(std::make_unique<ServerProcess>(
                fs::path(kPublish), InstanceLog(i),
                std::vector<std::string>{"--dev", "--db", postgres, "--trusted-proxy", "127.0.0.1",
                                         "--sms-daily-cap", std::to_string(kSendsPerDay)}));
            if (!instances.back()->running()) {
                error = "an instance did not start: " + ReadFile(InstanceLog(i));
                return;
            }
        }
        httpsPort = test::FreeLoopbackPort();
        httpPort = test::FreeLoopbackPort();
        fs::path conf = dir / "front" / "nginx.conf";
        std::vector<std::string> render{std::string(TERVANE_SOURCE_DIR) + "/deploy/nginx/render.sh",
                                        "--standalone",
                                        (dir / "front").string(),
                                        "--https-listen",
                                        "127.0.0.1:" + std::to_string(httpsPort),
                                        "--http-listen",
                                        "127.0.0.1:" + std::to_string(httpPort),
                                        "--certificate",
                                        d + "/server.pem",
                                        "--certificate-key",
                                        d + "/server.key",
                                        "--publish",
                                        kPublish};
        for (auto& instance : instances) {
            render.push_back("--upstream");
            render.push_back("127.0.0.1:" + std::to_string(instance->port()));
        }
        if (!Run(render, conf)) {
            error = "render.sh failed: " + ReadFile(conf);
            return;
        }
        std::string prefix = (dir / "front").string(), confText = conf.string();
        std::vector<char*> argv{const_cast<char*>("nginx"),
                                const_cast<char*>("-p"),
                                prefix.data(),
                                const_cast<char*>("-c"),
                                confText.data(),
                                const_cast<char*>("-g"),
                                const_cast<char*>("daemon off;"),
                                nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string nginxLog = (dir / "nginx.out").string();
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, nginxLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&nginx, "nginx", &actions, nullptr, argv.data(), environ) != 0) nginx = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 200 && nginx > 0 && !test::LoopbackAccepts(httpsPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (nginx <= 0 || !test::LoopbackAccepts(httpsPort))
            error = "nginx did not start: " + ReadFile(nginxLog) + ReadFile(dir / "front" / "error.log");
    }

    void Stop() {
        if (nginx > 0) {
            // QUIT: workers finish what they are sending, then the master ends.
            kill(nginx, SIGQUIT);
            int status = 0;
            waitpid(nginx, &status, 0);
            nginx = -1;
        }
        instances.clear();
        if (!dir.empty() && !std::getenv("TERVANE_KEEP_FRONT")) fs::remove_all(dir);
    }
};

Front* g_front = nullptr;

class FrontEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        _front.Start();
        g_front = &_front;
    }
    void TearDown() override {
        _front.Stop();
        g_front = nullptr;
        curl_global_cleanup();
    }

  private:
    Front _front;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FrontEnvironment);

class FrontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!g_front->skip.empty()) GTEST_SKIP() << g_front->skip;
        ASSERT_EQ(g_front->error, "");
    }
    const Front& front() const { return *g_front; }

    // The newest development SMS to `phone` in either instance's outbox (each keeps the ones it sent).
    std::string DevCode(const std::string& phone) const {
        for (auto& instance : front().instances) {
            httplib::Client client("127.0.0.1", instance->port());
            auto res = client.Get("/dev/sms?phone=" + phone);
            if (res && res->status == 200) return Json::parse(res->body).value("code", "");
        }
        return {};
    }
    // The instance (0 or 1) whose log gained a line for `path` since `before`, or -1. An instance logs a
    // request once it has answered it, so the line may come a moment after the answer.
    int ServedBy(const std::string& path, const std::vector<size_t>& before) const {
        for (int tries = 0; tries < 100; ++tries) {
            for (size_t i = 0; i < 2; ++i)
                if (front().Served(i, path) > before[i]) return static_cast<int>(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::vector<size_t> Counts(const std::string& path) const {
        return {front().Served(0, path), front().Served(1, path)};
    }
};

// The files the app fetches for one package, from the publish tree: its version file, its manifest, one
// archive.
struct PackageFiles {
    std::string version, manifest, bundle;
};

PackageFiles FilesOf(const std::string& package) {
    PackageFiles files;
    fs::path folder;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(kPublish) / "Tervane" / "Android"))
        if (e.is_directory() && e.path().filename() == package) folder = e.path();
    if (folder.empty()) return files;
    auto web = [](const fs::path& p) { return "/" + fs::relative(p, kPublish).generic_string(); };
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name.ends_with(".version")) files.version = web(e.path());
        if (name.ends_with(".manifest.json")) files.manifest = web(e.path());
        if (name.ends_with(".bundle")) files.bundle = web(e.path());
    }
    return files;
}

TEST_F(FrontTest, ContentComesFromNginxWithCachingFitForEachFile) {
    PackageFiles files = FilesOf("LoginRegister");
    ASSERT_FALSE(files.bundle.empty()) << "the build publishes LoginRegister";
    struct Case {
        std::string path;
        const char* cache;
        const char* type;
    };
    const Case cases[] = {
        {files.version, "no-cache", "text/plain; charset=utf-8"},
        {files.manifest, "public, max-age=60", "application/json; charset=utf-8"},
        {files.bundle, "public, max-age=31536000, immutable", "application/octet-stream"},
        {"/Tervane/HotUpdateResources/TextAsset/tulm_privacy.txt", "public, max-age=3600",
         "text/plain; charset=utf-8"},
    };
    for (const Case& c : cases) {
        Answer a = Fetch(front().Url(c.path), front().ca);
        EXPECT_EQ(a.status, 200) << c.path << " " << a.error;
        EXPECT_EQ(a.Header("server"), "nginx") << c.path;
        EXPECT_EQ(a.Header("cache-control"), c.cache) << c.path;
        EXPECT_EQ(a.Header("content-type"), c.type) << c.path;
        EXPECT_EQ(a.body, ReadFile(fs::path(kPublish) / c.path.substr(1))) << c.path;
        // nginx answered from disk: no instance saw the request.
        EXPECT_EQ(front().Served(0, c.path) + front().Served(1, c.path), 0u) << c.path;
    }
    // Dot-files and the instances' development paths are not reachable through the front.
    for (const char* path :
         {"/.env", "/.git/config", "/Tervane/.hidden/x.bundle", "/dev/sms?phone=13800138000",
          "/Tervane/../../etc/passwd", "/server-data/tervane.db"}) {
        Answer a = Fetch(front().Url(path), front().ca);
        EXPECT_EQ(a.status, 404) << path << " " << a.error;
    }
    // Plain HTTP is sent to HTTPS.
    CURL* easy = curl_easy_init();
    std::string url = "http://127.0.0.1:" + std::to_string(front().httpPort) + files.version, ignored;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ignored);
    long status = 0;
    char* location = nullptr;
    ASSERT_EQ(curl_easy_perform(easy), CURLE_OK);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    EXPECT_EQ(status, 301);
    EXPECT_EQ(std::string(location ? location : "").rfind("https://", 0), 0u);
    curl_easy_cleanup(easy);
}

TEST_F(FrontTest, TheCertificateIsCheckedAgainstTheTrustedAuthorities) {
    PackageFiles files = FilesOf("LoginRegister");
    // The system's authorities do not know the test CA: the connection is refused, nothing is fetched.
    Answer a = Fetch(front().Url(files.version), "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_EQ(a.status, 0);
    EXPECT_NE(a.error, "");
    EXPECT_EQ(a.body, "");
}

TEST_F(FrontTest, ACodeSentThroughOneInstanceIsAcceptedByTheOtherAndTheSendLimitCountsAcrossBoth) {
    const std::string phone = "13700137001";
    auto sends = Counts("/app/send_code");
    Answer sent =
        Fetch(front().Url("/app/send_code"), front().ca, R"({"phone":")" + phone + R"(","type":"1"})", true);
    ASSERT_EQ(sent.status, 200) << sent.error;
    EXPECT_EQ(Json::parse(sent.body)["code"], 0) << sent.body;
    int sender = ServedBy("/app/send_code", sends);
    ASSERT_GE(sender, 0);
    std::string code = DevCode(phone);
    ASSERT_EQ(code.size(), 6u);

    // The next request goes to the other instance (round robin): the number was just sent a code, so the
    // other instance refuses to send another.
    sends = Counts("/app/send_code");
    Answer again =
        Fetch(front().Url("/app/send_code"), front().ca, R"({"phone":")" + phone + R"(","type":"1"})", true);
    ASSERT_EQ(again.status, 200) << again.error;
    EXPECT_EQ(ServedBy("/app/send_code", sends), 1 - sender);
    EXPECT_NE(Json::parse(again.body)["code"], 0) << again.body;
    EXPECT_EQ(DevCode(phone), code) << "no second SMS";

    // And the login with the first code, at the instance that did not send it (round robin: one request
    // in between), which finds the code in the shared store.
    auto between = Counts("/app/login_out");
    EXPECT_EQ(Fetch(front().Url("/app/login_out"), front().ca).status, 200);
    EXPECT_EQ(ServedBy("/app/login_out", between), sender);
    auto logins = Counts("/app/code_register_login");
    Answer login = Fetch(
        front().Url("/app/code_register_login"), front().ca,
        R"({"phone":")" + phone + R"(","code":")" + code + R"(","userType":"1","deviceType":"{}"})", true);
    ASSERT_EQ(login.status, 200) << login.error;
    Json body = Json::parse(login.body);
    EXPECT_EQ(body["code"], 0) << login.body;
    EXPECT_EQ(body["data"].value("phone", ""), phone);
    EXPECT_EQ(ServedBy("/app/code_register_login", logins), 1 - sender)
        << "the login went to the instance that did not send the code";
    // The session is known to both.
    std::string token = body["data"].value("token", "");
    for (auto& instance : front().instances) {
        httplib::Client client("127.0.0.1", instance->port());
        auto res = client.Get("/app/user_vision_labels?visionLabels=x", {{"X-Authorization-With", token}});
        ASSERT_TRUE(res);
        EXPECT_EQ(Json::parse(res->body)["code"], 0) << res->body;
    }
}

TEST_F(FrontTest, TheAppLogsInOverHttpsThroughTheFront) {
    fs::path appDir = front().dir / "app";
    fs::create_directories(appDir);
    const std::string phone = "13700137002";
    AppProcess app(appDir,
                   {"TERVANE_CONTENT_URL=" + front().Url(""), "TERVANE_API_URL=" + front().Url("/app"),
                    "TERVANE_CA_FILE=" + front().ca.string()});
    ASSERT_TRUE(app.Started());
    // The login page's package came over HTTPS from nginx.
    ASSERT_TRUE(app.WaitForScene("LoginRegister", 30));
    app.Send({{"cmd", "click"}, {"path", "Canvas/LoginStatement/ButtonYes"}});
    app.Send({{"cmd", "tick"}, {"frames", 2}});
    ASSERT_EQ(
        app.Send(
            {{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Phone"}, {"text", phone}})["ok"],
        true);
    app.Send({{"cmd", "click"}, {"path", "Canvas/LoginRegister/ValidatePanel/ButtonCode"}});
    std::string code;
    ASSERT_TRUE(app.TickUntil([&] { return !(code = DevCode(phone)).empty(); }, 10));
    app.Send({{"cmd", "toggle"}, {"path", "Canvas/LoginRegister/ToggleProtocolPolicy"}, {"on", true}});
    app.Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Code"}, {"text", code}});
    app.Send({{"cmd", "click"}, {"path", "Canvas/LoginRegister/ValidatePanel/ButtonLogin"}});
    ASSERT_TRUE(app.WaitForScene("HomePage", 30));
    if (const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR")) {
        fs::create_directories(keep);
        app.Send({{"cmd", "screenshot"}, {"file", (fs::path(keep) / "front-home.png").string()}});
    }
    EXPECT_EQ(app.Send({{"cmd", "state"}})["state"]["IsLogin"], true);
    app.Send({{"cmd", "quit"}});
    EXPECT_EQ(app.Wait(), 0);

    // nginx served the packages (its access log has them); the instances saw only the API.
    std::string access = ReadFile(front().AccessLog());
    for (const char* package : {"LoginRegister", "HomePage"}) {
        PackageFiles files = FilesOf(package);
        EXPECT_NE(access.find(files.version.substr(0, files.version.rfind('/'))), std::string::npos)
            << package;
    }
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(ReadFile(front().InstanceLog(i)).find("/Tervane/"), std::string::npos) << "instance " << i;
}

TEST_F(FrontTest, SlowHeaderClientsWaitInNginxWhileOthersAreAnswered) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                              &SSL_CTX_free);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    std::vector<std::unique_ptr<RawTlsClient>> slow;
    for (int i = 0; i < 100; ++i)
        slow.push_back(std::make_unique<RawTlsClient>(context.get(), front().httpsPort,
                                                      "GET /Tervane/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    size_t opened = 0;
    for (auto& c : slow)
        opened += c->open();
    EXPECT_EQ(opened, slow.size()) << "every slow client got its TLS session";

    // While they dribble a header line each every half second, probes of the content and the API are
    // answered. (How fast: deploy/nginx/bench.sh.)
    PackageFiles files = FilesOf("LoginRegister");
    std::vector<double> seconds;
    for (int round = 0; round < 6; ++round) {
        for (auto& c : slow)
            c->Dribble(round);
        for (const std::string& path : {files.version, std::string("/app/login_out")}) {
            Answer a = Fetch(front().Url(path), front().ca);
            EXPECT_EQ(a.status, 200) << path << " " << a.error;
            seconds.push_back(a.seconds);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    size_t stillOpen = 0;
    for (auto& c : slow)
        stillOpen += c->Dribble(99);
    std::sort(seconds.begin(), seconds.end());
    std::printf("probes with %zu slow clients connected (%zu still open): median %.1f ms, slowest %.1f ms\n",
                slow.size(), stillOpen, seconds[seconds.size() / 2] * 1000, seconds.back() * 1000);

    // A request that claims a body far over the limit is refused at once, before any of it is read.
    RawTlsClient big(context.get(), front().httpsPort,
                     "POST /app/add_leave_word_info HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n");
    ASSERT_TRUE(big.open());
    std::string head = big.ReadHead(5);
    EXPECT_EQ(head.rfind("HTTP/1.1 413", 0), 0u) << head;
    EXPECT_EQ(front().Served(0, "/app/add_leave_word_info") + front().Served(1, "/app/add_leave_word_info"),
              0u);
}

// A send through the front from the loopback address `from`; the envelope's code and message.
std::pair<int, std::string> SendCode(const Front& front, const std::string& phone, const std::string& from) {
    Answer a = Fetch(front.Url("/app/send_code"), front.ca, R"({"phone":")" + phone + R"(","type":"1"})",
                     true, from);
    if (a.status != 200) return {-1000 - static_cast<int>(a.status), a.error};
    Json body = Json::parse(a.body, nullptr, false);
    if (body.is_discarded()) return {-999, a.body};
    return {body.value("code", -998), body.value("msg", "")};
}

TEST_F(FrontTest, TheInstancesLimitEachClientByItsOwnAddressBehindTheFront) {
    // One address uses up its sends of the minute, through both instances; another address still sends.
    // Were the front's own address taken for the client's, the second one would be refused too.
    int sent = 0;
    std::string refusal;
    for (int i = 0; i <= kSendsPerAddressAndMinute && refusal.empty(); ++i) {
        auto [code, msg] = SendCode(front(), "1360013" + std::to_string(6000 + i), "127.0.0.2");
        if (code == 0)
            ++sent;
        else
            refusal = msg;
    }
    EXPECT_EQ(sent, kSendsPerAddressAndMinute);
    EXPECT_NE(refusal.find("当前网络获取验证码过于频繁"), std::string::npos) << refusal;
    EXPECT_EQ(SendCode(front(), "13600137100", "127.0.0.3").first, 0) << "another address is not held up";
    EXPECT_GT(front().Texted(0), 0u);
    EXPECT_GT(front().Texted(1), 0u);
}

TEST_F(FrontTest, TheDaysSendCapCountsAcrossBothInstances) {
    // Sends to new numbers from new addresses until the day's cap answers: the instances texted exactly
    // the cap between them (this binary's earlier tests included), each some of it.
    std::string refusal;
    for (int i = 0; i < kSendsPerDay + 4 && refusal.empty(); ++i) {
        auto [code, msg] =
            SendCode(front(), "1350013" + std::to_string(5000 + i), "127.0.1." + std::to_string(i + 1));
        if (code != 0) refusal = msg;
    }
    EXPECT_EQ(refusal, "今日验证码发送量已达上限，请明天再试");
    EXPECT_EQ(front().Texted(0) + front().Texted(1), static_cast<size_t>(kSendsPerDay));
    EXPECT_GT(front().Texted(0), 0u);
    EXPECT_GT(front().Texted(1), 0u);
}

// Last: it uses up this address's API burst for a moment.
TEST_F(FrontTest, ZzTheApiRateIsLimitedPerClientAddress) {
    int limited = 0, answered = 0;
    for (int i = 0; i < 40; ++i) {
        Answer a = Fetch(front().Url("/app/login_out"), front().ca);
        limited += a.status == 429;
        answered += a.status == 200;
    }
    EXPECT_GT(limited, 0) << "40 requests at once are more than rate 10/s with a burst of 20";
    EXPECT_GE(answered, 20);
    // Content is not rate-limited.
    PackageFiles files = FilesOf("LoginRegister");
    EXPECT_EQ(Fetch(front().Url(files.version), front().ca).status, 200);
}

}  // namespace
