#pragma once
// A folder of this process for the session store's key, removed again when the target exits.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/app/SecureStore.h"

class KeyFolder {
  public:
    explicit KeyFolder(std::string_view name)
        : _dir(std::filesystem::temp_directory_path() /
               ("tervane-fuzz-" + std::string(name) + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(_dir);
        platform::SecureStore::SetKeyFile(_dir / "session.key");
    }
    ~KeyFolder() {
        platform::SecureStore::SetKeyFile({});
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }

  private:
    std::filesystem::path _dir;
};
