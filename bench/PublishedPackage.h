#pragma once
// The benchmarks' way into this build's published content: a package's newest archive, unscrambled and
// opened as the app opens it, and the build's folders.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/MemoryStream.h"
#include "platform/base/Json.h"

namespace bench {

// The build folder (the benchmark binary lives in its bench/ folder).
inline std::filesystem::path BuildDir() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The archive of `package`'s newest published version that holds `scenePath` (empty: its first scene,
// whose path is stored there); null when the build has not published it.
inline std::unique_ptr<platform::AssetBundle> OpenPublishedScene(const std::string& package,
                                                                 std::string* scenePath) {
    namespace fs = std::filesystem;
    fs::path folder = BuildDir() / "publish/Tervane/Android/100" / package;
    std::string version = ReadFile(folder / (package + ".version"));
    version.erase(version.find_last_not_of('\n') + 1);
    auto manifest = platform::Json::parse(ReadFile(folder / (package + "_" + version + ".manifest.json")),
                                          nullptr, false);
    if (!manifest.is_object() || !manifest.contains("scenes") || manifest["scenes"].empty()) return nullptr;
    if (scenePath->empty()) *scenePath = manifest["scenes"].begin().key();
    std::string archive = manifest["scenes"].value(*scenePath, "");
    std::string stored = ReadFile(folder / archive);
    std::vector<uint8_t> bytes(stored.begin(), stored.end());
    for (auto& b : bytes)
        b ^= TERVANE_BUNDLE_KEY;
    uint32_t crc = 0;
    for (auto& a : manifest["archives"])
        if (a["name"] == archive) crc = static_cast<uint32_t>(std::stoul(a["crc32"].get<std::string>()));
    std::string error;
    return platform::AssetBundle::LoadFromStream(std::make_unique<platform::MemoryStream>(std::move(bytes)),
                                                 crc, 1024, &error);
}

}  // namespace bench
