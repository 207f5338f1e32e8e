#pragma once
// Addresses of the maker's servers: the API base, the web site, the WeChat links and the content server,
// and the literal paths appended to them. Hosts are deployment settings: the start-up reads them once
// (ReadHosts: "<built-in data>/Config/deployment.json" with TERVANE_API_URL, TERVANE_CONTENT_URL and
// TERVANE_CA_FILE over it) and hands them in with Use; until then they are the loopback defaults.
#include <filesystem>
#include <functional>
#include <string>

class HttpsConfig {
  public:
    // The host settings of one deployment; the deployment file names them by these field names.
    struct Hosts {
        std::string FormalUrl;
        std::string AuthorityUrl;
        std::string PickUpUrl;
        std::string WebGLWeChatUrl;
        std::string WeChatUrl;
        std::string ResourceUrl;
        std::string FallbackUrl;
        // The maker's customer-service telephone number, shown and dialled (or copied) on the home page.
        std::string ServicePhone;
        // A PEM file of the certificate authorities that the API and content requests trust in place of
        // the system's (a deployment with its own CA, or a test's); empty: the system's.
        std::string CaFile;

        template <class V>
        void Reflect(V& v) {
            v("FormalUrl", FormalUrl);
            v("AuthorityUrl", AuthorityUrl);
            v("PickUpUrl", PickUpUrl);
            v("WebGLWeChatUrl", WebGLWeChatUrl);
            v("WeChatUrl", WeChatUrl);
            v("ResourceUrl", ResourceUrl);
            v("FallbackUrl", FallbackUrl);
            v("ServicePhone", ServicePhone);
            v("CaFile", CaFile);
        }
    };

    // API base; every endpoint path below is appended to it.
    static const std::string& FormalUrl();
    // Root of the maker's web site.
    static const std::string& AuthorityUrl();
    // The page on the web site where a free trial lesson is claimed.
    static const std::string& PickUpUrl();
    static const std::string& WebGLWeChatUrl();
    static const std::string& WeChatUrl();
    // Content server, main and fallback.
    static const std::string& ResourceUrl();
    static const std::string& FallbackUrl();
    static const std::string& ServicePhone();
    static const std::string& CaFile();

    // Folders on the content server.
    static inline const std::string TextAsset = "/Tervane/HotUpdateResources/TextAsset/";
    static inline const std::string VideoTutorial = "/Tervane/HotUpdateResources/VideoTutorial/";
    static inline const std::string ImageTutorial = "/Tervane/HotUpdateResources/ImageTutorial/";

    // API endpoints.
    static inline const std::string LoginSendCode = "/send_code";
    static inline const std::string ForGetPassword = "/forget_password";
    static inline const std::string CodeRegistrLogin = "/code_register_login";
    static inline const std::string AccountPasswordLogin = "/login";
    static inline const std::string AddLeaveWordInfo = "/add_leave_word_info";
    static inline const std::string UserVisionLabels = "/user_vision_labels";
    // Logging out is local; nothing sends this one.
    static inline const std::string LoginOut = "/login_out";
    static inline const std::string UserWriteOff = "/user_write_off";

    // The hosts every later address is built from.
    static void Use(Hosts hosts);

    // The local reference server on loopback.
    static Hosts Defaults();
    // The deployment file's values over the defaults, then the environment (read through `getEnv`) over
    // those. A missing or malformed file, or a value that is not a non-empty text, keeps the default.
    static Hosts ReadHosts(const std::filesystem::path& file,
                           const std::function<const char*(const char*)>& getEnv);

  private:
    static Hosts& Current();
};
