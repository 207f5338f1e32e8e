#pragma once
// Index over the built-in file list: which package files ship inside the app, by package and file name.
// Built once, on the first query, from the config asset "Configs/BuildinFileManifest".
#include <string>
#include <unordered_map>

#include "packages/BuildinFileManifest.h"

class StreamingAssetsHelper {
  public:
    struct PackageQuery {
        std::unordered_map<std::string, BuildinFileManifest::Element> Elements;
    };

    static void Init();
    static bool FileExists(const std::string& packageName, const std::string& fileName,
                           const std::string& fileCRC32);
    // Forgets the index so that the next query builds it again (tests and tools only).
    static void Reset();

  private:
    static inline bool _isInit = false;
    static inline std::unordered_map<std::string, PackageQuery> _packages;
};
