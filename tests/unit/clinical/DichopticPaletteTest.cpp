// The palette every red-blue scene draws with: the pure colours by default, the crosstalk calibration's
// intensities, the contrast blend, which eye sees which layer, and a scan of the dichoptic scenes' code and
// scene files for layer colours written down anywhere but the palette.
#include "clinical/DichopticPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "CaseNames.h"
#include "clinical/ClinicalSettings.h"
#include "games/planewars/PlaneWars_Layers.h"
#include "platform/object/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/runtime/Runtime.h"
#include "platform/sprite/SpriteRenderer.h"

using platform::Color;
using platform::PlayerPrefs;
using Layer = DichopticPalette::Layer;

namespace {

class DichopticPaletteTest : public ::testing::Test {
  protected:
    void SetUp() override { PlayerPrefs::SetStore(nullptr); }
    void TearDown() override { PlayerPrefs::SetStore(nullptr); }
};

void ExpectColor(Color actual, Color expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

TEST_F(DichopticPaletteTest, WithNothingSetTheColoursAreExactlyPureRedPureBlueAndTheScenesBackground) {
    const Color background{0.07f, 0.075f, 0.086f, 1};
    const auto colours = DichopticPalette::For(background);
    EXPECT_EQ(colours.red, (Color{1, 0, 0, 1}));
    EXPECT_EQ(colours.blue, (Color{0, 0, 1, 1}));
    EXPECT_EQ(colours.background, background);
    // Reading the settings wrote nothing: a device that never opened the settings keeps its store as is.
    EXPECT_TRUE(PlayerPrefs::Store().All().empty());
}

TEST_F(DichopticPaletteTest, TheCrosstalkCalibrationLowersEachLayerToItsStoredIntensity) {
    ClinicalSettings::SetLayerMaxRed(0.7f);
    auto colours = DichopticPalette::For({0, 0, 0, 1});
    ExpectColor(colours.red, {0.7f, 0, 0, 1});
    EXPECT_EQ(colours.blue, (Color{0, 0, 1, 1}));
    ClinicalSettings::SetLayerMaxBlue(0.55f);
    ExpectColor(DichopticPalette::For({0, 0, 0, 1}).blue, {0, 0, 0.55f, 1});
    // Out-of-range values are held to [0, 1].
    ClinicalSettings::SetLayerMaxRed(1.5f);
    EXPECT_EQ(DichopticPalette::For({0, 0, 0, 1}).red, (Color{1, 0, 0, 1}));
}

struct BlendCase {
    std::string name;
    Color background, layer;
    float contrast;
    Color expected;
};

TEST_F(DichopticPaletteTest, ContrastBlendsTheLayerTowardsTheBackground) {
    const Color dark{0.1f, 0.1f, 0.1f, 1};
    const std::vector<BlendCase> cases = {
        {"full contrast is the layer", dark, {1, 0, 0, 1}, 1, {1, 0, 0, 1}},
        {"zero contrast is the background", dark, {1, 0, 0, 1}, 0, dark},
        {"twenty percent of red on dark grey", dark, {1, 0, 0, 1}, 0.2f, {0.28f, 0.08f, 0.08f, 1}},
        {"half of blue on black", {0, 0, 0, 1}, {0, 0, 1, 1}, 0.5f, {0, 0, 0.5f, 1}},
        {"above one is held to one", dark, {0, 0, 1, 1}, 1.7f, {0, 0, 1, 1}},
        {"below zero is held to zero", dark, {0, 0, 1, 1}, -0.3f, dark},
        {"a light background: the layer darkens towards it",
         {1, 1, 1, 1},
         {1, 0, 0, 1},
         0.25f,
         {1, 0.75f, 0.75f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectColor(DichopticPalette::Blend(c.background, c.layer, c.contrast), c.expected, 1e-5f);
    }
}

TEST_F(DichopticPaletteTest, TheEyeBehindTheRedLensSeesTheRedLayer) {
    EXPECT_EQ(DichopticPalette::LayerSeenBy(Eye::Left, Eye::Left), Layer::Red);
    EXPECT_EQ(DichopticPalette::LayerSeenBy(Eye::Right, Eye::Left), Layer::Blue);
    EXPECT_EQ(DichopticPalette::LayerSeenBy(Eye::Right, Eye::Right), Layer::Red);
    EXPECT_EQ(DichopticPalette::LayerSeenBy(Eye::Left, Eye::Right), Layer::Blue);
}

TEST_F(DichopticPaletteTest, PlaneWarsDressesItsLayersFromThePalette) {
    platform::Runtime rt;
    auto* l = platform::GameObject::Create("L")->AddComponent<platform::SpriteRenderer>();
    auto* r = platform::GameObject::Create("R")->AddComponent<platform::SpriteRenderer>();
    PlaneWars_Layers::Colour(l, r, true);
    EXPECT_EQ(l->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(r->color, (Color{0, 0, 1, 1}));
    ClinicalSettings::SetLayerMaxRed(0.6f);
    ClinicalSettings::SetLayerMaxBlue(0.8f);
    PlaneWars_Layers::Colour(l, r, false);
    ExpectColor(l->color, {0, 0, 0.8f, 1});
    ExpectColor(r->color, {0.6f, 0, 0, 1});
}

// The red-blue scenes' code and scene files name no layer colour: a pure red or pure blue literal anywhere
// in them would be drawn past the palette (and past the glasses' calibration and treatment mode).
TEST(DichopticScenes, NoSceneHardCodesTheLayerColours) {
    namespace fs = std::filesystem;
    const fs::path root = TERVANE_SOURCE_DIR;
    // A colour written as Color{1, 0, 0, 1}, Color(0.f, 0, 1), color = {1, 0, 0, 1}, or in a scene file
    // "color": "#FF0000" / "#0000ffff" / [1, 0, 0, 1].
    const std::string one = R"(1(\.0*)?f?)", zero = R"(0(\.0*)?f?)", sep = R"(\s*,\s*)";
    const std::string rgb =
        "(" + one + sep + zero + sep + zero + "|" + zero + sep + zero + sep + one + ")(" + sep + one + ")?";
    const std::regex literal(R"((Color\s*|color\s*=\s*)[\{\(]\s*)" + rgb + R"(\s*[\}\)])" +
                                 R"(|"color"\s*:\s*("#(ff0000|0000ff)(ff)?"|\[\s*)" + rgb + R"(\s*\]))",
                             std::regex::icase);
    std::vector<fs::path> searched;
    for (const char* folder : {"src/games", "src/eyetests", "src/training", "content/packages/PlaneWars"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file()) continue;
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h" && ext != ".json") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string body = text.str();
            std::smatch m;
            EXPECT_FALSE(std::regex_search(body, m, literal))
                << fs::relative(entry.path(), root).string() << ": " << m.str();
            searched.push_back(entry.path());
        }
    }
    // The scan reached the one scene that draws red and blue layers today.
    EXPECT_TRUE(std::find(searched.begin(), searched.end(),
                          root / "src/games/planewars/PlaneWars_Layers.cpp") != searched.end());
}

}  // namespace
