#include "core/HttpsConfig.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/app/Application.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"

namespace {

// Endpoint and folder paths begin with "/", so a base written with a trailing one would double it.
std::string TrimTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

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
    return h;
}

HttpsConfig::Hosts HttpsConfig::ReadHosts(const std::filesystem::path& file,
                                          const std::function<const char*(const char*)>& getEnv) {
    Hosts h = Defaults();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        platform::Log::Warning("部署配置缺失，使用本机默认地址: " + file.string());
    } else {
        std::stringstream ss;
        ss << in.rdbuf();
        platform::Json j = platform::Json::parse(ss.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            platform::Log::Error("部署配置不是有效的JSON对象，使用本机默认地址: " + file.string());
        } else {
            auto take = [&](const char* key, std::string& field) {
                auto it = j.find(key);
                if (it == j.end()) return false;
                if (!it->is_string() || it->get<std::string>().empty()) {
                    platform::Log::Warning(std::string("部署配置项无效，使用默认值: ") + key);
                    return false;
                }
                field = it->get<std::string>();
                return true;
            };
            take("FormalUrl", h.FormalUrl);
            bool ownSite = take("AuthorityUrl", h.AuthorityUrl);
            // The trial page lives on the web site unless the deployment names it.
            if (!take("PickUpUrl", h.PickUpUrl) && ownSite)
                h.PickUpUrl = TrimTrailingSlashes(h.AuthorityUrl) + "/free2";
            take("WebGLWeChatUrl", h.WebGLWeChatUrl);
            take("WeChatUrl", h.WeChatUrl);
            take("ResourceUrl", h.ResourceUrl);
            take("FallbackUrl", h.FallbackUrl);
        }
    }
    if (getEnv) {
        if (const char* api = getEnv("TERVANE_API_URL"); api && *api) h.FormalUrl = api;
        if (const char* content = getEnv("TERVANE_CONTENT_URL"); content && *content) {
            h.ResourceUrl = content;
            h.FallbackUrl = content;
        }
    }
    h.FormalUrl = TrimTrailingSlashes(h.FormalUrl);
    h.AuthorityUrl = TrimTrailingSlashes(h.AuthorityUrl);
    h.ResourceUrl = TrimTrailingSlashes(h.ResourceUrl);
    h.FallbackUrl = TrimTrailingSlashes(h.FallbackUrl);
    return h;
}

const HttpsConfig::Hosts& HttpsConfig::Current() {
    static const Hosts hosts = [] {
        Hosts h = ReadHosts(platform::Application::StreamingAssetsPath() / "Config" / "deployment.json",
                            [](const char* name) { return std::getenv(name); });
        platform::Log::Info("API: " + h.FormalUrl + "  内容服务器: " + h.ResourceUrl);
        return h;
    }();
    return hosts;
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
