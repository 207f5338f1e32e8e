/*
 * Runs the package update flow against a fake content host and checks the updater calls, the
 * dialog, the requests made and the files left in the cache. The fixture publishes packages on two
 * hosts, starts the flow on the runtime's scheduler and steps frames until a condition holds.
 * Holding, releasing or failing a URL of the fetcher stops the flow at a chosen moment, so
 * half-done states can be examined. Hosts, play mode and the package system are static state that
 * the fixture puts back after each test. The closing test checks the address rules without a
 * fixture.
 */
#include "packages/AssetPackageMgr.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StepUntil.h"
#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "packages/FileStreamDecryption.h"
#include "packages/GameQueryServices.h"
#include "packages/HotUpdateCanvas.h"
#include "packages/RemoteServices.h"
#include "platform/app/Application.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Log.h"
#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "unit/packages/ProgressScreen.h"
#include "unit/packages/PublishedPackages.h"
#include "unit/platform/web/FakeFetcher.h"

using namespace platform;
using test::PublishedArchive;
using test::RawArchive;
using test::ZipArchive;
namespace fs = std::filesystem;

namespace {

// The status texts count in this unit, so one and a half of it reads 1.50MB.
constexpr int64_t MB = 1048576;

// Turns each call of the flow into one line of text, so a test can compare the whole order at
// once. Progress values go into a list of their own, which keeps floating-point numbers out of
// that comparison.
class RecordingUpdater : public IUpdater {
  public:
    void OnMessage(const std::string& msg) override { calls.push_back("message " + msg); }
    void OnProgress(float progress) override {
        calls.push_back("progress");
        progresses.push_back(progress);
    }
    void OnVersion(const std::string& ver) override { calls.push_back("version " + ver); }
    void OnUpdateFinish(bool result, const std::optional<std::string>& error) override {
        // The error follows only when there is one, so success reads "finish true" and nothing
        // more.
        calls.push_back(std::string("finish ") + (result ? "true" : "false") + (error ? " " + *error : ""));
    }
    std::vector<std::string> calls;
    std::vector<float> progresses;
};

const std::string kUnpacking = "message 正在解压资源中，请耐心等待！";
const std::string kServerError = "服务器暂时无法提供课程内容，请稍后重试。";

// The package manager over the real package system, with a temporary cache, fetching from a fake fetcher:
// packages are published there in their folders on the main content host, which is not the fallback host.
class AssetPackageMgrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure inside a helper ends just the helper; this wrapper also ends the set-up,
        // so that no test runs with `canvas` still null.
        ASSERT_NO_FATAL_FAILURE(packagestest::OpenProgressScreen(rt, packages, "http://main.test",
                                                                 "http://fallback.test", &canvas));
        // Drops the lines of the set-up, because one test demands an empty log.
        Log::TakeRecent();
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the static pointer never outlives `packages`.
        AssetPackageMgr::SetPackageSystem(nullptr);
        HttpsConfig::Use(HttpsConfig::Defaults());
        Navigation::SetNavigator(nullptr);
        Application::ResetQuit();
        GameStatic::MainPackageName = "HomePage";
        GameStatic::UpdateMode = UpdateMode::HostPlayMode;
    }

    static std::string Folder(const std::string& package, bool fallback = false) {
        // The hosts are read at the time of the call, so after HttpsConfig::Use the folders follow
        // the new addresses.
        return AssetPackageMgr::GetHostServerURL(
            fallback ? HttpsConfig::FallbackUrl() : HttpsConfig::ResourceUrl(), package);
    }
    // Both hosts get the same content. A test that wants a fault publishes first and then
    // overrides or fails single URLs.
    void Publish(const std::string& package, const std::vector<PublishedArchive>& archives,
                 const std::string& version = "v3", const std::map<std::string, std::string>& scenes = {}) {
        // The fallback host mirrors the main one.
        test::Publish(fetcher, Folder(package), package, version, archives, scenes);
        test::Publish(fetcher, Folder(package, true), package, version, archives, scenes);
    }
    static std::string FileUrl(const std::string& package, const PublishedArchive& a, bool fallback = false) {
        return Folder(package, fallback) + "/" + a.name;
    }
    // The requests of a file of `package`, on both hosts.
    int Fetches(const std::string& package, const std::string& file) const {
        // A retry can move to the other host, so only the sum over both tells how many times a
        // file was tried.
        return fetcher.Count(Folder(package) + "/" + file) +
               fetcher.Count(Folder(package, true) + "/" + file);
    }

    // Starts one update and steps the frame loop until `until` holds, by default until the flow has ended.
    void Update(const std::string& name = "PlaneWars", IUpdater* to = nullptr,
                const std::function<bool()>& until = {}) {
        // The flag is shared because the flow can outlive this call: with an `until` of its own,
        // Update returns while the flow is still running.
        auto done = std::make_shared<bool>(false);
        // A null `to` is replaced by the fixture's updater, so a test of the null updater has to
        // start the flow itself.
        rt.scheduler().Start(test::Track(AssetPackageMgr::UpdatePackage(name, to ? to : &updater), done),
                             nullptr, "test");
        // Remembered so that Settle can wait for flows that were left half done.
        flows.push_back(done);
        EXPECT_TRUE(::test::StepUntil(rt, until ? until : std::function<bool()>([done] { return *done; })))
            << name;
    }
    // Waits for this one flow and does not add it to `flows`.
    void RunToEnd(Task<void> flow) {
        auto done = std::make_shared<bool>(false);
        rt.scheduler().Start(test::Track(std::move(flow), done), nullptr, "test");
        EXPECT_TRUE(::test::StepUntil(rt, [done] { return *done; }));
    }
    // Steps until every flow started here has ended.
    void Settle() {
        // Flows that ended long ago still count as done, so this can be called repeatedly within
        // one test.
        EXPECT_TRUE(::test::StepUntil(
            rt, [&] { return std::all_of(flows.begin(), flows.end(), [](auto& f) { return *f; }); }));
    }
    bool DialogShown() const { return canvas->HotUpdateMessage->activeSelf(); }
    bool Reported(const RecordingUpdater& u, const std::string& call) const {
        return std::find(u.calls.begin(), u.calls.end(), call) != u.calls.end();
    }

    // Declared before the package system and so destroyed after it, as that system works in this
    // folder and holds a pointer to the fetcher.
    test::TempFolder dir{"pkgmgr"};
    test::FakeFetcher fetcher;
    // Retries at once: the spacing of retries is a test of its own.
    PackageSystem packages{
        {dir.path / "cache", dir.path / "builtin", &fetcher, {}, std::chrono::milliseconds(0)}};
    RecordingUpdater updater;
    // NOTE: after the package system: the flows it ends hold downloaders of that system.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    HotUpdateCanvas* canvas = nullptr;
    std::vector<std::shared_ptr<bool>> flows;
};

TEST_F(AssetPackageMgrTest, NothingToDownloadGoesStraightToTheFinishingStep) {
    Publish("PlaneWars", {});
    Update();
    // One request for the version and one for the manifest; with no archives listed there is
    // nothing else to fetch.
    ASSERT_EQ(fetcher.Requests().size(), 2u);
    // Only the start of the address is compared, because the ticks after "t=" differ on every run.
    EXPECT_EQ(fetcher.Requests()[0].url.rfind(Folder("PlaneWars") + "/PlaneWars.version?t=", 0), 0u)
        << "asked with the time ticks, so no cache answers";
    EXPECT_EQ(fetcher.Requests()[1].url, Folder("PlaneWars") + "/PlaneWars_v3.manifest.json");
    for (const auto& r : fetcher.Requests())
        EXPECT_EQ(r.timeoutSeconds, 60) << r.url;
    std::ifstream saved(dir.path / "cache" / "PlaneWars" / "version.txt");
    std::string version;
    saved >> version;
    EXPECT_EQ(version, "v3") << "the version is saved with the manifest";
    // The finishing step reports progress once by itself, so the bar is full even when nothing was
    // downloaded.
    EXPECT_EQ(updater.calls, (std::vector<std::string>{"version v3", "progress", kUnpacking, "finish true"}));
    EXPECT_EQ(updater.progresses, std::vector<float>{1.0f});
    EXPECT_FALSE(DialogShown());
}

TEST_F(AssetPackageMgrTest, ProgressReportsShowTheStatusLineAndTheBar) {
    PublishedArchive a = RawArchive(std::string(MB, 'a')), b = RawArchive(std::string(MB, 'b')),
                     c = RawArchive(std::string(MB, 'c'));
    Publish("PlaneWars", {a, b, c});
    // File a arrives whole, b stops at half and c brings nothing, which freezes the download at 1
    // + 0.5 + 0 = 1.5 of 3 MB.
    fetcher.Hold(FileUrl("PlaneWars", b), MB / 2);
    fetcher.Hold(FileUrl("PlaneWars", c));
    // One file counts as complete here, since b has not got its last byte.
    const std::string half = "message 正在下载第1/3个文件，总进度1.50MB/3.00MB";
    Update("PlaneWars", nullptr, [&] { return Reported(updater, half); });
    ASSERT_GE(updater.calls.size(), 2u);
    EXPECT_EQ(updater.calls[0], "version v3");
    EXPECT_EQ(updater.calls[1], "message 发现3个资源有更新，总计需要下载 3.00MB");
    auto at = std::find(updater.calls.begin(), updater.calls.end(), half);
    ASSERT_NE(at, updater.calls.end());
    // Makes sure there is an entry after the status line before the next check reads it.
    ASSERT_NE(at + 1, updater.calls.end());
    EXPECT_EQ(*(at + 1), "progress") << "the bar follows each status line";
    // 1.5 of 3 MB.
    EXPECT_FLOAT_EQ(updater.progresses.back(), 0.5f);

    fetcher.Release(FileUrl("PlaneWars", b));
    fetcher.Release(FileUrl("PlaneWars", c));
    Settle();
    // The first progress belongs to the last status line, the second to the finishing step, as in
    // the run with nothing to download.
    const std::vector<std::string> end = {"message 正在下载第3/3个文件，总进度3.00MB/3.00MB", "progress",
                                          "progress", kUnpacking, "finish true"};
    ASSERT_GE(updater.calls.size(), end.size());
    EXPECT_EQ(std::vector<std::string>(updater.calls.end() - end.size(), updater.calls.end()), end);
    // The bar may stand still but never moves back.
    EXPECT_TRUE(std::is_sorted(updater.progresses.begin(), updater.progresses.end()));
    EXPECT_FLOAT_EQ(updater.progresses.back(), 1.0f);
    EXPECT_FALSE(DialogShown());
    // A file counts as soon as its last byte is in, not once it has been checked and moved into place.
    for (const auto& call : updater.calls)
        EXPECT_TRUE(call.find("总进度3.00MB/3.00MB") == std::string::npos || call == end[0]) << call;
}

// Eighths are exact in binary, so they are true ties: 0.125 goes down to 0.12 and 0.375 up to
// 0.38, each to the even digit. Plain rounding half up would show 0.13 and 0.63. The thirds are no
// ties and round the usual way.
TEST_F(AssetPackageMgrTest, ProgressIsRoundedToTwoDecimalsWithTiesToEven) {
    struct Case {
        int64_t done;
        int64_t total;
        float shown;
    };
    int n = 0;
    for (const Case& c : std::vector<Case>{{1, 8, 0.12f},
                                           {3, 8, 0.38f},
                                           {5, 8, 0.62f},
                                           {7, 8, 0.88f},
                                           {1, 3, 0.33f},
                                           {2, 3, 0.67f},
                                           {8, 8, 1.0f}}) {
        // A package of one file; the fetcher holds the file after `done` of its bytes.
        const std::string package = "Round" + std::to_string(++n);
        // Each row has its own letter, so no two of these packages carry the same bytes.
        PublishedArchive file =
            RawArchive(std::string(static_cast<size_t>(c.total), static_cast<char>('a' + n)));
        Publish(package, {file});
        // In the last row the hold comes after all 8 bytes, and 1.0 is still reported, since a
        // file counts once its last byte is in.
        fetcher.Hold(FileUrl(package, file), static_cast<size_t>(c.done));
        // A recorder for each row, so that progresses[0] is the first report of this package and
        // not of an earlier one.
        RecordingUpdater u;
        Update(package, &u, [&] { return !u.progresses.empty(); });
        ASSERT_FALSE(u.progresses.empty()) << c.done << "/" << c.total;
        EXPECT_FLOAT_EQ(u.progresses[0], c.shown) << c.done << "/" << c.total;
        // The held flow has to end before the next row starts, otherwise its downloads would run
        // on beside it.
        fetcher.Release(FileUrl(package, file));
        Settle();
        EXPECT_EQ(u.calls.back(), "finish true") << c.done << "/" << c.total;
    }
}

TEST_F(AssetPackageMgrTest, AFailedFileShowsItsLineAndTheDownloadGoesOn) {
    PublishedArchive a = RawArchive("first file"), b = RawArchive("second file");
    Publish("PlaneWars", {a, b});
    // Just the first request on the main host fails, so one failure line is expected and the retry
    // must succeed.
    fetcher.FailFirst(FileUrl("PlaneWars", a), 1);
    Update();
    ASSERT_GE(updater.calls.size(), 3u);
    // Index 2 comes after the version line and the line that announces how much there is to
    // download.
    EXPECT_EQ(updater.calls[2], "message 下载" + a.name + "失败：connection refused");
    EXPECT_EQ(updater.calls.back(), "finish true");
    EXPECT_EQ(fetcher.Count(FileUrl("PlaneWars", a, true)), 1) << "the retry goes to the fallback host";
}

TEST_F(AssetPackageMgrTest, VersionOrManifestFailureShowsTheDialogWithItsOwnError) {
    const std::string versionUrl = Folder("PlaneWars") + "/PlaneWars.version";
    const std::string manifestUrl = Folder("PlaneWars") + "/PlaneWars_v3.manifest.json";
    struct Case {
        const char* what;
        std::string versionText;  // empty: not published
        std::string manifestText;
        std::string shown;
        bool versionReported;
    };
    // An empty text makes the main host answer 404. Nothing is published on the fallback host in
    // this test, so it answers 404 too, and the error names the fallback address because that was
    // asked last. The other two rows get an answer from the main host that is refused for its
    // content.
    for (const Case& c : std::vector<Case>{
             {"no manifest", "v3", "",
              Folder("PlaneWars", true) + "/PlaneWars_v3.manifest.json: HTTP status 404", true},
             {"no version", "", "", Folder("PlaneWars", true) + "/PlaneWars.version: HTTP status 404", false},
             {"a version that names a path", "../x", "", "bad version text from the server", false},
             {"the manifest of another package", "v3", test::ManifestJson("HomePage", "v3", {}),
              "the manifest is of HomePage v3", true},
         }) {
        SCOPED_TRACE(c.what);
        fetcher.Answer(versionUrl, c.versionText, c.versionText.empty() ? 404 : 200);
        fetcher.Answer(manifestUrl, c.manifestText, c.manifestText.empty() ? 404 : 200);
        // The fetcher counts over the whole test, so only a rise during this row shows that the
        // manifest was asked for.
        int manifestAsked = fetcher.Count(manifestUrl);
        RecordingUpdater u;
        // The flow ends as soon as the dialog is up. The finish call comes later, from the
        // dialog's callback, which the test runs by hand below.
        Update("PlaneWars", &u);
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(canvas->TextHotUpdateTitle->text, "无法获取服务器资源");
        EXPECT_EQ(canvas->TextHotUpdateContent->text, kServerError) << "a parent reads what kind of fault";
        EXPECT_EQ(canvas->TextHotUpdateDetail->text, c.shown) << "the technical detail below it";
        EXPECT_EQ(canvas->TextHotUpdateTextOk->text, "重新加载");
        EXPECT_EQ(canvas->TextHotUpdateTextNo->text, "退出软件");
        EXPECT_EQ(u.calls,
                  c.versionReported ? std::vector<std::string>{"version v3"} : std::vector<std::string>{});
        EXPECT_EQ(fetcher.Count(manifestUrl) > manifestAsked, c.versionReported)
            << "no manifest asked after a failed version";

        ASSERT_TRUE(canvas->OnComplete);
        canvas->OnComplete(HotUpdateCanvas::EventId::Ok);
        // The reported text has its own prefix, slightly longer than the dialog's title, followed
        // by the same technical detail.
        EXPECT_EQ(u.calls.back(), "finish false 无法获取服务器资源信息:" + c.shown);
        EXPECT_FALSE(Application::QuitRequested());
        // Hidden again, so that the next row cannot pass on the dialog of this one.
        canvas->HotUpdateMessage->SetActive(false);
    }
}

TEST_F(AssetPackageMgrTest, DownloadFailureShowsItsDialogAndItsSecondButtonQuits) {
    PublishedArchive lost = RawArchive("never served");
    Publish("PlaneWars", {lost});
    // Overrides what Publish served: the manifest still lists the file, but neither host has it.
    fetcher.Answer(FileUrl("PlaneWars", lost), "", 404);
    fetcher.Answer(FileUrl("PlaneWars", lost, true), "", 404);
    Update();
    EXPECT_EQ(Fetches("PlaneWars", lost.name), 4) << "one try and three retries";
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(canvas->TextHotUpdateTitle->text, "下载服务器资源失败");
    const std::string error = "failed to download " + lost.name + ": HTTP status 404";
    EXPECT_EQ(canvas->TextHotUpdateContent->text, kServerError);
    EXPECT_EQ(canvas->TextHotUpdateDetail->text, error);
    // The last entry must not start with "finish", because the result is reported only once a
    // button is pressed.
    EXPECT_NE(updater.calls.back().rfind("finish", 0), 0u) << "nothing finished yet";

    canvas->OnComplete(HotUpdateCanvas::EventId::No);
    // The quit request is static state, which TearDown resets.
    EXPECT_TRUE(Application::QuitRequested());
    // The same callback handles both buttons; called again with Ok, it reports the failure.
    canvas->OnComplete(HotUpdateCanvas::EventId::Ok);
    EXPECT_EQ(updater.calls.back(), "finish false 下载服务器资源失败:" + error);
}

// Each kind of fault gets its own explanation over the technical text, under the Part's titles and buttons.
TEST_F(AssetPackageMgrTest, TheDialogExplainsTheKindOfFaultAboveItsDetail) {
    struct Case {
        const char* what;
        std::function<void(const std::string& package, const PublishedArchive& file)> breakIt;
        std::string title;
        std::string explained;
        std::string detailHas;
    };
    // The counter gives every row a new package name, so nothing cached or set up by an earlier
    // row can hide the fault.
    int n = 0;
    for (const Case& c : std::vector<Case>{
             {"no connection",
              [&](const std::string&package, const PublishedArchive&) {
                  // One failure on each host is enough, because a version request is made once per
                  // address.
                  fetcher.FailFirst(Folder(package) + "/" + package + ".version", 1);
                  fetcher.FailFirst(Folder(package, true) + "/" + package + ".version", 1);
              },
              "无法获取服务器资源", "无法连接到服务器，请检查网络后重试。", "connection refused"},
             {"server error",
              [&](const std::string&package, const PublishedArchive&) {
                  fetcher.Answer(Folder(package) + "/" + package + "_v3.manifest.json", "oops", 500);
                  fetcher.Answer(Folder(package, true) + "/" + package + "_v3.manifest.json", "oops", 500);
              },
              "无法获取服务器资源", kServerError, "HTTP status 500"},
             {"bad manifest",
              [&](const std::string&package, const PublishedArchive&) {
                  // Only the main host is changed. The fallback still serves a good manifest, so
                  // the dialog shows that a manifest that arrives but cannot be read does not lead
                  // on to the other host.
                  fetcher.Answer(Folder(package) + "/" + package + "_v3.manifest.json", "[1, 2]");
              },
              "无法获取服务器资源", kServerError, "bad manifest: not a JSON object"},
             {"damaged download",
              [&](const std::string&package, const PublishedArchive&file) {
                  // The wrong content has the right length, so it is the hash that gives it away
                  // and not the size.
                  fetcher.Answer(FileUrl(package, file), std::string(file.bytes.size(), 'x'));
                  fetcher.Answer(FileUrl(package, file, true), std::string(file.bytes.size(), 'x'));
              },
              "下载服务器资源失败", "下载的课程内容已损坏，请重新加载。", "sha256 mismatch"},
         }) {
        SCOPED_TRACE(c.what);
        const std::string package = "Kind" + std::to_string(++n);
        PublishedArchive file = RawArchive("content of " + package);
        Publish(package, {file});
        // Has to follow Publish, which would otherwise put the good answers back.
        c.breakIt(package, file);
        RecordingUpdater u;
        Update(package, &u);
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(canvas->TextHotUpdateTitle->text, c.title);
        EXPECT_EQ(canvas->TextHotUpdateContent->text, c.explained);
        // Only a part is compared, because the detail may also name an address or a file.
        EXPECT_NE(canvas->TextHotUpdateDetail->text.find(c.detailHas), std::string::npos)
            << canvas->TextHotUpdateDetail->text;
        EXPECT_EQ(canvas->TextHotUpdateTextOk->text, "重新加载");
        EXPECT_EQ(canvas->TextHotUpdateTextNo->text, "退出软件");
        canvas->HotUpdateMessage->SetActive(false);
    }
}

// A server that takes the request and does not answer: the status line says what the app waits for.
TEST_F(AssetPackageMgrTest, AnUnansweredRequestSaysItIsConnecting) {
    Publish("PlaneWars", {});
    const std::string versionUrl = Folder("PlaneWars") + "/PlaneWars.version";
    fetcher.Hold(versionUrl);
    // Returns once the version request is out and unanswered; the flow is still waiting.
    Update("PlaneWars", nullptr, [&] { return fetcher.InFlight() == 1; });
    // Ten frames are about a sixth of a second, too short for the waiting line to appear.
    for (int i = 0; i < 10; ++i)
        rt.Step(::test::kFrameSeconds);
    EXPECT_TRUE(updater.calls.empty()) << "a quick answer shows nothing";
    for (int i = 0; i < 30; ++i)
        rt.Step(::test::kFrameSeconds);
    // After 40 frames, about two thirds of a second, the line is there, and exactly once although
    // the wait goes on.
    EXPECT_EQ(updater.calls, std::vector<std::string>{"message 正在连接服务器…"});
    fetcher.Release(versionUrl);
    Settle();
    EXPECT_EQ(updater.calls.back(), "finish true");
}

// A file's failure line is shown at once and stays readable for three seconds before progress takes the
// line back; progress lines then come at most ten times a second.
TEST_F(AssetPackageMgrTest, TheStatusLineKeepsAFailureReadableAndChangesAtMostTenTimesASecond) {
    PublishedArchive a = RawArchive(std::string(MB, 'a')), c = RawArchive("fails once");
    Publish("PlaneWars", {a, c});
    // The hold grows by 1000 bytes a frame. Over the 250 frames below it gets to 251000, well
    // under the 1048576 bytes of the file, so the download cannot finish early.
    size_t sent = 1000;
    fetcher.Hold(FileUrl("PlaneWars", a), sent);
    fetcher.FailFirst(FileUrl("PlaneWars", c), 1);
    const std::string failure = "message 下载" + c.name + "失败：connection refused";
    Update("PlaneWars", nullptr, [&] { return Reported(updater, failure); });
    // Looks back past progress entries to the newest message, which is the text now on the status
    // line. Gives an empty text if there was none.
    auto lastMessage = [&] {
        for (auto it = updater.calls.rbegin(); it != updater.calls.rend(); ++it)
            if (it->rfind("message ", 0) == 0) return *it;
        return std::string();
    };
    // Counts only the lines about a running download, not the announcement or failure lines.
    auto messages = [&] {
        return std::count_if(updater.calls.begin(), updater.calls.end(),
                             [](const std::string& m) { return m.rfind("message 正在下载", 0) == 0; });
    };
    // Every frame brings bytes of `a`, so every frame reports progress.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            sent += 1000;
            // Holding the same address again with a larger count lets the next bytes through.
            fetcher.Hold(FileUrl("PlaneWars", a), sent);
            rt.Step(::test::kFrameSeconds);
        }
    };
    frames(150);
    EXPECT_EQ(lastMessage(), failure) << "two and a half seconds on, the failure is still on the line";
    // 190 frames in all are about 3.2 seconds, just past the three seconds a failure keeps the
    // line.
    frames(40);
    EXPECT_EQ(lastMessage().rfind("message 正在下载", 0), 0u) << "progress has the line again";
    // Taken after the failure line has given way, so the 60 frames that follow measure the pace of
    // progress lines alone.
    const auto before = messages();
    frames(60);
    const auto shown = messages() - before;
    EXPECT_GE(shown, 5) << "60 reports in a second";
    // At one line each tenth of a second, a second holds about ten; one more is allowed because
    // the window may start right before a line is due.
    EXPECT_LE(shown, 11) << "60 reports in a second";
    fetcher.Release(FileUrl("PlaneWars", a));
    Settle();
    EXPECT_EQ(updater.calls.back(), "finish true");
}

TEST_F(AssetPackageMgrTest, FilesComeTenAtATimeWithTheMinuteTimeOut) {
    std::vector<PublishedArchive> files;
    // Twelve files are two more than may run at once, so the limit has to show.
    for (int i = 0; i < 12; ++i)
        files.push_back(RawArchive("file " + std::to_string(i)));
    Publish("PlaneWars", files);
    for (const auto& f : files)
        fetcher.Hold(FileUrl("PlaneWars", f));
    Update("PlaneWars", nullptr, [&] { return fetcher.InFlight() == 10; });
    // A few more frames, in which an eleventh request would start if nothing held it back.
    for (int i = 0; i < 5; ++i)
        rt.Step(::test::kFrameSeconds);
    EXPECT_EQ(fetcher.InFlight(), 10u);
    for (const auto& f : files)
        fetcher.Release(FileUrl("PlaneWars", f));
    Settle();
    // The highest count over the whole run, so it also covers the moment when finished files make
    // room for the last two.
    EXPECT_EQ(fetcher.MaxInFlight(), 10u);
    for (const auto& r : fetcher.Requests())
        EXPECT_EQ(r.timeoutSeconds, 60) << r.url;
    EXPECT_EQ(updater.calls.back(), "finish true");
}

TEST_F(AssetPackageMgrTest, SetUpCreatesInitialisesOnceAndLogsTheAddresses) {
    GameStatic::MainPackageName = "HomePage";
    Publish("HomePage", {});
    Update("HomePage");
    ResourcePackage* home = packages.TryGetPackage("HomePage");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(packages.GetDefaultPackage(), home);
    EXPECT_EQ(packages.TryGetPackage("PlaneWars"), nullptr) << "only the package asked for is made";
    std::string main = Folder("HomePage");
    std::string fallback = Folder("HomePage", true);
    // Count takes the beginning of an address, which is why the changing ticks can be left off.
    EXPECT_EQ(fetcher.Count(main + "/HomePage.version?t="), 1);
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged |= line.level == LogLevel::Info &&
                  line.text == "平台Android\n主要地址:" + main + "\n备用地址:" + fallback;
    EXPECT_TRUE(logged);

    // Set up once: the files folder that set-up makes is not made again by the second update; the version
    // is asked each time, from the fallback host when the main one fails.
    ASSERT_TRUE(fs::is_directory(dir.path / "cache" / "HomePage" / "files"));
    // With the folder removed, its absence after the second update proves that set-up did not run
    // again.
    fs::remove_all(dir.path / "cache" / "HomePage" / "files");
    fetcher.FailFirst(main + "/HomePage.version", 1);
    Update("HomePage");
    EXPECT_FALSE(fs::exists(dir.path / "cache" / "HomePage" / "files"));
    EXPECT_EQ(fetcher.Count(fallback + "/HomePage.version?t="), 1);
    // The fixture's updater keeps its lines over both updates, hence two.
    EXPECT_EQ(std::count(updater.calls.begin(), updater.calls.end(), "finish true"), 2);
    EXPECT_FALSE(DialogShown());

    // Not the main package: not made the default. A failed initialisation is tried again.
    std::ofstream(dir.path / "cache" / "PlaneWars") << "a file where the cache folder would go";
    Publish("PlaneWars", {});
    Update();
    // The first attempt failed and left the dialog open.
    canvas->HotUpdateMessage->SetActive(false);
    Update();
    EXPECT_EQ(packages.GetDefaultPackage(), home);
    int failures = 0;
    for (auto& line : Log::TakeRecent())
        failures += line.level == LogLevel::Error &&
                    line.text.rfind("package PlaneWars: cannot create the cache folder", 0) == 0;
    // One error line for each of the two updates: the failed set-up was not remembered as done.
    EXPECT_EQ(failures, 2);
}

TEST_F(AssetPackageMgrTest, AnUnchangedVersionWritesNothingAndANewOneWritesTheManifestFirst) {
    PublishedArchive a = RawArchive("kept file");
    Publish("PlaneWars", {a});
    Update();
    const fs::path cache = dir.path / "cache" / "PlaneWars";
    // The inode and time of both files after the first update, to be compared with their state
    // after the next ones.
    struct stat manifestBefore {
    }, versionBefore{};
    ASSERT_EQ(::stat((cache / "manifest.json").c_str(), &manifestBefore), 0);
    ASSERT_EQ(::stat((cache / "version.txt").c_str(), &versionBefore), 0);
    // The published version is still v3, so the cache already matches it.
    Update();
    ASSERT_EQ(updater.calls.back(), "finish true");
    struct stat manifestAfter {
    }, versionAfter{};
    ASSERT_EQ(::stat((cache / "manifest.json").c_str(), &manifestAfter), 0);
    ASSERT_EQ(::stat((cache / "version.txt").c_str(), &versionAfter), 0);
    // Every save replaces the file by a new one: the same inode means it was not written.
    EXPECT_EQ(manifestAfter.st_ino, manifestBefore.st_ino);
    EXPECT_EQ(versionAfter.st_ino, versionBefore.st_ino);

    // A new version: the manifest is written before the marker that names it.
    Publish("PlaneWars", {a}, "v4");
    Update();
    ASSERT_EQ(updater.calls.back(), "finish true");
    ASSERT_EQ(::stat((cache / "manifest.json").c_str(), &manifestAfter), 0);
    ASSERT_EQ(::stat((cache / "version.txt").c_str(), &versionAfter), 0);
    EXPECT_NE(manifestAfter.st_ino, manifestBefore.st_ino);
    // Both times are turned into nanoseconds to compare them as single numbers. Equal is accepted,
    // because two quick writes can fall on the same tick of the file system's clock.
    EXPECT_LE(manifestAfter.st_mtim.tv_sec * 1000000000LL + manifestAfter.st_mtim.tv_nsec,
              versionAfter.st_mtim.tv_sec * 1000000000LL + versionAfter.st_mtim.tv_nsec);
}

TEST_F(AssetPackageMgrTest, TheFallbackIsAskedOnlyWhenItIsAnotherAddress) {
    HttpsConfig::Hosts hosts = HttpsConfig::Defaults();
    // Both addresses are set alike before anything is published, and Folder builds the URL below
    // from them.
    hosts.ResourceUrl = "http://main.test";
    hosts.FallbackUrl = "http://main.test";
    HttpsConfig::Use(hosts);
    const std::string versionUrl = Folder("PlaneWars") + "/PlaneWars.version";
    fetcher.Answer(versionUrl, "", 404);
    Update();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(fetcher.Count(versionUrl + "?t="), 1) << "the same address is not asked twice";
}

TEST_F(AssetPackageMgrTest, OfflineModeSetsUpFromTheBuiltInFilesAndOnlyFinishes) {
    GameStatic::UpdateMode = UpdateMode::OfflinePlayMode;
    // In this mode the manifest comes from the built-in folder, so it has to be there before the
    // update starts.
    fs::create_directories(dir.path / "builtin" / "PlaneWars");
    std::ofstream(dir.path / "builtin" / "PlaneWars" / "manifest.json")
        << test::ManifestJson("PlaneWars", "1", {});
    Update();
    // There is no version line, because no server was asked for one.
    EXPECT_EQ(updater.calls, (std::vector<std::string>{"progress", kUnpacking, "finish true"}));
    ASSERT_NE(packages.TryGetPackage("PlaneWars"), nullptr);
    EXPECT_EQ(packages.TryGetPackage("PlaneWars")->InitializeStatus(), EOperationStatus::Succeed);
    EXPECT_TRUE(fetcher.Requests().empty()) << "no server is asked";
    EXPECT_TRUE(Log::TakeRecent().empty()) << "no addresses in the other modes";
}

TEST_F(AssetPackageMgrTest, NullUpdaterIsSkipped) {
    PublishedArchive a = RawArchive("the only file");
    Publish("PlaneWars", {a});
    // The failure makes the flow pass the point where it would report a message, not only the
    // progress and finish steps.
    fetcher.FailFirst(FileUrl("PlaneWars", a), 1);
    auto done = std::make_shared<bool>(false);
    // Started directly, since the Update helper would put the fixture's updater in place of null.
    rt.scheduler().Start(test::Track(AssetPackageMgr::UpdatePackage("PlaneWars", nullptr), done), nullptr,
                         "test");
    EXPECT_TRUE(::test::StepUntil(rt, [done] { return *done; }));
    // The failed try and its retry.
    EXPECT_EQ(Fetches("PlaneWars", a.name), 2);
    EXPECT_TRUE(fs::exists(dir.path / "cache" / "PlaneWars" / "files" / a.name));
}

TEST_F(AssetPackageMgrTest, SceneLoadsFromTheNamedPackageThenUnloadsTheMainPackage) {
    PublishedArchive plane = ZipArchive({{"Assets/x.scene.json", R"({"objects":[{"name":"PlaneRoot"}]})"}});
    PublishedArchive home = ZipArchive({{"Assets/y.scene.json", R"({"objects":[{"name":"HomeRoot"}]})"}});
    // The map tells which archive holds the scene; the scene's path is all that the load below is
    // given.
    Publish("PlaneWars", {plane}, "v3", {{"Assets/x.scene.json", plane.name}});
    Publish("HomePage", {home}, "v3", {{"Assets/y.scene.json", home.name}});
    Update("PlaneWars");
    Update("HomePage");
    ASSERT_EQ(updater.calls.back(), "finish true");

    // A built-in asset that nothing holds any more: the unloading after the scene load drops it.
    std::weak_ptr<Asset> unheld = rt.resources().LoadAsset("Pictures/Heads/Head3", typeid(Texture2D));
    // The temporary pointer is already gone at this point, so it is the resource system that still
    // keeps the asset alive.
    ASSERT_FALSE(unheld.expired());
    // The second argument false means a single load, which replaces the scenes already open.
    RunToEnd(AssetPackageMgr::LoadSceneAsync("Assets/x.scene.json", false, "PlaneWars"));
    EXPECT_TRUE(unheld.expired()) << "the unused built-in assets are unloaded";
    ASSERT_NE(rt.scenes().ActiveScene(), nullptr);
    EXPECT_EQ(rt.scenes().ActiveScene()->name(), "x");
    EXPECT_EQ(rt.scenes().GetSceneByName("InitScene"), nullptr) << "a single load replaces the scenes";
    EXPECT_NE(rt.scenes().FindByPath("PlaneRoot"), nullptr);
    // The main package by default, beside the loaded scene.
    RunToEnd(AssetPackageMgr::LoadSceneAsync("Assets/y.scene.json", true));
    EXPECT_NE(rt.scenes().GetSceneByName("y"), nullptr);
    // The additive load must leave the earlier scene in place.
    EXPECT_NE(rt.scenes().GetSceneByName("x"), nullptr);

    AssetPackageMgr::ClearPackageSandbox("PlaneWars");
    EXPECT_FALSE(fs::exists(dir.path / "cache" / "PlaneWars"));
    // Clearing is limited to the named package.
    EXPECT_TRUE(fs::exists(dir.path / "cache" / "HomePage"));
    // Packages that do not exist: nothing happens but a log line for the load.
    AssetPackageMgr::RemoveUnusedAssets("Nope");
    AssetPackageMgr::ClearPackageSandbox("Nope");
    // Emptied after the two calls above, so that the errors gathered below come from the load
    // alone.
    Log::TakeRecent();
    RunToEnd(AssetPackageMgr::LoadSceneAsync("Assets/z.scene.json", false, "Nope"));
    std::vector<std::string> errors;
    for (auto& line : Log::TakeRecent())
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    EXPECT_EQ(errors, std::vector<std::string>{"LoadSceneAsync: 资源包不存在:Nope"});
    EXPECT_NE(rt.scenes().GetSceneByName("y"), nullptr) << "the loaded scenes stay";
    // Asking for an unknown package must not create it as a side effect.
    EXPECT_TRUE(packages.TryGetPackage("Nope") == nullptr);
}

TEST(AssetPackageServicesTest, FolderUrlGetsTheSuffixOnceAndRemoteFilesLieUnderIt) {
    const std::string suffix = "/Tervane/Android/" + CommonTools::GetVersion() + "/PlaneWars";
    struct Case {
        std::string base;
        std::string folder;
    };
    // Only a base that already ends in the suffix is left as it is. In the third row the suffix
    // stands before "/x" and so is added again; an empty base gives the suffix alone.
    for (const Case& c : std::vector<Case>{
             {"http://cdn.example", "http://cdn.example" + suffix},
             {"http://cdn.example" + suffix, "http://cdn.example" + suffix},
             {"http://cdn.example" + suffix + "/x", "http://cdn.example" + suffix + "/x" + suffix},
             {"", suffix}})
        EXPECT_EQ(AssetPackageMgr::GetHostServerURL(c.base, "PlaneWars"), c.folder) << c.base;

    RemoteServices remote("http://a/P", "http://b/P");
    // The file name is joined to the folder with a single slash, and the two hosts are kept apart.
    EXPECT_EQ(remote.GetRemoteMainURL("f.bundle"), "http://a/P/f.bundle");
    EXPECT_EQ(remote.GetRemoteFallbackURL("f.bundle"), "http://b/P/f.bundle");
    EXPECT_EQ(FileStreamDecryption::GetManagedReadBufferSize(), 1024u);
}

}  // namespace
