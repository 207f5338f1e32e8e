// The tervane executable: sets up folders, the log, the stored preferences and the key store, reads the
// hosts, builds the services (the web requests' network, the package system) beside the runtime and hands
// them to the layers, opens the window (or the offscreen screen with --headless) and the sound mixer, loads
// the first built-in scene and runs the frame loop, in real time or under the automation driver.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/AppAutomation.h"
#include "app/AppWiring.h"
#include "app/Diagnostics.h"
#include "clinical/ClinicalAutomation.h"
#include "clinical/ClinicalStore.h"
#include "clinical/DoseRecorder.h"
#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/tools/CommonTools.h"
#include "net/HTTPWebRequest.h"
#include "packages/AssetPackageMgr.h"
#include "platform/app/Application.h"
#include "platform/app/SecureStore.h"
#include "platform/audio/AudioEngine.h"
#include "platform/automation/AutomationDriver.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlWindowBackend.h"
#include "platform/base/Log.h"
#include "platform/diagnostics/LogConsole.h"
#include "platform/packages/PackageSystem.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/runtime/RealTimeLoop.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/EventSystem.h"
#include "platform/web/WebRequestSystem.h"

using namespace platform;

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

struct Options {
    bool headless = false;
    bool automation = false;
    std::optional<std::filesystem::path> dataDir;
};

void Usage() {
    std::cout
        << "usage: tervane [--headless] [--automation] [--data-dir DIR]\n"
           "  --headless    no window, no sound device; frames are drawn offscreen; with --automation,\n"
           "                time advances only by commands\n"
           "  --automation  read JSON commands on stdin, answer on stdout\n"
           "  --data-dir    folder for preferences, the key file and logs (default: XDG folders)\n";
}

std::optional<Options> ParseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--automation") {
            o.automation = true;
        } else if (a == "--data-dir" && i + 1 < argc) {
            o.dataDir = std::filesystem::absolute(argv[++i]);
        } else if (a == "--version") {
            std::cout << Application::ProductName() << " " << Application::Version() << "\n";
            std::exit(0);
        } else if (a == "--help" || a == "-h") {
            Usage();
            std::exit(0);
        } else {
            std::cerr << "tervane: unknown argument '" << a << "'\n";
            Usage();
            return std::nullopt;
        }
    }
    return o;
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

Json StateJson() {
    Json s = Json::object();
    s["IsLogin"] = GameStatic::IsLogin;
    s["TrainTime"] = GameStatic::TrainTime;
    s["MainPackageName"] = GameStatic::MainPackageName;
    s["User_token"] = GameStatic::User_token ? "present" : "absent";
    s["User_uid"] = GameStatic::User_uid ? Json(*GameStatic::User_uid) : Json(nullptr);
    s["User_phone"] = GameStatic::User_phone ? Json(*GameStatic::User_phone) : Json(nullptr);
    s["UpdateMode"] = static_cast<int>(GameStatic::UpdateMode);
    return s;
}

Json Screenshot(HeadlessBackend& screen, const Json& command) {
    auto file = command.find("file");
    if (file == command.end() || !file->is_string() || file->get<std::string>().empty())
        throw std::runtime_error("\"file\" (a path) is required");
    std::string error;
    if (!screen.Screenshot(file->get<std::string>(), &error)) throw std::runtime_error(error);
    return Json{{"file", file->get<std::string>()}, {"width", Screen::width()}, {"height", Screen::height()}};
}

// {"cmd":"console"}: whether the console is open and the lines of the log's ring;
// {"cmd":"console","open":B} opens or closes it; {"cmd":"console","export":PATH} writes the support
// archive as the console's button does.
Json ConsoleCommand(const Json& command) {
    if (auto open = command.find("open"); open != command.end()) {
        if (!open->is_boolean()) throw std::runtime_error("\"open\" is true or false");
        open->get<bool>() ? LogConsole::Open() : LogConsole::Close();
    }
    Json answer = Json::object();
    if (auto file = command.find("export"); file != command.end()) {
        if (!file->is_string() || file->get<std::string>().empty())
            throw std::runtime_error("\"export\" is a path");
        std::string error = LogConsole::Export(file->get<std::string>());
        if (!error.empty()) throw std::runtime_error(error);
        answer["export"] = file->get<std::string>();
    }
    Json lines = Json::array();
    const LogConsole* console = LogConsole::Find();
    for (const LogEntry& e : Log::Since(0))
        lines.push_back(
            {{"seq", e.seq}, {"time", e.time}, {"level", Log::LevelName(e.level)}, {"text", e.text}});
    answer["open"] = LogConsole::IsOpen();
    answer["lines"] = std::move(lines);
    if (console) {
        Json shown = Json::array();
        for (const LogEntry& e : LogConsole::Find()->view().Matching())
            shown.push_back(e.seq);
        answer["shown"] = std::move(shown);
        answer["status"] = console->status();
    }
    return answer;
}

// The content limits: the defaults, each of which a deployment may set in MB through the environment.
PackageSystemOptions PackageOptions() {
    PackageSystemOptions options;
    options.limits.checkArchives = true;
    auto megabytes = [](const char* name, int64_t& value) {
        const char* text = std::getenv(name);
        if (!text || !*text) return;
        char* end = nullptr;
        const long long mb = std::strtoll(text, &end, 10);
        if (*end != '\0' || mb < 0 || mb > (1ll << 30)) {
            Log::Warning(std::string("ignoring ") + name + "=" + text + ": a number of MB is wanted");
            return;
        }
        value = static_cast<int64_t>(mb) << 20;
    };
    megabytes("TERVANE_MAX_FILE_MB", options.limits.maxFileBytes);
    megabytes("TERVANE_MAX_PACKAGE_MB", options.limits.maxPackageBytes);
    megabytes("TERVANE_MIN_FREE_MB", options.limits.minFreeBytes);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = ParseArgs(argc, argv);
    if (!options) return 2;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    auto folders = Application::ResolveFolders(options->dataDir, ExecutableDir());
    Application::SetDataFolders(folders.builtin, folders.persistent, folders.config);
    Log::OpenFile(folders.persistent / "logs" / "tervane.log");
    Log::Info(Application::ProductName() + " " + Application::Version() + " starting");

    PrefsStore store(folders.persistent / "prefs.db");
    PlayerPrefs::SetStore(&store);
    ClinicalStore clinical(folders.persistent / "clinical.db");
    ClinicalStore::Use(&clinical);
    SecureStore::SetKeyFile(folders.config / "session.key");
    AppWiring::Connect();

    HttpsConfig::Hosts hosts =
        HttpsConfig::ReadHosts(Application::StreamingAssetsPath() / "Config" / "deployment.json",
                               [](const char* name) { return std::getenv(name); });
    Log::Info("API: " + hosts.FormalUrl + "  内容服务器: " + hosts.ResourceUrl);
    if (!hosts.CaFile.empty()) Log::Info("CA: " + hosts.CaFile);
    HttpsConfig::Use(std::move(hosts));

    int rc = 0;
    {
        // NOTE: the services outlive the runtime: its scenes and flows may hold requests and downloaders of
        // theirs until it is gone.
        WebRequestSystem web(HttpsConfig::CaFile());
        PackageSystemOptions packageOptions = PackageOptions();
        packageOptions.caFile = HttpsConfig::CaFile();
        PackageSystem packages(packageOptions);
        AssetPackageMgr::SetPackageSystem(&packages);
        Runtime runtime(folders.builtin);
        runtime.AddService(web);
        runtime.AddService(packages);
        // The screen first: the first scene's components may ask for its size in their Awake.
        std::unique_ptr<HeadlessBackend> offscreen;
        std::unique_ptr<SdlWindowBackend> window;
        if (options->headless) {
            offscreen = std::make_unique<HeadlessBackend>(runtime);
        } else {
            SdlWindowBackend::Options windowOptions;
            windowOptions.title = Application::ProductName();
            window = SdlWindowBackend::Create(runtime, windowOptions);
            if (!window) {
                Log::Error("no window can be opened; --headless runs without a display");
                rc = 1;
            }
        }
        // After the back end, so pointer input reaches the UI in the same frame it arrives.
        EventSystem::Install(runtime);
        Diagnostics::Install(runtime);
        // Only a person at a desktop wants the file manager opened on an export.
        LogConsole::revealExports = !options->headless && !options->automation;
        AudioEngine::Open(options->headless ? AudioOutput::Silent : AudioOutput::Device);
        if (rc == 0 && !runtime.scenes().LoadScene(0)) {
            Log::Error("the first scene could not be loaded from " + folders.builtin.string());
            rc = 1;
        }
        if (rc == 0) DoseRecorder::Install();
        // The first scene holds the HTTP client.
        if (rc == 0 && HTTPWebRequest::Instance) HTTPWebRequest::Instance->SetWebRequestSystem(&web);
        if (rc == 0 && options->automation) {
            AutomationDriver driver(runtime);
            driver.AddCommand("state", [](const Json&) { return Json{{"state", StateJson()}}; });
            driver.AddCommand("toasts", [](const Json&) {
                return Json{{"toasts", CommonTools::TakeToasts()}};
            });
            ClinicalAutomation::Register(driver);
            driver.AddCommand("console", ConsoleCommand);
            AppAutomation::Register(driver);
            if (offscreen)
                driver.AddCommand("screenshot", [&](const Json& c) { return Screenshot(*offscreen, c); });
            // TERVANE_FRAME_LOG (for the benchmarks): the paced ticks' frames, written at the end.
            if (const char* frameLog = std::getenv("TERVANE_FRAME_LOG")) driver.KeepFrameLog(frameLog);
            rc = driver.Run(std::cin, std::cout);
        } else if (rc == 0) {
            // TERVANE_FRAME_LOG (for the benchmarks): where the main thread's work is written at the end.
            const char* frameLog = std::getenv("TERVANE_FRAME_LOG");
            RealTimeLoop loop(runtime, frameLog != nullptr);
            loop.Run([](int64_t) { return g_stop || Application::QuitRequested(); });
            if (frameLog) loop.WriteLog(frameLog);
        }
        // Sources stop their sounds as they go, while the mixer is still open.
        runtime.scenes().DestroyAll();
        AudioEngine::Close();
    }
    AssetPackageMgr::SetPackageSystem(nullptr);
    ClinicalStore::Use(nullptr);
    PlayerPrefs::SetStore(nullptr);
    Log::Info("stopped");
    Log::CloseFile();
    return rc;
}
