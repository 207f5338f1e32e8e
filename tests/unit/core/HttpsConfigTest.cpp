/*
 * Checks how the service addresses are put together from built-in defaults, a JSON file and
 * environment overrides, and how a finished set is put to use. The fixture writes the JSON into a
 * temporary directory and passes ReadHosts a lookup that answers from a map, so a test sets
 * variables without touching the process environment. Anything to be overridden must be in that
 * map before Read is called. The last test works on process-wide hosts instead and ends by putting
 * the defaults back.
 */
#include "core/HttpsConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

class HttpsConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's files:
        // process 4321 uses tervane-https-4321. Tests in one process share the name in turn, each
        // removing the directory when it ends.
        dir = fs::temp_directory_path() / ("tervane-https-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& text) {
        fs::path file = dir / "deployment.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before Read opens it. Opening also truncates, so a second Write in
        // one test leaves nothing of the first.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    HttpsConfig::Hosts Read(const fs::path& file) {
        // Answers in the manner of getenv: null for a name that is not set, otherwise a pointer
        // into the map's own string, which stays valid while that entry is left alone.
        return HttpsConfig::ReadHosts(file, [this](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
    }

    fs::path dir;
    std::map<std::string, std::string> env;
};

TEST_F(HttpsConfigTest, ShippedFileAndMissingFileBothPointAtTheLoopbackServer) {
    // One list of expectations serves both paths because the shipped file holds the same values as
    // the defaults. A change to either has to be made in the other and here. Nothing creates
    // none.json.
    for (const fs::path& file :
         {fs::path(TERVANE_TEST_DATA_DIR) / "Config" / "deployment.json", dir / "none.json"}) {
        SCOPED_TRACE(file.string());
        HttpsConfig::Hosts h = Read(file);
        EXPECT_EQ(h.FormalUrl, "http://127.0.0.1:8080/app");
        EXPECT_EQ(h.AuthorityUrl, "http://127.0.0.1:8080");
        EXPECT_EQ(h.PickUpUrl, "http://127.0.0.1:8080/free2");
        EXPECT_EQ(h.ResourceUrl, "http://127.0.0.1:8080");
        EXPECT_EQ(h.FallbackUrl, "http://127.0.0.1:8080");
        EXPECT_FALSE(h.WeChatUrl.empty());
        EXPECT_FALSE(h.WebGLWeChatUrl.empty());
        EXPECT_EQ(h.ServicePhone, "400-000-0000") << "a number no one answers until a deployment names one";
        EXPECT_EQ(h.CaFile, "") << "the system's certificate authorities";
    }
}

TEST_F(HttpsConfigTest, FileValuesReplaceDefaultsAndBasesLoseTrailingSlashes) {
    // FormalUrl is given as ".../app/" and must come out so that adding the send_code path leaves
    // a single slash at the joint. ResourceUrl comes without a trailing slash and must join just
    // as well.
    HttpsConfig::Hosts h = Read(Write(R"({"FormalUrl": "https://api.example.cn/app/",
        "AuthorityUrl": "https://www.example.cn/", "ResourceUrl": "https://cdn.example.cn",
        "FallbackUrl": "https://cdn2.example.cn/", "ServicePhone": "400-123-4567",
        "CaFile": "/etc/tervane/ca.pem"})"));
    EXPECT_EQ(h.ServicePhone, "400-123-4567");
    EXPECT_EQ(h.CaFile, "/etc/tervane/ca.pem");
    EXPECT_EQ(h.FormalUrl + HttpsConfig::LoginSendCode, "https://api.example.cn/app/send_code");
    EXPECT_EQ(h.AuthorityUrl, "https://www.example.cn");
    EXPECT_EQ(h.PickUpUrl, "https://www.example.cn/free2");  // follows the site unless named
    EXPECT_EQ(h.ResourceUrl + HttpsConfig::TextAsset,
              "https://cdn.example.cn/Tervane/HotUpdateResources/TextAsset/");
    EXPECT_EQ(h.FallbackUrl, "https://cdn2.example.cn");
}

TEST_F(HttpsConfigTest, EnvironmentOverridesTheFile) {
    env["TERVANE_API_URL"] = "http://10.0.0.2:9000/app";
    // One variable replaces both content addresses: the file names cdn and cdn2, yet ResourceUrl
    // and FallbackUrl both end up as this one.
    env["TERVANE_CONTENT_URL"] = "http://10.0.0.3:9001";
    env["TERVANE_CA_FILE"] = "/tmp/test-ca.pem";
    HttpsConfig::Hosts h = Read(Write(R"({"FormalUrl": "https://api.example.cn/app",
        "ResourceUrl": "https://cdn.example.cn", "FallbackUrl": "https://cdn2.example.cn",
        "CaFile": "/etc/tervane/ca.pem"})"));
    EXPECT_EQ(h.CaFile, "/tmp/test-ca.pem");
    EXPECT_EQ(h.FormalUrl, "http://10.0.0.2:9000/app");
    EXPECT_EQ(h.ResourceUrl, "http://10.0.0.3:9001");
    EXPECT_EQ(h.FallbackUrl, "http://10.0.0.3:9001");
}

TEST_F(HttpsConfigTest, MalformedFileOrValuesKeepTheDefaults) {
    const HttpsConfig::Hosts defaults = HttpsConfig::Defaults();
    // Three ways to be wrong: text that is not JSON, valid JSON whose root is an array, and an
    // object holding a number and an empty string where addresses belong.
    for (const std::string text : {"not json", "[1, 2]", R"({"FormalUrl": 5, "ResourceUrl": ""})"}) {
        SCOPED_TRACE(text);
        HttpsConfig::Hosts h = Read(Write(text));
        EXPECT_EQ(h.FormalUrl, defaults.FormalUrl);
        EXPECT_EQ(h.ResourceUrl, defaults.ResourceUrl);
    }
}

TEST(HttpsConfigUseTest, TheHostsHandedInAreTheOnesEveryAddressUses) {
    HttpsConfig::Hosts hosts = HttpsConfig::Defaults();
    hosts.FormalUrl = "http://10.1.1.1:7000/app";
    hosts.ResourceUrl = "http://10.1.1.2:7001";
    hosts.FallbackUrl = "http://10.1.1.3:7002";
    HttpsConfig::Use(hosts);
    EXPECT_EQ(HttpsConfig::FormalUrl(), hosts.FormalUrl);
    EXPECT_EQ(HttpsConfig::ResourceUrl(), hosts.ResourceUrl);
    EXPECT_EQ(HttpsConfig::FallbackUrl(), hosts.FallbackUrl);
    // Left at its default in the set handed in, so it shows that the other three changes do not
    // spill over.
    EXPECT_EQ(HttpsConfig::AuthorityUrl(), HttpsConfig::Defaults().AuthorityUrl);

    // Handed in again, they replace the earlier ones: no test depends on what another one read first.
    HttpsConfig::Use(HttpsConfig::Defaults());
    EXPECT_EQ(HttpsConfig::FormalUrl(), HttpsConfig::Defaults().FormalUrl);
    EXPECT_EQ(HttpsConfig::ResourceUrl(), HttpsConfig::Defaults().ResourceUrl);
}

}  // namespace
