/*
 * Builds the set of server addresses in layers and keeps the one in force. ReadHosts starts from
 * the loopback defaults, lays the deployment file over them field by field, then the environment,
 * and returns the result without installing it. Use installs a set by overwriting the single
 * static object behind Current, and the getters return references into that object, so a reference
 * held across Use shows the new value.
 */
#include "core/HttpsConfig.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/io/Files.h"

namespace {

// Endpoint and folder paths begin with "/", so a base written with a trailing one would double it.
std::string TrimTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// Takes each field the deployment file names with a non-empty text; any other value keeps the default.
struct HostsReader {
    // Borrowed, not copied: the parsed JSON has to outlive the reader.
    const platform::Json& in;
    // Keys really taken from the file, so a default can be told apart from a value that was named.
    std::vector<std::string> taken;

    void operator()(const char* key, std::string& field) {
        auto it = in.find(key);
        if (it == in.end()) return;
        // The type is tested first because get<std::string>() throws on a value that is not a
        // string.
        if (!it->is_string() || it->get<std::string>().empty()) {
            platform::Log::Warning(std::string("部署配置项无效，使用默认值: ") + key);
            return;
        }
        field = it->get<std::string>();
        taken.emplace_back(key);
    }
    bool Took(std::string_view key) const {
        return std::find(taken.begin(), taken.end(), key) != taken.end();
    }
};

}  // namespace

HttpsConfig::Hosts HttpsConfig::Defaults() {
    Hosts h;
    h.FormalUrl = "http://127.0.0.1:8080/app";
    h.AuthorityUrl = "http://127.0.0.1:8080";
    h.PickUpUrl = h.AuthorityUrl + "/free2";
    h.WebGLWeChatUrl = "http://127.0.0.1:8080/wechat";
    h.WeChatUrl = "weixin://dl/chat";
    h.ResourceUrl = "http://127.0.0.1:8080";
    h.FallbackUrl = "http://127.0.0.1:8080";
    // Not a real line: the deployment file supplies the maker's number.
    h.ServicePhone = "400-000-0000";
    return h;
}

HttpsConfig::Hosts HttpsConfig::ReadHosts(const std::filesystem::path& file,
                                          const std::function<const char*(const char*)>& getEnv) {
    Hosts h = Defaults();
    auto text = platform::Files::Read(file);
    if (!text) {
        platform::Log::Warning("部署配置缺失，使用本机默认地址: " + file.string());
    } else {
        // With exceptions turned off, a syntax error yields a discarded value, which the next test
        // catches along with valid JSON that is not an object.
        platform::Json j = platform::Json::parse(*text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            platform::Log::Error("部署配置不是有效的JSON对象，使用本机默认地址: " + file.string());
        } else {
            HostsReader reader{j, {}};
            h.Reflect(reader);
            // The trial page lives on the web site unless the deployment names it.
            if (!reader.Took("PickUpUrl") && reader.Took("AuthorityUrl"))
                h.PickUpUrl = TrimTrailingSlashes(h.AuthorityUrl) + "/free2";
        }
    }
    // Applied whether or not the file was usable. An empty variable counts as unset.
    if (getEnv) {
        if (const char* api = getEnv("TERVANE_API_URL"); api && *api) h.FormalUrl = api;
        // One variable sets both content servers, so it also replaces a FallbackUrl named in the
        // file.
        if (const char* content = getEnv("TERVANE_CONTENT_URL"); content && *content) {
            h.ResourceUrl = content;
            h.FallbackUrl = content;
        }
        if (const char* ca = getEnv("TERVANE_CA_FILE"); ca && *ca) h.CaFile = ca;
    }
    // Trimmed last, so that values from the file and from the environment are both covered.
    h.FormalUrl = TrimTrailingSlashes(h.FormalUrl);
    h.AuthorityUrl = TrimTrailingSlashes(h.AuthorityUrl);
    h.ResourceUrl = TrimTrailingSlashes(h.ResourceUrl);
    h.FallbackUrl = TrimTrailingSlashes(h.FallbackUrl);
    return h;
}

HttpsConfig::Hosts& HttpsConfig::Current() {
    static Hosts hosts = Defaults();
    return hosts;
}

void HttpsConfig::Use(Hosts hosts) {
    Current() = std::move(hosts);
}

const std::string& HttpsConfig::FormalUrl() {
    return Current().FormalUrl;
}
const std::string& HttpsConfig::AuthorityUrl() {
    return Current().AuthorityUrl;
}
const std::string& HttpsConfig::PickUpUrl() {
    return Current().PickUpUrl;
}
const std::string& HttpsConfig::WebGLWeChatUrl() {
    return Current().WebGLWeChatUrl;
}
const std::string& HttpsConfig::WeChatUrl() {
    return Current().WeChatUrl;
}
const std::string& HttpsConfig::ResourceUrl() {
    return Current().ResourceUrl;
}
const std::string& HttpsConfig::FallbackUrl() {
    return Current().FallbackUrl;
}
const std::string& HttpsConfig::ServicePhone() {
    return Current().ServicePhone;
}
const std::string& HttpsConfig::CaFile() {
    return Current().CaFile;
}
