// The hyperopia scene as published: its panels are wired, its dropdowns offer the tables' labels, every
// chart kind has its generated pictures, and a drill from its buttons ends up in the history list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/Navigation.h"
#include "eyetests/hyperopia/QH_ConfigPanel.h"
#include "eyetests/hyperopia/QH_DrillPanel.h"
#include "eyetests/hyperopia/QH_HistoryPanel.h"
#include "eyetests/hyperopia/QH_Tool.h"
#include "platform/assets/AssetBundle.h"
#include "platform/assets/MemoryStream.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "scenes/MainDataManager.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Reads the file unchanged in binary mode. A file that can't be opened gives an empty string, so
// the failure shows up later, in the manifest parse or the bundle load.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> Options(const Ref<Dropdown>& d) {
    std::vector<std::string> out;
    for (auto& o : d->options)
        out.push_back(o.text);
    return out;
}

class HyperopiaSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Gives the test a fresh preference store; the drill test expects an empty history at its
        // start.
        PlayerPrefs::SetStore(nullptr);
        const std::string scene = "HyperopiaTest";
        fs::path folder =
            fs::path(TERVANE_TEST_DATA_DIR).parent_path() / "publish/Tervane/Android/100" / scene;
        std::string version = Read(folder / (scene + ".version"));
        // Removes trailing newlines, as the version becomes part of the manifest's file name. For
        // an empty text the search returns npos, and adding 1 wraps to 0, so the erase is still
        // valid.
        version.erase(version.find_last_not_of('\n') + 1);
        auto manifest = nlohmann::json::parse(Read(folder / (scene + "_" + version + ".manifest.json")));
        std::string path = MainDataManager::GetInstance().GetScenePath(scene);
        // The manifest maps a scene path to its archive. An unlisted path gives an empty name,
        // which the next line reports together with the path.
        std::string archive = manifest["scenes"].value(path, "");
        ASSERT_FALSE(archive.empty()) << path;
        std::string stored = Read(folder / archive);
        std::vector<uint8_t> bytes(stored.begin(), stored.end());
        // The archive is stored with each byte XORed with one constant; applying the same XOR
        // again restores the bytes before the bundle is read.
        for (auto& b : bytes)
            b ^= 0x5A;
        // The checksum is a decimal string in the manifest's list. It stays 0 if no entry has the
        // archive's name.
        uint32_t crc = 0;
        for (auto& a : manifest["archives"])
            if (a["name"] == archive) crc = static_cast<uint32_t>(std::stoul(a["crc32"].get<std::string>()));
        std::string error;
        bundle =
            AssetBundle::LoadFromStream(std::make_unique<MemoryStream>(std::move(bytes)), crc, 1024, &error);
        ASSERT_TRUE(bundle) << error;
        auto text = bundle->ReadText(path);
        ASSERT_TRUE(text);
        auto op = rt.scenes().LoadSceneFromText(scene, path, *text, bundle.get(), LoadSceneMode::Single);
        // Two frames let the load finish and the new objects start before the error and the panels
        // are looked at.
        rt.Step(0.02f);
        rt.Step(0.02f);
        ASSERT_TRUE(op->error.empty()) << op->error;
        config = rt.scenes().FindByPath("Canvas/ConfigPanel")->GetComponent<QH_ConfigPanel>();
        drill = rt.scenes().FindByPath("Canvas/DrillPanel")->GetComponent<QH_DrillPanel>();
        history = rt.scenes().FindByPath("Canvas/HistoryPanel")->GetComponent<QH_HistoryPanel>();
        ASSERT_TRUE(config && drill && history);
    }
    void TearDown() override {
        // Scene objects go before the bundle they were loaded with. Left to the destructors, the
        // order would be reversed: bundle is declared after rt and would be destroyed first.
        rt.scenes().DestroyAll();
        PlayerPrefs::SetStore(nullptr);
        Navigation::SetNavigator({});
        bundle.reset();
    }

    // Insists that the button is visible in the hierarchy, as a user could not press it otherwise,
    // so each press also checks that the right panel is open. A failed assertion here leaves only
    // this helper, not the calling test.
    void Press(const std::string& path) {
        GameObject* object = rt.scenes().FindByPath(path);
        ASSERT_NE(object, nullptr) << path;
        ASSERT_TRUE(object->activeInHierarchy()) << path;
        object->GetComponent<Button>()->Press();
        rt.Step(0.02f);
    }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    std::unique_ptr<AssetBundle> bundle;
    // Plain pointers into the scene, valid until TearDown destroys its objects.
    QH_ConfigPanel* config = nullptr;
    QH_DrillPanel* drill = nullptr;
    QH_HistoryPanel* history = nullptr;
};

TEST_F(HyperopiaSceneTest, PanelsAreWiredAndTheDropdownsOfferTheTables) {
    for (auto* d : {&config->VersionDropdown, &config->DistanceDropdown, &config->StartPlanDropdown,
                    &config->EndPlanDropdown, &config->EyeDropdown, &config->EyeDistanceDropdown})
        ASSERT_TRUE(*d);
    EXPECT_EQ(Options(config->VersionDropdown),
              (std::vector<std::string>{"E字表", "儿童图形表", "水果表", "字母数字表", "C字表", "凹字表"}));
    EXPECT_EQ(Options(config->DistanceDropdown), QH_Tool::DistanceLabels());
    EXPECT_EQ(Options(config->StartPlanDropdown), QH_Tool::AcuityLabels());
    // The end list runs backwards, so the first entries of the two lists are the opposite ends of
    // the range.
    std::vector<std::string> reversed(QH_Tool::AcuityLabels().rbegin(), QH_Tool::AcuityLabels().rend());
    EXPECT_EQ(Options(config->EndPlanDropdown), reversed);
    EXPECT_EQ(Options(config->EyeDropdown), (std::vector<std::string>{"左眼", "右眼", "双眼"}));
    EXPECT_EQ(Options(config->EyeDistanceDropdown), (std::vector<std::string>{"一米", "二米", "三米"}));
    ASSERT_TRUE(config->Text_Tip);
    EXPECT_FALSE(config->Text_Tip->gameObject()->activeSelf()) << "hidden from the first frame";
    EXPECT_EQ(config->DrillPanel.Get(), drill);

    EXPECT_FALSE(drill->gameObject()->activeSelf());
    ASSERT_EQ(drill->Skins.size(), 6u);
    for (size_t kind = 0; kind < 6; ++kind) {
        // The position in Skins must equal the chart kind, because the version dropdown's index
        // picks the pictures.
        EXPECT_EQ(drill->Skins[kind].Name, QH_Tool::GetSkinName(static_cast<int>(kind)));
        // The finest level shows seven pictures, so every kind needs at least that many.
        EXPECT_GE(drill->Skins[kind].Sprites.size(), 7u);
        for (auto& sprite : drill->Skins[kind].Sprites)
            EXPECT_TRUE(sprite && !sprite->bytes().empty()) << kind;
    }
    ASSERT_EQ(drill->OnlyImageSprites.size(), 2u);
    EXPECT_TRUE(drill->OnlyImageSprites[0] && drill->OnlyImageSprites[1]);
    for (auto* r : {&drill->Text_Self, &drill->Title, &drill->Text_Tip})
        EXPECT_TRUE(*r);
    EXPECT_TRUE(drill->Img_Self && drill->OnlyImage && drill->But_Top && drill->But_Down && drill->But_True &&
                drill->But_False);

    ASSERT_TRUE(history->RowTemplate && history->Content && history->Image_NoData);
    // The drill test reads history rows by cell position, so the template's ten text cells are
    // part of the contract.
    ASSERT_EQ(history->RowTemplate->childCount(), 10u);
    for (size_t c = 0; c < 10; ++c)
        EXPECT_NE(history->RowTemplate->GetChild(c)->GetComponent<Text>(), nullptr);
}

TEST_F(HyperopiaSceneTest, ADrillFromTheButtonsEndsUpInTheHistoryList) {
    Press("Canvas/ConfigPanel/ButtonHistory");
    EXPECT_TRUE(history->Image_NoData->activeSelf());
    Press("Canvas/HistoryPanel/ButtonClose");

    // Index 4 is "C字表" and distance index 1 is "二米（中）"; both come back in the history row below.
    // The other dropdowns stay as the scene has them.
    config->VersionDropdown->SetValue(4);
    config->DistanceDropdown->SetValue(1);
    Press("Canvas/ConfigPanel/But_Affirm");
    ASSERT_TRUE(drill->gameObject()->activeSelf());
    // The title takes its distance from the eye distance choice (一米), not from the chart distance
    // set to two metres above.
    EXPECT_EQ(drill->Title->text, "请保持一米距离");
    EXPECT_EQ(drill->OnlyImage->sprite, drill->Skins[4].Sprites[1]);
    // The step and answer buttons are hidden in automatic mode, so Press would fail on them
    // without this switch.
    Press("Canvas/DrillPanel/ButtonSelf");
    EXPECT_EQ(drill->Text_Self->text, "手动");
    // A step counts for the level it starts from. Down and True give "0.1（4.0）" two pictures and
    // one right answer; False and the two Top presses give "0.12（4.1）" three pictures and one
    // wrong answer.
    Press("Canvas/DrillPanel/But_Down");
    Press("Canvas/DrillPanel/But_True");  // leaves 0.1 (two pictures) for 0.12
    EXPECT_EQ(drill->CurrentLevel(), "0.12（4.1）");
    Press("Canvas/DrillPanel/But_False");
    Press("Canvas/DrillPanel/But_Top");
    Press("Canvas/DrillPanel/But_Top");  // back past the first picture of 0.12
    EXPECT_EQ(drill->CurrentLevel(), "0.1（4.0）");
    // Closing the drill stores its records, which is why the history opened next has rows.
    Press("Canvas/DrillPanel/ButtonClose");
    EXPECT_FALSE(drill->gameObject()->activeSelf());

    Press("Canvas/ConfigPanel/ButtonHistory");
    EXPECT_FALSE(history->Image_NoData->activeSelf());
    // One row per level visited, in order of first visit. Returning to "0.1（4.0）" adds no third
    // row.
    ASSERT_EQ(history->Content->childCount(), 2u);
    std::vector<std::string> first;
    for (size_t c = 0; c < 10; ++c)
        first.push_back(history->Content->GetChild(0)->GetChild(c)->GetComponent<Text>()->text);
    // Depends on the time of the run, so it is left out of the comparison.
    first.pop_back();  // the date stamp
    EXPECT_EQ(first, (std::vector<std::string>{"1", "C字表", "二米（中）", "0.1（4.0）", "左眼", "一米", "2",
                                               "1", "0"}));
    // Cell 3 holds the level and cell 8 the wrong answers; cells 6 and 7 hold the pictures and the
    // right answers.
    EXPECT_EQ(history->Content->GetChild(1)->GetChild(3)->GetComponent<Text>()->text, "0.12（4.1）");
    EXPECT_EQ(history->Content->GetChild(1)->GetChild(8)->GetComponent<Text>()->text, "1");

    // The back button leaves for the home page through the navigator.
    Press("Canvas/HistoryPanel/ButtonClose");
    std::vector<std::string> moves;
    // The navigator refers to the local list, so it must not be called after this test; TearDown
    // replaces it.
    Navigation::SetNavigator(
        [&](const std::string& package, const std::string&) { moves.push_back(package); });
    Press("Canvas/ConfigPanel/ButtonQuitTrain");
    EXPECT_EQ(moves, (std::vector<std::string>{"HomePage"}));
}

}  // namespace
