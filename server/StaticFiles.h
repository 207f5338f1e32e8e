#pragma once
// Serves the files of one folder read-only over HTTP GET and HEAD: the published package tree and the
// content server's other static files. Anything that is not a regular file inside the folder, or lies in or
// under a name that starts with a dot, is a 404.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

class StaticFiles {
  public:
    explicit StaticFiles(std::filesystem::path root);

    // Answers every GET (and with it HEAD) that no earlier route took.
    void Mount(httplib::Server& server) const;

    // The file a decoded request path names, or null when the path after its leading "/" is not a valid
    // asset path (PackageNames) or names no regular file inside the folder (after following links).
    std::optional<std::filesystem::path> Resolve(std::string_view requestPath) const;
    static std::string ContentTypeOf(const std::filesystem::path& file);

  private:
    std::filesystem::path _root;  // canonical, empty when the folder does not exist
};
