#pragma once
// The newest published archive of a package as the build's packer wrote it for the content server,
// unscrambled and opened the way the package system opens it: for tests and benchmarks that load the real
// content.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/MemoryStream.h"
#include "platform/base/Json.h"
#include "platform/io/Files.h"

namespace test {

// `publishRoot`: the build's "publish" folder. The archive of `package` that holds `*scenePath` (empty: the
// package's first scene, whose path is stored there); null with `*error` set when it is not there.
inline std::unique_ptr<platform::AssetBundle> OpenPublishedArchive(const std::filesystem::path& publishRoot,
                                                                   const std::string& package,
                                                                   std::string* scenePath,
                                                                   std::string* error) {
    const std::filesystem::path folder = publishRoot / "Tervane/Android/100" / package;
    std::string version = platform::Files::Read(folder / (package + ".version")).value_or("");
    version.erase(version.find_last_not_of('\n') + 1);
    auto manifest = platform::Json::parse(
        platform::Files::Read(folder / (package + "_" + version + ".manifest.json")).value_or(""), nullptr,
        false);
    if (!manifest.is_object() || !manifest.contains("scenes") || manifest["scenes"].empty()) {
        *error = "no published manifest of " + package + " in " + folder.string();
        return nullptr;
    }
    if (scenePath->empty()) *scenePath = manifest["scenes"].begin().key();
    const std::string archive = manifest["scenes"].value(*scenePath, "");
    if (archive.empty()) {
        *error = "the manifest of " + package + " names no archive for " + *scenePath;
        return nullptr;
    }
    std::string stored = platform::Files::Read(folder / archive).value_or("");
    std::vector<uint8_t> bytes(stored.begin(), stored.end());
    for (auto& b : bytes)
        b ^= TERVANE_BUNDLE_KEY;
    uint32_t crc = 0;
    for (auto& a : manifest["archives"])
        if (a["name"] == archive) crc = static_cast<uint32_t>(std::stoul(a["crc32"].get<std::string>()));
    return platform::AssetBundle::LoadFromStream(std::make_unique<platform::MemoryStream>(std::move(bytes)),
                                                 crc, 1024, error);
}

}  // namespace test
