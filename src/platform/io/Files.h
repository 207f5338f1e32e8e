#pragma once
// Whole-file reads, and whole-file writes that a crash cannot leave half done: the bytes go to a temporary
// file beside the target, which gets the target's name only once it is complete, so a reader finds the old
// file or the whole new one. Standard library and POSIX only, so the build-time tools link it too.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Files {
  public:
    // How far a write waits for the disk. FileAndFolder syncs the file before it gets its name and the
    // folder after, so the new file also survives a power loss; None leaves both to the system.
    enum class Sync { None, FileAndFolder };
    // Replace: the new file takes the name whatever was there. Keep: a file already there stays as it is
    // and the write reports AlreadyThere, even when another process writes the same name at the same time.
    enum class Existing { Replace, Keep };
    enum class WriteResult { Written, AlreadyThere, Failed };

    struct WriteOptions {
        Sync sync = Sync::FileAndFolder;
        Existing existing = Existing::Replace;
        unsigned mode = 0644;  // of a new file, before the umask
    };

    // The file's bytes; nullopt when it cannot be opened or read (a folder, say).
    static std::optional<std::string> Read(const std::filesystem::path& path);

    // Writes `bytes` as the file `path` in an existing folder. The temporary file is "<path>.tmp" when
    // replacing (one writer per file) and "<path>.new-<process id>" when keeping (several processes may
    // race to create the file); it is removed when the write fails. Failed comes with the reason in
    // `error`.
    static WriteResult Write(const std::filesystem::path& path, std::string_view bytes,
                             const WriteOptions& options, std::string* error = nullptr);
    // The same with the default options: replace, syncing file and folder.
    static WriteResult Write(const std::filesystem::path& path, std::string_view bytes,
                             std::string* error = nullptr);

    // Creates the folder and any missing parents readable by this user only (0700); folders already there
    // keep their mode. False, with the reason in `error`, when one cannot be made.
    static bool CreatePrivateFolders(const std::filesystem::path& folder, std::string* error = nullptr);
    // Makes sure `file` exists and only this user may reach it: a new one is created empty with mode 0600,
    // an existing one of ours loses its group and other bits. For files that a library then opens by name.
    static bool MakePrivateFile(const std::filesystem::path& file, std::string* error = nullptr);
};

}  // namespace platform
