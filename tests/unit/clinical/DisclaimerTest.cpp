// The one sentence that says the app does not diagnose: on the settings, the report and every result panel.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "clinical/ClinicalSettings.h"
#include "platform/base/Json.h"

using platform::Json;

namespace {

// The texts of the labels under the object named `panel` in a scene file of the content tree.
bool PanelSays(const std::string& sceneFile, const std::string& panel, const std::string& sentence) {
    std::ifstream in(std::string(TERVANE_SOURCE_DIR) + "/content/packages/" + sceneFile);
    Json scene = Json::parse(in, nullptr, false);
    bool found = false;
    auto says = [&](const Json& o, auto&& self) -> void {
        for (const Json& c : o.value("components", Json::array()))
            if (c.value("type", "") == "Text" && c.value("text", "") == sentence) found = true;
        for (const Json& child : o.value("children", Json::array()))
            self(child, self);
    };
    auto find = [&](const Json& o, auto&& self) -> void {
        if (o.is_array()) {
            for (const Json& e : o)
                self(e, self);
            return;
        }
        if (!o.is_object()) return;
        if (o.value("name", "") == panel) says(o, says);
        for (const Json& child : o.value("children", Json::array()))
            self(child, self);
    };
    if (!scene.is_discarded()) find(scene["objects"], find);
    return found;
}

TEST(Disclaimer, EveryResultPanelSaysItInThePlainSentence) {
    struct Case {
        const char* scene;
        const char* panel;
    };
    const Case cases[] = {
        {"StrabismusSelfTest/Assets/HotUpdateResources/Tervane/StrabismusSelfTest.scene.json",
         "PanelLevelResult"},
        {"HyperopiaTest/Assets/HotUpdateResources/Tervane/HyperopiaTest.scene.json", "HistoryPanel"},
        {"HomePage/Assets/HotUpdateResources/Tervane/HomePage.scene.json", "ClinicalSettings"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(PanelSays(c.scene, c.panel, ClinicalSettings::kDisclaimer)) << c.scene << " " << c.panel;
}

}  // namespace
