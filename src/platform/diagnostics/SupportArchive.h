#pragma once
// The support archive: a zip of named files, made in memory and written as one file (mode 0600, since
// it holds the app's logs).
#include <filesystem>
#include <string>
#include <vector>

#include "platform/diagnostics/LogConsole.h"

namespace platform {

class SupportArchive {
  public:
    // The archive's bytes; empty when it could not be made.
    static std::string Bytes(const std::vector<ExportFile>& files);
    // Empty on success, else the reason.
    static std::string Write(const std::filesystem::path& file, const std::vector<ExportFile>& files);
    // Standard base64 (with padding), as an archive travels inside JSON.
    static std::string Base64(const std::string& bytes);
    // The files of an archive made by Bytes (for tests and tools); empty on a damaged archive.
    static std::vector<ExportFile> Read(const std::string& bytes);
};

}  // namespace platform
