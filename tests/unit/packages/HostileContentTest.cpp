// The package manager against a hostile or broken content server on loopback: each case starts from a good
// version in the cache, publishes a bad next version, and shows that the update fails with the dialog of its
// kind while the cached version stays whole and active, with nothing downloaded left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/Navigation.h"
#include "packages/AssetPackageMgr.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "unit/packages/ProgressScreen.h"
#include "unit/packages/PublishedPackages.h"

using namespace platform;
using test::PublishedArchive;
using test::ZipArchive;
namespace fs = std::filesystem;

namespace {

const std::string kScene = "Assets/HotUpdateResources/Hostile/Main.scene.json";
const std::string kSceneText = R"({"objects":[{"name":"Root"}]})";
// Another good scene: an archive of it is another file.
const std::string kOtherScene = R"({"objects":[{"name":"Root","children":[{"name":"Child"}]}]})";

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that compare two reads must make sure the first was not empty.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records what the update driver is told. `finished` becomes true only on a successful finish, so
// false covers both a reported failure and an update that never reported its end.
class NoUpdater : public IUpdater {
  public:
    void OnMessage(const std::string& msg) override { messages.push_back(msg); }
    void OnProgress(float) override {}
    void OnVersion(const std::string&) override {}
    void OnUpdateFinish(bool result, const std::optional<std::string>&) override { finished = result; }
    std::vector<std::string> messages;
    bool finished = false;
};

// One row of the table: how to publish version 2, and what the progress screen must show
// afterwards. The publish function gets the live cached package as well, so a case can change its
// limits.
struct HostileCase {
    const char* name;
    // Publishes version 2 on the server; `good` is version 1's archive, already in the cache.
    std::function<void(test::LoopbackHttpServer& server, const std::string& folder,
                       const std::string& package, const PublishedArchive& good, ResourcePackage& cached)>
        publish;
    // Empty: the update succeeds. Else the dialog's title and explanation.
    std::string title;
    std::string explained;
    // What the detail line says.
    std::string detailHas;
};

// GoogleTest prints a parameter through this operator when a case fails. It has to be in the
// namespace of HostileCase to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
    return out << c.name;
}

// The first two are dialog titles, the next two explanations. In the table kNoResource goes with
// kServer, for a manifest that is refused, while kDownloadFailed goes with kDamaged or with the
// message about storage space.
const std::string kDownloadFailed = "下载服务器资源失败";
const std::string kNoResource = "无法获取服务器资源";
const std::string kDamaged = "下载的课程内容已损坏，请重新加载。";
const std::string kServer = "服务器暂时无法提供课程内容，请稍后重试。";

// Publishes version 2 as three kinds of answer: the version file, the manifest, and one body for
// each archive given. The manifest text is taken as it is, so it may disagree with the archives or
// name one that is not in the list; a caller that leaves an archive out answers for its name
// itself.
void Serve(test::LoopbackHttpServer& server, const std::string& folder, const std::string& package,
           const std::string& manifest, const std::vector<PublishedArchive>& archives) {
    server.Answer(folder + "/" + package + ".version", 200, "2\n");
    server.Answer(folder + "/" + package + "_2.manifest.json", 200, manifest);
    for (const auto& a : archives)
        server.Answer(folder + "/" + a.name, 200, a.bytes, "application/octet-stream");
}

// Version 2 of `package`: the archives, the scene in the last of them.
void Publish2(test::LoopbackHttpServer& server, const std::string& folder, const std::string& package,
              const std::vector<PublishedArchive>& archives) {
    // The list must not be empty, because back() names the archive that the manifest gives for the
    // scene.
    Serve(server, folder, package,
          test::ManifestJson(package, "2", archives, {{kScene, archives.back().name}}), archives);
}

// A manifest entry of `a` with another declared size.
std::string WithSize(std::string manifest, const PublishedArchive& a, int64_t size) {
    // The text must match the way ManifestJson writes the field, and the first match is the one
    // replaced. If there is none, find gives npos and replace throws std::out_of_range, so the
    // case ends there and does not go on with an unaltered manifest.
    const std::string from = "\"size\":" + std::to_string(a.bytes.size());
    manifest.replace(manifest.find(from), from.size(), "\"size\":" + std::to_string(size));
    return manifest;
}

// Each row ends with the title, the explanation and a part of the detail line. The detail tells
// apart the many cases that share a dialog, so a case cannot pass by failing for another row's
// reason.
const HostileCase kCases[] = {
    {"a 10 TB file served by an endless body",
     [](auto& server, auto& folder, auto& package, auto& good, auto&) {
         PublishedArchive huge = ZipArchive({{kScene, kOtherScene}});
         // The made-up name differs from that of the cached archive, so version 2 really needs a
         // new file.
         huge.name = std::string(64, 'e') + ".bundle";
         std::string manifest = test::ManifestJson(package, "2", {good, huge}, {{kScene, huge.name}});
         // No archive bodies are passed, since the only body for this name is the endless one set
         // up next. The good archive is listed in the manifest too, but is already in the cache.
         Serve(server, folder, package, WithSize(manifest, huge, 10'000'000'000'000), {});
         server.AnswerEndless(folder + "/" + huge.name);
     },
     kNoResource, kServer, "over the limit"},
    {"an endless body for a file of declared size",
     [](auto& server, auto& folder, auto& package, auto&, auto&) {
         // Here the manifest is truthful and only the body is wrong: it goes on past the declared
         // size, so the size has to be enforced while receiving.
         PublishedArchive small = ZipArchive({{kScene, kOtherScene}});
         Publish2(server, folder, package, {small});
         server.AnswerEndless(folder + "/" + small.name);
     },
     kDownloadFailed, kDamaged, "larger than the manifest says"},
    {"the cached archive's name with another size",
     [](auto& server, auto& folder, auto& package, auto& good, auto&) {
         // The manifest keeps the name and the CRC of the cached archive and declares one byte
         // more. Taking the file from the cache by name alone would miss the contradiction.
         std::string manifest = test::ManifestJson(package, "2", {good}, {{kScene, good.name}});
         Serve(server, folder, package, WithSize(manifest, good, static_cast<int64_t>(good.bytes.size()) + 1),
               {good});
     },
     kNoResource, kServer, "unlike the archive of that name"},
    {"a disk without room for the download",
     [](auto& server, auto& folder, auto& package, auto&, auto& cached) {
         // SetLimits replaces the whole set, so checkArchives has to be switched on again as in
         // Options.
         PackageLimits limits;
         limits.checkArchives = true;
         // 2^60 bytes is about 1.15 * 10^18, more free space than a test machine's disk has, so
         // the shortage does not depend on the machine.
         limits.minFreeBytes = int64_t(1) << 60;
         cached.SetLimits(limits);
         Publish2(server, folder, package,
                  {ZipArchive({{kScene, kOtherScene}, {"Assets/more.txt", "more"}})});
     },
     kDownloadFailed, "设备存储空间不足，请清理空间后重试。", "not enough space"},
    {"a scene entry that inflates a thousandfold",
     [](auto& server, auto& folder, auto& package, auto&, auto&) {
         // 64u << 20 is 67,108,864 spaces. Deflate shrinks such a run to roughly a thousandth, so
         // a tiny download would unpack to 64 MiB.
         Publish2(server, folder, package, {ZipArchive({{kScene, std::string(64u << 20, ' ')}})});
     },
     kDownloadFailed, kDamaged, "times the archive's size"},
    {"a scene file over the text limit",
     [](auto& server, auto& folder, auto& package, auto&, auto&) {
         // Letters that compress only a few times, as real text does: under every ratio limit.
         std::string pad(5u << 20, 'a');
         uint32_t seed = 1;
         // A fixed generator gives the same letters on each run; unsigned overflow simply wraps.
         // From seed 1 the first step gives 1103527590, whose upper 16 bits are 16838, and 16838 %
         // 26 = 16 makes the first letter 'q'.
         for (char& ch : pad) {
             seed = seed * 1103515245u + 12345u;
             ch = static_cast<char>('a' + (seed >> 16) % 26);
         }
         // The padding is letters only, so it needs no escaping and the scene stays valid JSON.
         // Size is the one thing left to refuse it for.
         std::string big = R"({"objects":[],"pad":")" + pad + "\"}";
         Publish2(server, folder, package, {ZipArchive({{kScene, big}})});
     },
     kDownloadFailed, kDamaged, "over the limit"},
    {"an archive with a bad CRC",
     [](auto& server, auto& folder, auto& package, auto&, auto&) {
         PublishedArchive a = ZipArchive({{kScene, kOtherScene}});
         // Flipping one bit always gives a different value, while the bytes served stay a good
         // archive.
         a.crc ^= 1;
         Publish2(server, folder, package, {a});
     },
     kDownloadFailed, kDamaged, "CRC mismatch"},
    {"an archive that is not a zip",
     [](auto& server, auto& folder, auto& package, auto&, auto&) {
         // With the right CRC of its bytes, so that only the zip reader can tell.
         PublishedArchive a = test::RawArchive(std::string(4096, 'z'));
         // The CRC covers the unscrambled bytes, so a copy is unscrambled to compute it and
         // a.bytes stays as it is served.
         std::string plain = a.bytes;
         BundleStream::Unscramble(reinterpret_cast<uint8_t*>(plain.data()), plain.size());
         a.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(plain.data()), plain.size()));
         Publish2(server, folder, package, {a});
     },
     kDownloadFailed, kDamaged, "Not a zip archive"},
    {"a scene that is not JSON",
     [](auto& server, auto& folder, auto& package, auto&, auto&) {
         // The zip and its CRC are right and only the scene text breaks off after "name":, so the
         // fault can be found only by parsing the entry.
         Publish2(server, folder, package, {ZipArchive({{kScene, R"({"objects":[{"name":)"}})});
     },
     kDownloadFailed, kDamaged, "is not a JSON object"},
    {"an archive of 10,000 entries is still good content",
     [](auto& server, auto& folder, auto& package, auto&, auto&) {
         std::vector<std::pair<std::string, std::string>> entries;
         // With the scene this makes 10,001 entries. The empty title below sends the test into its
         // success branch, which guards against limits so tight that they refuse real content.
         for (int i = 0; i < 10000; ++i)
             entries.emplace_back("Assets/many/e" + std::to_string(i) + ".txt", std::to_string(i));
         entries.emplace_back(kScene, kOtherScene);
         Publish2(server, folder, package, {ZipArchive(entries)});
     },
     "", "", ""},
};

// Members are built in the order declared and destroyed in reverse, so the runtime goes first,
// then the package system, its folder and the server. Each case gets a fresh set.
class HostileContentTest : public ::testing::TestWithParam<HostileCase> {
  protected:
    void SetUp() override {
        // One address: a failure is not asked again of a fallback that is the same server.
        ASSERT_NO_FATAL_FAILURE(
            packagestest::OpenProgressScreen(rt, packages, server.Url(), server.Url(), &canvas));
    }
    void TearDown() override {
        // Member destructors run after TearDown, so the package manager lets go of the package
        // system while it is still alive.
        AssetPackageMgr::SetPackageSystem(nullptr);
        HttpsConfig::Use(HttpsConfig::Defaults());
        Application::ResetQuit();
    }

    // Runs one update to its end by stepping the runtime until the tracked task sets the flag. The
    // flag is shared with the task, so it stays valid even if StepUntil gives up first. The
    // updater is passed by address and must outlive the update.
    void Update(NoUpdater& updater) {
        auto done = std::make_shared<bool>(false);
        rt.scheduler().Start(test::Track(AssetPackageMgr::UpdatePackage(package, &updater), done), nullptr,
                             "test");
        EXPECT_TRUE(::test::StepUntil(rt, [done] { return *done; }));
    }

    // Static, because it is called to initialize `packages` while the fixture is still being
    // built. The test uses it again at the end to get the same limits.
    static PackageSystemOptions Options(const fs::path& root) {
        PackageSystemOptions options{
            root / "cache", root / "builtin", nullptr, {}, std::chrono::milliseconds(0)};
        options.limits.checkArchives = true;
        return options;
    }

    const std::string package = "Hostile";
    test::LoopbackHttpServer server;
    test::TempFolder dir{"hostile"};
    PackageSystem packages{Options(dir.path)};
    // NOTE: after the package system: the flows it ends hold downloaders of that system.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    HotUpdateCanvas* canvas = nullptr;
};

// Goes through three updates on one cache: version 1 succeeds, version 2 is published by the case
// and normally fails, and version 1 is then offered again. The first must fully succeed, or the
// later checks would have no cached version to compare with.
TEST_P(HostileContentTest, TheUpdateFailsWithItsDialogAndTheCachedVersionStaysWhole) {
    const HostileCase& c = GetParam();
    // The server's answers are set by path, so the base address is cut off the front of the full
    // URL.
    const std::string folder =
        AssetPackageMgr::GetHostServerURL(server.Url(), package).substr(server.Url().size());
    PublishedArchive good = ZipArchive({{kScene, kSceneText}});
    server.Answer(folder + "/" + package + ".version", 200, "1\n");
    server.Answer(folder + "/" + package + "_1.manifest.json", 200,
                  test::ManifestJson(package, "1", {good}, {{kScene, good.name}}));
    server.Answer(folder + "/" + good.name, 200, good.bytes, "application/octet-stream");
    {
        NoUpdater first;
        Update(first);
        ASSERT_TRUE(first.finished);
        ResourcePackage* cached = packages.TryGetPackage(package);
        ASSERT_NE(cached, nullptr);
        auto loaded = std::make_shared<bool>(false);
        // Loading the scene shows that version 1 can be used and was not merely downloaded; the
        // saved version is checked after that.
        rt.scheduler().Start(test::Track(AssetPackageMgr::LoadSceneAsync(kScene, false, package), loaded),
                             nullptr, "test");
        ASSERT_TRUE(::test::StepUntil(rt, [loaded] { return *loaded; }));
        ASSERT_EQ(cached->SavedManifestVersion(), "1");
    }
    const fs::path cache = dir.path / "cache" / package;
    // Taken before version 2 is published, to be compared byte for byte afterwards. The check for
    // empty text matters because a missing manifest would otherwise equal a missing one later.
    const std::string v1Manifest = ReadFile(cache / "manifest.json");
    ASSERT_FALSE(v1Manifest.empty());
    canvas = HotUpdateCanvas::Instance.Get();
    ASSERT_NE(canvas, nullptr);

    c.publish(server, folder, package, good, *packages.TryGetPackage(package));
    NoUpdater updater;
    Update(updater);
    ResourcePackage* p = packages.TryGetPackage(package);
    // Good content leaves the dialog closed. The checks below expect version 1 still in the cache,
    // so this branch returns before them.
    if (c.title.empty()) {
        EXPECT_TRUE(updater.finished);
        EXPECT_FALSE(canvas->HotUpdateMessage->activeSelf()) << canvas->TextHotUpdateDetail->text;
        return;
    }
    ASSERT_TRUE(canvas->HotUpdateMessage->activeSelf());
    EXPECT_EQ(canvas->TextHotUpdateTitle->text, c.title);
    EXPECT_EQ(canvas->TextHotUpdateContent->text, c.explained);
    // Only a part is looked for, and the full text is printed when it is absent.
    EXPECT_NE(canvas->TextHotUpdateDetail->text.find(c.detailHas), std::string::npos)
        << canvas->TextHotUpdateDetail->text;
    EXPECT_FALSE(updater.finished);
    // The version in the cache is the first one, whole: its manifest and its archive, and nothing else.
    EXPECT_EQ(ReadFile(cache / "manifest.json"), v1Manifest);
    EXPECT_EQ(ReadFile(cache / "version.txt"), "1");
    EXPECT_EQ(p->SavedManifestVersion(), "1");
    EXPECT_EQ(ReadFile(cache / "files" / good.name), good.bytes) << "the good archive is kept";
    // The full set of names is compared, so a partial or temporary file under any name in this
    // folder fails the test.
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(cache / "files"))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, std::set<std::string>{good.name}) << "no downloaded or partial file is kept";
    // An endless body was cut off within a few blocks of what the client would take.
    EXPECT_LT(server.EndlessBytesSent(), int64_t(64) << 20);
    // The next update against the good server opens the cached version again.
    server.Reset();
    // Only the version file and the manifest are answered again, not the archive, so the update
    // has to open the cached file.
    server.Answer(folder + "/" + package + ".version", 200, "1\n");
    server.Answer(folder + "/" + package + "_1.manifest.json", 200,
                  test::ManifestJson(package, "1", {good}, {{kScene, good.name}}));
    // The failed update left its dialog open; it is closed by hand here, without pressing a button
    // that would reload or quit.
    canvas->HotUpdateMessage->SetActive(false);
    NoUpdater again;
    Update(again);
    EXPECT_TRUE(again.finished);
    // The archive was fetched once for version 1, so a count of zero refers to requests since
    // Reset.
    EXPECT_EQ(server.RequestCount(folder + "/" + good.name), 0) << "nothing is downloaded again";
    // The case that raised minFreeBytes changed the live package, so its limits were still in
    // force during the update above. They go back to the fixture's here.
    p->SetLimits(Options(dir.path).limits);
}

INSTANTIATE_TEST_SUITE_P(HostileServer, HostileContentTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, so two cases may not differ in
                             // punctuation or spaces alone. The first becomes
                             // "a10TBfileservedbyanendlessbody".
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

}  // namespace
