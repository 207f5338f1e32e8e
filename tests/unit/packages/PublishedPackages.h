#pragma once
// Content packages published on a fake fetcher the way the packer lays them out in a package folder:
// "<name>.version", "<name>_<version>.manifest.json" and the archives, named by their sha256 and scrambled
// with the app's key, for the package manager and the update driver to fetch through the real package
// system.
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "packages/BundleStream.h"
#include "platform/packages/ContentHash.h"
#include "platform/time/Task.h"
#include "unit/platform/web/FakeFetcher.h"

namespace test {

// A temporary folder, removed once everything that writes into it is gone.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& what) {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("tervane-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Runs `flow` and sets `done` once it has ended.
inline platform::Task<void> Track(platform::Task<void> flow, std::shared_ptr<bool> done) {
    co_await std::move(flow);
    *done = true;
}

struct PublishedArchive {
    std::string name;
    std::string bytes;  // as stored: scrambled
    uint32_t crc = 0;   // of the archive before scrambling
};

// An archive that is only downloaded, never opened.
inline PublishedArchive RawArchive(std::string bytes) {
    PublishedArchive a;
    a.name = platform::ContentHash::Sha256Hex(bytes) + ".bundle";
    a.bytes = std::move(bytes);
    a.crc = 7;
    return a;
}

// A zip archive of the entries (path, text), stored scrambled as the app reads it.
inline PublishedArchive ZipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    static int counter = 0;
    auto file = std::filesystem::temp_directory_path() /
                ("tervane-archive-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".zip");
    int err = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [path, text] : entries)
        zip_file_add(zip, path.c_str(), zip_source_buffer(zip, text.data(), text.size(), 0),
                     ZIP_FL_OVERWRITE);
    zip_close(zip);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::filesystem::remove(file);
    std::string plain = bytes.str();
    PublishedArchive a;
    a.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(plain.data()), plain.size()));
    a.bytes = plain;
    BundleStream::Unscramble(reinterpret_cast<uint8_t*>(a.bytes.data()), a.bytes.size());
    a.name = platform::ContentHash::Sha256Hex(a.bytes) + ".bundle";
    return a;
}

inline std::string ManifestJson(const std::string& package, const std::string& version,
                                const std::vector<PublishedArchive>& archives,
                                const std::map<std::string, std::string>& scenes = {}) {
    std::string out = R"({"package":")" + package + R"(","version":")" + version + R"(","archives":[)";
    for (size_t i = 0; i < archives.size(); ++i) {
        const auto& a = archives[i];
        if (i) out += ",";
        out += R"({"name":")" + a.name + R"(","size":)" + std::to_string(a.bytes.size()) + R"(,"sha256":")" +
               platform::ContentHash::Sha256Hex(a.bytes) + R"(","crc32":")" + std::to_string(a.crc) + "\"}";
    }
    out += R"(],"scenes":{)";
    bool first = true;
    for (const auto& [path, archive] : scenes) {
        if (!first) out += ",";
        first = false;
        out += "\"" + path + "\":\"" + archive + "\"";
    }
    return out + R"(},"assets":{}})";
}

// Publishes `version` of `package` in the folder at `folderUrl`.
inline void Publish(FakeFetcher& fetcher, const std::string& folderUrl, const std::string& package,
                    const std::string& version, const std::vector<PublishedArchive>& archives,
                    const std::map<std::string, std::string>& scenes = {}) {
    fetcher.Answer(folderUrl + "/" + package + ".version", version + "\n");
    fetcher.Answer(folderUrl + "/" + package + "_" + version + ".manifest.json",
                   ManifestJson(package, version, archives, scenes));
    for (const auto& a : archives)
        fetcher.Answer(folderUrl + "/" + a.name, a.bytes);
}

}  // namespace test
