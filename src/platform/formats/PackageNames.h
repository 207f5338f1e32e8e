#pragma once
// The one set of name rules of the publish contract, checked by the packer before it publishes a name, by
// the app before a name from a manifest, a server or a scene file touches the file system or a URL, and by
// the content server before a request path does. A name that passes never leaves the folder it is joined
// to.
#include <cstddef>
#include <string_view>

namespace platform {

class PackageNames {
  public:
    static constexpr size_t kMaxNameLength = 200;
    static constexpr size_t kMaxPathLength = 1024;
    static constexpr size_t kMaxSegmentLength = 255;  // the file systems' limit for one name

    // A single file name (package, version, archive): only [A-Za-z0-9._-], no "..", no leading dot, not
    // empty, at most 200 characters.
    static bool IsValidFileName(std::string_view name);
    // A relative path inside a folder (archive entries, built-in assets, files of the content server):
    // "/"-separated segments of at most 255 bytes, none empty or "."; no "..", leading "/", backslash,
    // control character (C0 with NUL, DEL, C1) or ill-formed UTF-8; not empty, at most 1024 bytes.
    static bool IsValidAssetPath(std::string_view path);
};

}  // namespace platform
