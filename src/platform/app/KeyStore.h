#pragma once
// The desktop's store for the one secret key that seals the app's saved secrets: 32 random bytes in a file
// only the user can read, made on first use.
#include <array>
#include <filesystem>
#include <optional>

namespace platform {

class KeyStore {
  public:
    using Key = std::array<unsigned char, 32>;

    explicit KeyStore(std::filesystem::path keyFile);

    // The key in the file, or a new one written there (folders 0700, file 0600) when there is none. An
    // existing file that is not exactly a key gives nullopt and is left as it is, since overwriting it
    // would lose every secret sealed with it.
    std::optional<Key> GetOrCreateKey();

    const std::filesystem::path& File() const { return _keyFile; }

  private:
    enum class ReadResult { Read, Missing, Unusable };

    ReadResult Read(Key& key) const;
    std::optional<Key> Create();

    std::filesystem::path _keyFile;
};

}  // namespace platform
