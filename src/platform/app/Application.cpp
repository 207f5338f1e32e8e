/*
 * Serves quitting, link opening, the clipboard, data folders, time and random numbers from one
 * process-wide state object. Its two flags are atomics and its other fields share one mutex, which
 * is not recursive, so the clock and clipboard callbacks are copied out and run after it is
 * released. Links, folders and files are each validated in their own way and then meet in Launch,
 * which spawns the opener and leaves its pid to a reaper thread. Folders are worked out on the
 * first request unless they were set before, and random numbers come from one generator through
 * Draw.
 */
#include "platform/app/Application.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/text/Utf8.h"

#ifndef TERVANE_VERSION
#define TERVANE_VERSION "1.0.0"
#endif
#ifndef TERVANE_PRODUCT_NAME
#define TERVANE_PRODUCT_NAME "Tervane"
#endif

// POSIX leaves this declaration to the program. Launch passes it on so that the opener runs with
// this process's environment.
extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::function<std::chrono::system_clock::time_point()>;

constexpr const char* kDefaultOpener = "xdg-open";
constexpr const char* kFolderName = "tervane";
// Compared with the lower-cased result of Scheme, so entries must be lower case.
constexpr std::array<std::string_view, 5> kAllowedSchemes = {"http", "https", "tel", "mailto", "weixin"};

// random_device may throw when no entropy source can be used; the low 32 bits of the clock then
// serve as the seed.
uint32_t InitialSeed() {
    try {
        std::random_device device;
        return device();
    } catch (const std::exception&) {
        return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

struct AppState {
    std::mutex mutex;
    std::atomic<bool> quit{false};
    std::atomic<bool> background{false};
    std::string urlOpener = kDefaultOpener;
    // Openers whose reaper thread could not be started, collected on the next OpenURL.
    std::vector<pid_t> unreaped;
    // Used only while no back end is set. Text sent to a back end is not stored here, so removing
    // the back end brings back the older text.
    std::string clipboard;
    std::function<void(const std::string&)> clipboardSet;
    std::function<std::string()> clipboardGet;
    std::optional<DataFolders> folders;
    Clock clock;
    std::mt19937 random{InitialSeed()};
};

// A function-local static is initialised once even when threads race to the first call, and it is
// ready for static constructors elsewhere that call in early.
AppState& State() {
    static AppState state;
    return state;
}

// mt19937 yields the full range from 0 to 2^32 - 1, which the scaling in RandomValue and the
// rejection in RandomRange both rely on.
uint32_t Draw() {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    return st.random();
}

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) before the first colon. Requiring a letter first
// also means the opener can never mistake the link for one of its options.
std::optional<std::string> Scheme(std::string_view url) {
    // "MailTo:x" gives "mailto"; ":x", "1a:b" and "a b:c" give nothing.
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAsciiAlpha(url[0])) return std::nullopt;
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        const bool digit = c >= '0' && c <= '9';
        if (!IsAsciiAlpha(c) && !digit && c != '+' && c != '-' && c != '.') return std::nullopt;
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return scheme;
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // count as below 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

void CollectUnreaped(AppState& st) {
    std::lock_guard lock(st.mutex);
    // With WNOHANG, waitpid returns 0 for a child that is still running, which keeps it listed. A
    // pid means it was collected just now and -1 that there is nothing to wait for, so both drop
    // it.
    std::erase_if(st.unreaped, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// The opener may live as long as the browser it starts, so a thread waits for it instead of the caller;
// that way it never lingers as a zombie and nothing depends on SIGCHLD handling.
void Reap(pid_t pid) {
    try {
        // The thread captures only the pid, so once detached it touches no state that might be
        // gone at exit.
        std::thread([pid] {
            // A signal can interrupt the wait, so EINTR tries again; another error means there is
            // no child left to collect.
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        auto& st = State();
        std::lock_guard lock(st.mutex);
        st.unreaped.push_back(pid);
    }
}

std::optional<fs::path> HomeDir() {
    if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) return fs::path(home);
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found null when the user has no entry, so both are checked. pw_dir
    // points into buffer, so the path must be copied out before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        fs::path(found->pw_dir).is_absolute())
        return fs::path(found->pw_dir);
    return std::nullopt;
}

// With home /home/a and the variable unset or relative, ".config" gives /home/a/.config.
fs::path XdgDir(const char* variable, const fs::path& home, const char* homeRelative) {
    if (const char* value = std::getenv(variable); value && fs::path(value).is_absolute()) return value;
    return home / homeRelative;
}

fs::path ExecutableDir() {
    std::error_code ec;
    // The kernel keeps this link to the running binary, so the result depends neither on argv nor
    // on the working directory, which is only the fallback.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
    return fs::current_path(ec);
}

DataFolders Folders() {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    // ResolveFolders runs with the mutex held, so it must not call anything that locks the state.
    // The result is kept, so later changes to the environment have no effect.
    if (!st.folders) st.folders = Application::ResolveFolders(std::nullopt, ExecutableDir());
    return *st.folders;
}

}  // namespace

// Only raises a flag for callers to poll through QuitRequested; nothing is stopped here.
void Application::Quit() {
    State().quit = true;
}

bool Application::QuitRequested() {
    return State().quit;
}

bool Application::InBackground() {
    return State().background;
}

void Application::SetInBackground(bool background) {
    State().background = background;
}

void Application::ResetQuit() {
    State().quit = false;
}

bool Application::OpenURL(std::string_view url) {
    // The link itself may carry a token, so log lines name only the scheme.
    if (url.empty()) {
        Log::Warning("Refused to open an empty link");
        return false;
    }
    if (HasControlCharacter(url)) {
        Log::Warning("Refused to open a link containing control characters");
        return false;
    }
    const auto scheme = Scheme(url);
    if (!scheme ||
        std::find(kAllowedSchemes.begin(), kAllowedSchemes.end(), *scheme) == kAllowedSchemes.end()) {
        Log::Warning("Refused to open a link with scheme '" + (scheme ? *scheme : std::string("?")) + "'");
        return false;
    }

    if (!Launch(std::string(url))) return false;
    Log::Info("Opened a " + *scheme + " link");
    return true;
}

bool Application::ShowFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // An absolute path starts with a slash, so the opener cannot take it for an option. The
    // error_code overload answers false for a missing folder instead of throwing.
    if (!folder.is_absolute() || !std::filesystem::is_directory(folder, ec)) {
        Log::Warning("Refused to show a folder that is not an absolute path to a folder");
        return false;
    }
    if (HasControlCharacter(folder.string())) {
        Log::Warning("Refused to show a folder whose path holds control characters");
        return false;
    }
    return Launch(folder.string());
}

bool Application::OpenFile(const std::filesystem::path& file) {
    std::error_code ec;
    // Symbolic links are followed, so a link to a regular file passes while folders, devices and
    // sockets are refused.
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, ec)) {
        Log::Warning("Refused to open a file that is not an absolute path to a file");
        return false;
    }
    if (HasControlCharacter(file.string())) {
        Log::Warning("Refused to open a file whose path holds control characters");
        return false;
    }
    return Launch(file.string());
}

// Starts the opener with one argument, without waiting for it.
bool Application::Launch(std::string argument) {
    auto& st = State();
    CollectUnreaped(st);
    std::string program;
    {
        std::lock_guard lock(st.mutex);
        // Copied because argv points into the string, which SetUrlOpener may replace from another
        // thread meanwhile.
        program = st.urlOpener;
    }
    char* argv[] = {program.data(), argument.data(), nullptr};

    // The opener gets no stdin and a clean signal state, whatever this process has blocked or ignored.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, and an opener that inherited an ignored SIGCHLD
    // could not collect the exit status of its own children.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the mask and the default set are stored but not applied.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The error number is the return value; errno is not the place to look.
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::Warning("Could not start the link opener '" + program +
                     "': " + std::error_code(rc, std::generic_category()).message());
        return false;
    }
    // From here the result is true: the opener was started, whether or not it manages to open the
    // argument.
    Reap(pid);
    return true;
}

void Application::SetUrlOpener(std::string program) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    st.urlOpener = program.empty() ? kDefaultOpener : std::move(program);
}

void Application::SetClipboard(std::string text) {
    auto& st = State();
    std::function<void(const std::string&)> set;
    {
        std::lock_guard lock(st.mutex);
        if (!st.clipboardSet) {
            st.clipboard = std::move(text);
            return;
        }
        set = st.clipboardSet;
    }
    // Outside the lock: a back end may well call into Application itself.
    set(text);
}

std::string Application::GetClipboard() {
    auto& st = State();
    std::function<std::string()> get;
    {
        std::lock_guard lock(st.mutex);
        // Testing only the getter is enough, since SetClipboardBackend sets or clears both
        // functions under one lock.
        if (!st.clipboardGet) return st.clipboard;
        get = st.clipboardGet;
    }
    return get();
}

void Application::SetClipboardBackend(std::function<void(const std::string&)> set,
                                      std::function<std::string()> get) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    // Half a back end would write to one clipboard and read another.
    if (!set || !get) {
        st.clipboardSet = nullptr;
        st.clipboardGet = nullptr;
        return;
    }
    st.clipboardSet = std::move(set);
    st.clipboardGet = std::move(get);
}

std::string Application::Version() {
    return TERVANE_VERSION;
}

std::string Application::ProductName() {
    return TERVANE_PRODUCT_NAME;
}

std::string Application::Platform() {
    return "Android";
}

void Application::SetDataFolders(std::filesystem::path builtinData, std::filesystem::path persistentData,
                                 std::filesystem::path configDir) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    // Replaces folders an earlier request has already worked out, but paths handed out before are
    // copies and keep their old values.
    st.folders = DataFolders{std::move(builtinData), std::move(persistentData), std::move(configDir)};
}

std::filesystem::path Application::StreamingAssetsPath() {
    return Folders().builtin;
}

std::filesystem::path Application::PersistentDataPath() {
    return Folders().persistent;
}

std::filesystem::path Application::ConfigPath() {
    return Folders().config;
}

DataFolders Application::ResolveFolders(std::optional<std::filesystem::path> dataDirOverride,
                                        std::filesystem::path executableDir) {
    DataFolders folders;
    folders.builtin = executableDir / "data";
    if (dataDirOverride) {
        // Made absolute now so a later change of working directory cannot move the player's data.
        std::error_code ec;
        fs::path dir = fs::absolute(*dataDirOverride, ec);
        // On error fs::absolute returns an empty path, so the override is used as given.
        if (ec) dir = *dataDirOverride;
        folders.persistent = dir;
        folders.config = dir / "config";
        return folders;
    }
    const auto home = HomeDir();
    if (!home) {
        Log::Warning("No home folder is known; keeping player data next to the app");
        folders.persistent = executableDir / "userdata";
        folders.config = folders.persistent / "config";
        return folders;
    }
    folders.persistent = XdgDir("XDG_DATA_HOME", *home, ".local/share") / kFolderName;
    folders.config = XdgDir("XDG_CONFIG_HOME", *home, ".config") / kFolderName;
    return folders;
}

std::chrono::system_clock::time_point Application::Now() {
    auto& st = State();
    Clock clock;
    {
        std::lock_guard lock(st.mutex);
        clock = st.clock;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

void Application::SetClock(std::function<std::chrono::system_clock::time_point()> clock) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    st.clock = std::move(clock);
}

std::tm Application::LocalTime() {
    const std::time_t t = std::chrono::system_clock::to_time_t(Now());
    std::tm tm{};
    // localtime_r fills the caller's struct, where localtime would share one static buffer between
    // threads.
    localtime_r(&t, &tm);
    return tm;
}

std::tm Application::UtcTime() {
    const std::time_t t = std::chrono::system_clock::to_time_t(Now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

float Application::RandomValue() {
    // A double holds each 32-bit draw exactly. Dividing by UINT32_MAX rather than 2^32 is what
    // lets the highest draw give exactly 1.
    return static_cast<float>(static_cast<double>(Draw()) / static_cast<double>(UINT32_MAX));
}

// Written out rather than using std::uniform_int_distribution, whose algorithm differs between standard
// libraries, so a seeded sequence is the same on every build.
int Application::RandomRange(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened before subtracting, since the span can exceed int: INT_MIN to INT_MAX gives 2^32 -
    // 1.
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    const uint64_t draws = uint64_t{1} << 32;
    // Draws in the last, partial block would favour the low values.
    const uint64_t limit = draws - draws % range;
    uint64_t draw;
    // For a range of 10, 2^32 % 10 is 6, so limit is 4294967290 and the six draws from there up
    // are repeated. limit is always above 2^31, so more than half of the draws are accepted.
    do {
        draw = Draw();
    } while (draw >= limit);
    // RandomRange(-3, 4) has range 7, so a draw of 12 leaves 5 and returns 2.
    return static_cast<int>(minInclusive + static_cast<int64_t>(draw % range));
}

float Application::RandomRange(float minInclusive, float maxInclusive) {
    // In double so that the span of two extreme floats cannot overflow.
    const double low = minInclusive;
    const double high = maxInclusive;
    const auto value = static_cast<float>(low + (high - low) * RandomValue());
    // Rounding to float may land just outside the bounds, and the bounds may come in either order:
    // RandomRange(5, 1) at 0.25 gives 5 - 4 * 0.25 = 4.
    return std::clamp(value, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

void Application::SeedRandom(uint32_t seed) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    // Callers share this generator, so a seeded run repeats only when the calls come in the same
    // order.
    st.random.seed(seed);
}

std::string Application::UnEscapeURL(std::string_view text) {
    // curl reads a zero length as "measure with strlen".
    if (text.empty()) return {};
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        Log::Warning("A link too long to decode was left as it is");
        return Utf8::Sanitize(text);
    }
    int length = 0;
    char* decoded = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    if (!decoded) {
        Log::Warning("Could not decode a link");
        return Utf8::Sanitize(text);
    }
    // Built from the reported length because %00 decodes to a NUL, which would otherwise end the
    // text early.
    std::string bytes(decoded, static_cast<size_t>(length));
    curl_free(decoded);
    return Utf8::Sanitize(bytes);
}

}  // namespace platform
