/*
 * Checks the scene catalogue: which row a name finds, which asset path a row's type gives, and
 * what comes back when nothing matches. One test reads the catalogue shipped with the app through
 * a Runtime, while the others hand MainDataManager a few rows built by MakeRow, so they need no
 * data on disk. Log output is part of what is checked, and reading it uses it up, so the order of
 * lookups and log checks matters.
 */
#include "scenes/MainDataManager.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/runtime/Runtime.h"
#include "scenes/ResourcesManager.h"

using namespace platform;
using Type = NativeSceneConfig::Type;
using Row = NativeSceneConfig::Config;

namespace {

// Uses the scene name as the package name as well, so tests that need the two to differ must set
// PackageName themselves.
Row MakeRow(std::string china, std::string scene, Type type, std::string file, std::string sub = "") {
    Row row;
    row.ChinaSceneName = std::move(china);
    // Copied here and moved on the next line; the other way round, SceneName would be read from a
    // moved-from string.
    row.SceneName = scene;
    row.PackageName = std::move(scene);
    row.SceneFilePath = std::move(file);
    row.SubcontractingName = std::move(sub);
    row.type = type;
    return row;
}

// Takes the recent lines out of the log as it searches, so a second call does not find what the
// first one went past. Level and whole text must both match.
bool Logged(LogLevel level, const std::string& text) {
    for (auto& line : Log::TakeRecent())
        if (line.level == level && line.text == text) return true;
    return false;
}

TEST(MainDataManagerTest, ShippedCatalogueHoldsEverySceneTheAppAsksFor) {
    Runtime rt(TERVANE_TEST_DATA_DIR);
    // The shared cache outlives a single Runtime, so leftovers from an earlier test are dropped
    // before the catalogue is built.
    ResourcesManager::GetInstance().ClearResourecrs();
    MainDataManager catalogue;
    for (const char* scene : {"LoginRegister", "HomePage", "SharpnessTraining", "TextSelect", "TextLine",
                              "PlaneWars", "StrabismusSelfTest", "HyperopiaTest"}) {
        SCOPED_TRACE(scene);
        EXPECT_TRUE(catalogue.IsSceneExist(scene));
        EXPECT_EQ(catalogue.GetPackageName(scene), scene);
        auto china = catalogue.GetChinaSceneName(scene);
        // Stops here when there is no name, as the next line dereferences the optional.
        ASSERT_TRUE(china);
        EXPECT_FALSE(china->empty());
        EXPECT_TRUE(catalogue.GetScenePath(scene).ends_with(std::string("/") + scene + ".scene.json"));
    }
    EXPECT_EQ(catalogue.GetScenePath("HomePage"), "Assets/HotUpdateResources/Tervane/HomePage.scene.json");
    EXPECT_EQ(catalogue.GetScenePath("PlaneWars"),
              "Assets/HotUpdateResources/TrainGames/PlaneWars.scene.json");
    EXPECT_EQ(catalogue.GetChinaSceneName("PlaneWars"), "飞机大战");
    EXPECT_EQ(&MainDataManager::GetInstance(), &MainDataManager::GetInstance());
}

TEST(MainDataManagerTest, EachTypeSelectsItsFolderAndASubFolderOnlyWhenNamed) {
    struct Case {
        Type type;
        std::string sub;
        std::string path;
    };
    const std::string base = "Assets/HotUpdateResources/";
    // The sub-folder goes between the type's folder and the file: FusedVision with "A" and "B"
    // gives FusedVision/A/B, and an empty one adds no extra slash. The last row casts a number
    // that selects none of these folders; then even the base is left out and only A/B remains.
    std::vector<Case> cases{{Type::Amblyopia, "", base + "Tervane/B"},
                            {Type::Afterimage, "", base + "Afterimage/B"},
                            {Type::Disinhibition, "", base + "Disinhibition/B"},
                            {Type::FineVision, "", base + "FineVision/B"},
                            {Type::FusedVision, "A", base + "FusedVision/A/B"},
                            {Type::FusedVision, "", base + "FusedVision/B"},
                            {Type::Stereoscopic, "", base + "Stereoscopic/B"},
                            {Type::Other, "", base + "TrainGames/B"},
                            {static_cast<Type>(7), "A", "A/B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MainDataManager catalogue({MakeRow("课", "S", c.type, "B", c.sub)});
        // Clears earlier lines, so the path found below was logged by this lookup.
        Log::TakeRecent();
        EXPECT_EQ(catalogue.GetScenePath("S"), c.path);
        EXPECT_TRUE(Logged(LogLevel::Info, "NativeSceneConfig路径:\n" + c.path));
    }
}

TEST(MainDataManagerTest, LookupsTakeTheFirstExactMatch) {
    // Two rows share the scene name HomePage, and the earlier one must win in both lookups below.
    MainDataManager catalogue({MakeRow("首页", "HomePage", Type::Amblyopia, "first"),
                               MakeRow("首页二", "HomePage", Type::Other, "second"),
                               MakeRow("飞机大战", "PlaneWars", Type::Other, "PlaneWars.scene.json")});
    EXPECT_EQ(catalogue.GetScenePath("HomePage"), "Assets/HotUpdateResources/Tervane/first");
    EXPECT_EQ(catalogue.GetChinaSceneName("HomePage"), "首页");
    EXPECT_TRUE(catalogue.IsSceneExist("PlaneWars"));
    EXPECT_FALSE(catalogue.IsSceneExist("planewars"));
    ASSERT_NE(catalogue.GetPackageConfig("飞机大战"), nullptr);
    EXPECT_EQ(catalogue.GetPackageConfig("飞机大战")->SceneName, "PlaneWars");
    EXPECT_EQ(catalogue.GetPackageConfig("不存在"), nullptr);
    EXPECT_EQ(catalogue.GetPackageConfig(""), nullptr);
}

TEST(MainDataManagerTest, UnknownOrEmptyNamesGiveNothingAndAWarning) {
    MainDataManager catalogue({MakeRow("首页", "HomePage", Type::Amblyopia, "HomePage.scene.json")});
    Log::TakeRecent();
    EXPECT_EQ(catalogue.GetScenePath("Nowhere"), "");
    // Has to follow its lookup directly, before any other call empties the log.
    EXPECT_TRUE(Logged(LogLevel::Warning, "场景配置中没有场景: Nowhere"));
    EXPECT_EQ(catalogue.GetScenePath(""), "");
    EXPECT_EQ(catalogue.GetPackageName("Nowhere"), std::nullopt);
    EXPECT_EQ(catalogue.GetPackageName(""), std::nullopt);
    EXPECT_EQ(catalogue.GetChinaSceneName("Nowhere"), std::nullopt);
    EXPECT_EQ(catalogue.GetChinaSceneName(""), std::nullopt);

    // Naming the vector type selects the constructor that takes rows; without an argument the
    // shipped catalogue would be used.
    MainDataManager empty(std::vector<Row>{});
    EXPECT_EQ(empty.GetChinaSceneName("HomePage"), std::nullopt);
    EXPECT_EQ(empty.GetRandomPackageConfig(), nullptr);
}

TEST(MainDataManagerTest, RandomRowComesFromTheWholeCatalogue) {
    // A fixed seed makes the draws the same on each run.
    Application::SeedRandom(99);
    MainDataManager catalogue({MakeRow("一", "A", Type::Other, "a"), MakeRow("二", "B", Type::Other, "b"),
                               MakeRow("三", "C", Type::Other, "c")});
    std::set<std::string> seen;
    // With even draws, a given row is missed 200 times in a row with a chance of (2/3)^200, about
    // 6e-36, so a missing name means that the row cannot be reached.
    for (int i = 0; i < 200; ++i)
        seen.insert(catalogue.GetRandomPackageConfig()->SceneName);
    EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C"}));
}

}  // namespace
