/*
 * Maps request paths to files below one root folder and streams them in chunks. The handler
 * registered by Mount passes each path through Resolve, which checks it as text and again after
 * links are followed; without a readable file the answer is a 404. The handler captures this
 * object by pointer, so the object must outlive the server's use of the route.
 */
#include "StaticFiles.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "platform/formats/PackageNames.h"

namespace fs = std::filesystem;

StaticFiles::StaticFiles(fs::path root) {
    std::error_code ec;
    _root = fs::canonical(root, ec);
    // With an empty root Resolve refuses every path, so a missing folder leads to 404s rather than
    // an exception.
    if (ec) _root.clear();
}

namespace {

bool IsDotName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

}  // namespace

std::optional<fs::path> StaticFiles::Resolve(std::string_view requestPath) const {
    if (_root.empty() || requestPath.empty() || requestPath.front() != '/') return std::nullopt;
    // Here `at` stands on the slash before a segment and `next` on the one after it. For
    // "/a/.git/x" the segments are "a" (at 0, next 2) and ".git" (at 2, next 7), which is refused.
    for (size_t at = 0; at != std::string_view::npos;) {
        size_t next = requestPath.find('/', at + 1);
        if (IsDotName(requestPath.substr(at + 1, next == std::string_view::npos ? next : next - at - 1)))
            return std::nullopt;
        at = next;
    }
    // The packer publishes only names that pass this rule, so refusing every other name loses nothing.
    if (!platform::PackageNames::IsValidAssetPath(requestPath.substr(1))) return std::nullopt;
    std::error_code ec;
    // The leading slash is dropped because joining an absolute path would replace the root.
    fs::path file = fs::canonical(_root / fs::path(requestPath.substr(1)), ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    // Links may point anywhere: only what lies inside the folder is served, and nothing in or under a dot
    // name (.env, .git/config), whether the request names it or a link leads there.
    auto [rootEnd, fileIt] = std::mismatch(_root.begin(), _root.end(), file.begin(), file.end());
    // The comparison goes by path component, so a root /srv/pub does not match /srv/public/a as a
    // string prefix would.
    if (rootEnd != _root.end()) return std::nullopt;
    // Only components below the root are tested; the root itself may lie under a dot name.
    for (; fileIt != file.end(); ++fileIt)
        if (IsDotName(fileIt->string())) return std::nullopt;
    return file;
}

std::string StaticFiles::ContentTypeOf(const fs::path& file) {
    static const std::map<std::string, std::string> kTypes = {
        {".json", "application/json; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".version", "text/plain; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".bundle", "application/octet-stream"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".mp4", "video/mp4"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
    };
    std::string ext = file.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto it = kTypes.find(ext);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

void StaticFiles::Mount(httplib::Server& server) const {
    server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        auto file = Resolve(req.path);
        std::error_code ec;
        uintmax_t size = file ? fs::file_size(*file, ec) : 0;
        // The content provider runs after this handler has returned, so the stream is shared with
        // it to stay open.
        auto in = file && !ec ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
        if (!in || !*in) {
            res.status = 404;
            res.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        res.set_content_provider(static_cast<size_t>(size), ContentTypeOf(*file),
                                 [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                     char buffer[64 * 1024];
                                     // A read that hit the end leaves the fail bit set, and seekg
                                     // would then do nothing.
                                     in->clear();
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     // One call sends at most 64 KiB and the server asks again
                                     // from the new offset: 150000 bytes go out as 65536, 65536
                                     // and 18928.
                                     size_t want = std::min(length, sizeof buffer);
                                     in->read(buffer, static_cast<std::streamsize>(want));
                                     std::streamsize got = in->gcount();
                                     // Nothing left to read, as when the file shrank after its
                                     // size was taken, aborts the response.
                                     if (got <= 0) return false;
                                     return sink.write(buffer, static_cast<size_t>(got));
                                 });
    });
}
