// The content server's static files, fetched over loopback from a server running in this process.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <fstream>
#include <thread>

#include "StaticFiles.h"
#include "platform/text/Utf8.h"

namespace fs = std::filesystem;

namespace {

// Fetches files with libcurl from a StaticFiles folder mounted on an httplib server and checks
// status, body, length and type. The fixture builds one folder tree and starts one server for the
// whole suite, which works because the tests only read. Next to the proper content lie baits that
// must not be served: hidden files, links, and a file outside the root. Fetch turns each transfer
// into a Reply. The last two tests need no server and ask StaticFiles directly.
struct Reply {
    // Stays 0 when the transfer itself fails, so a dead server cannot pass for a 404.
    long status = 0;
    std::string body;
    // The same value curl reports when the answer gives no length.
    curl_off_t length = -1;
    std::string contentType;
};

// Curl may call this several times for one body, with bytes that are not null-terminated. It must
// return the full number of bytes, as any other count makes curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

class ContentServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        _dir = fs::temp_directory_path() / ("tervane-content-server-" + std::to_string(getpid()));
        // A crashed run whose process id has been reused may have left files here.
        fs::remove_all(_dir);
        Write(_dir / "root/Tervane/Android/100/HomePage/HomePage.version", "3\n");
        Write(_dir / "root/Tervane/Android/100/HomePage/HomePage_3.manifest.json",
              "{\"package\":\"HomePage\"}");
        Write(_dir / "root/Tervane/HotUpdateResources/TextAsset/a.txt", "协议");
        // Lies beside the root, where a path with ".." would lead. Every bait contains the word
        // "secret", so one search of a body finds any leak.
        Write(_dir / "secret.txt", "secret");
        // What a careless deployment leaves in the content folder.
        Write(_dir / "root/.env", "secret=1");
        Write(_dir / "root/.git/config", "[secret]");
        Write(_dir / "root/Tervane/.hidden/a.txt", "secret");
        Write(_dir / "root/Tervane/HotUpdateResources/TextAsset/.a.txt.swp", "secret");
        // A link with an innocent name to a hidden folder: the requested path shows no dot, only
        // its target does.
        fs::create_directory_symlink(_dir / "root/.git", _dir / "root/Tervane/git");
        // Leads out of the root to its parent, so /outside/secret.txt names a file that really
        // exists.
        fs::create_directory_symlink(_dir, _dir / "root/outside");
        _files = std::make_unique<StaticFiles>(_dir / "root");
        _server = std::make_unique<httplib::Server>();
        _files->Mount(*_server);
        _port = _server->bind_to_any_port("127.0.0.1");
        ASSERT_GT(_port, 0);
        // The socket listens from here on: requests wait in its backlog until the loop accepts them.
        _thread = std::thread([] { _server->listen_after_bind(); });
    }
    static void TearDownTestSuite() {
        // The loop has to end before the thread can be joined, and the server goes before the
        // StaticFiles object whose routes it holds.
        _server->stop();
        _thread.join();
        _server.reset();
        _files.reset();
        fs::remove_all(_dir);
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Makes one request on a fresh curl handle; head asks for the headers alone.
    static Reply Fetch(const std::string& path, bool head = false) {
        Reply reply;
        CURL* curl = curl_easy_init();
        std::string url = "http://127.0.0.1:" + std::to_string(_port) + path;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // Without this curl would resolve "/../" itself before sending, and the server would never
        // see the paths under test.
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(curl, CURLOPT_NOBODY, head ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        if (curl_easy_perform(curl) == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
            curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &reply.length);
            char* type = nullptr;
            curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
            // The string belongs to the curl handle and is gone after the cleanup, so it is copied
            // first. It is null when the answer has no such header.
            if (type) reply.contentType = type;
        }
        curl_easy_cleanup(curl);
        return reply;
    }

    // Static because googletest makes a new fixture object for each test, while the folder and the
    // server have to outlast them all.
    static inline fs::path _dir;
    static inline std::unique_ptr<StaticFiles> _files;
    static inline std::unique_ptr<httplib::Server> _server;
    static inline std::thread _thread;
    static inline int _port = 0;
};

TEST_F(ContentServerTest, ServesFiles) {
    struct Case {
        std::string path;
        std::string body;
        std::string contentType;
    };
    // The query after the version file must not become part of the file name, and %61 has to be
    // decoded to "a".
    const Case cases[] = {
        {"/Tervane/Android/100/HomePage/HomePage.version", "3\n", "text/plain; charset=utf-8"},
        {"/Tervane/Android/100/HomePage/HomePage.version?t=1700000000000", "3\n",
         "text/plain; charset=utf-8"},
        {"/Tervane/Android/100/HomePage/HomePage_3.manifest.json", "{\"package\":\"HomePage\"}",
         "application/json; charset=utf-8"},
        {"/Tervane/HotUpdateResources/TextAsset/a.txt", "协议", "text/plain; charset=utf-8"},
        {"/Tervane/HotUpdateResources/TextAsset/%61.txt", "协议", "text/plain; charset=utf-8"},
    };
    for (auto& c : cases) {
        Reply r = Fetch(c.path);
        EXPECT_EQ(r.status, 200) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        // The length counts bytes, not characters: the two Chinese characters of a.txt make 6.
        EXPECT_EQ(r.length, static_cast<curl_off_t>(c.body.size())) << c.path;
        EXPECT_EQ(r.contentType, c.contentType) << c.path;
    }
}

TEST_F(ContentServerTest, RefusesWhatIsNotAFileInside) {
    // These try plain and percent-encoded dots, encoded slashes and backslashes (%2f, %5c), links
    // and hidden names. The %00 case would open a.txt if the decoded name were cut at its null
    // byte. Folders are refused too, as there is no listing.
    const std::string paths[] = {
        "/missing.txt",
        "/",
        "/Tervane",
        "/../secret.txt",
        "/Tervane/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/Tervane/%2E%2E/%2e%2e/secret.txt",
        "/..%2fsecret.txt",
        "/Tervane%5c..%5c..%5csecret.txt",
        "/Tervane/HotUpdateResources/TextAsset/a.txt%00.png",
        "/outside/secret.txt",
        "/.env",
        "/%2eenv",
        "/.git/config",
        "/.git/",
        "/Tervane/.hidden/a.txt",
        "/Tervane/HotUpdateResources/TextAsset/.a.txt.swp",
        "/Tervane/git/config",
    };
    for (auto& path : paths) {
        Reply r = Fetch(path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << path;
    }
}

TEST_F(ContentServerTest, HeadGivesTheLengthWithoutBody) {
    Reply r = Fetch("/Tervane/Android/100/HomePage/HomePage_3.manifest.json", true);
    EXPECT_EQ(r.status, 200);
    // The length is that of the body a GET would bring, 22 bytes, although none of them is sent.
    EXPECT_EQ(r.length, static_cast<curl_off_t>(std::string("{\"package\":\"HomePage\"}").size()));
    EXPECT_TRUE(r.body.empty());
}

TEST(ContentServerStaticFiles, ContentTypes) {
    // The extension counts whatever its case, and a name without one falls back to plain bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"a.bundle", "application/octet-stream"},
        {"a.PNG", "image/png"},
        {"a.mp4", "video/mp4"},
        {"a.version", "text/plain; charset=utf-8"},
        {"a", "application/octet-stream"},
    };
    for (auto& [file, type] : cases)
        EXPECT_EQ(StaticFiles::ContentTypeOf(file), type) << file;
}

// The build publishes the agreement texts next to the packages, where the app asks for them.
TEST(ContentServerStaticFiles, AgreementTextsArePublished) {
    // The publish folder is looked up as a sibling of the test data folder.
    StaticFiles published(fs::path(TERVANE_TEST_DATA_DIR).parent_path() / "publish");
    for (const char* name :
         {"tulm_membertxt.txt", "tulm_privacy.txt", "tulm_user_agreement.txt", "tulm_write_off.txt"}) {
        // Resolves the same path the app would request, so a text published in the wrong place
        // fails here.
        auto file = published.Resolve(std::string("/Tervane/HotUpdateResources/TextAsset/") + name);
        ASSERT_TRUE(file) << name;
        std::ifstream in(*file, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(platform::Utf8::Valid(text)) << name;
        // Catches a text that is empty or only a stub, which would still be valid UTF-8.
        EXPECT_GT(platform::Utf8::Length(text), 300u) << name;
        EXPECT_EQ(StaticFiles::ContentTypeOf(*file), "text/plain; charset=utf-8");
    }
}

}  // namespace
