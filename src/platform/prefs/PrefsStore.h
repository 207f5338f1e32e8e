#pragma once
// The app's persistent preferences: a string or a 32-bit integer per key, kept in an SQLite file. Each change
// is committed as it is made, and a file that cannot be used is set aside so the app always starts.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class PrefsStore {
  public:
    struct Entry {
        std::string key;
        bool isInt = false;
        int32_t intValue = 0;
        std::string stringValue;
    };

    // Creates the file and its folders when missing. A damaged or foreign file is renamed to
    // "<name>.corrupt-<UTC yyyyMMddTHHmmss>" and a fresh store takes its place; when no file can be used at
    // all the values are kept in memory for this run only. ":memory:" asks for such a store directly.
    explicit PrefsStore(std::filesystem::path dbFile);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    bool HasKey(std::string_view key) const;
    // A key holding the other kind of value reads as the default.
    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    // Replaces whatever the key held, of either kind. False when the change was not committed (a full disk,
    // an I/O error, a store that could not be opened): the key then holds what it held before.
    bool SetInt(std::string_view key, int32_t value);
    bool SetString(std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    // Every entry, ordered by the key's bytes.
    std::vector<Entry> All() const;

    // False when values live only in memory and are lost when the app exits.
    bool IsPersistent() const { return _persistent; }
    const std::filesystem::path& File() const { return _file; }

  private:
    struct OpenError {
        std::string reason;
        // A passing condition (a lock held elsewhere, memory or disk exhausted) that says nothing about
        // whether the file itself is sound.
        bool transient = false;
    };

    bool TryOpen(const std::string& target, bool persistent, OpenError& error);
    bool Configure(bool persistent, OpenError& error);
    bool PrepareStatements(OpenError& error);
    void Close();
    // Binds the key to the lookup statement and steps it; true when the key has a row to read.
    bool Find(std::string_view key) const;
    bool Step(sqlite3_stmt* statement, std::string_view action, std::string_view key);

    std::filesystem::path _file;
    bool _persistent = false;
    mutable std::mutex _mutex;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _get = nullptr;
    sqlite3_stmt* _setInt = nullptr;
    sqlite3_stmt* _setString = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    sqlite3_stmt* _all = nullptr;
};

}  // namespace platform
