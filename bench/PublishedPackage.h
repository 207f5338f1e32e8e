#pragma once
// The benchmarks' way into this build's published content: a package's newest archive, unscrambled and
// opened as the app opens it, and the build's folders.
#include <filesystem>
#include <memory>
#include <string>

#include "PublishedArchive.h"

namespace bench {

// The build folder (the benchmark binary lives in its bench/ folder).
inline std::filesystem::path BuildDir() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

// The archive of `package`'s newest published version that holds `scenePath` (empty: its first scene,
// whose path is stored there); null when the build has not published it.
inline std::unique_ptr<platform::AssetBundle> OpenPublishedScene(const std::string& package,
                                                                 std::string* scenePath) {
    std::string error;
    return test::OpenPublishedArchive(BuildDir() / "publish", package, scenePath, &error);
}

}  // namespace bench
