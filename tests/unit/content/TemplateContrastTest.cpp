// The shared templates are readable: every label against what lies under it, and every control's edge
// against the pages it sits on, by the WCAG 2 contrast ratio (AA: 4.5:1 for text, 3:1 for large text and
// for the parts of a control that show it is one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

using namespace platform;

namespace {

double Linear(float channel) {
    double c = channel;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Color c) {
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

double ContrastRatio(Color a, Color b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` painted over the opaque `under`.
Color Over(Color top, Color under) {
    auto mix = [&](float t, float u) { return t * top.a + u * (1 - top.a); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}

// Canvas units are half a point of a phone's width (750 across 375 pt): large text is 18 pt, or 14 pt bold.
bool IsLarge(const Text& text) {
    return text.fontSize >= 48 || (text.bold && text.fontSize >= 38);
}

class TemplateContrastTest : public ::testing::Test {
  protected:
    GameObject* Copy(const std::string& name) {
        auto asset = Resources::Load<TemplateAsset>("Templates/" + name);
        return asset ? Instantiate(*asset) : nullptr;
    }
    // What a control may sit on: a white card, and the page of the panel template.
    std::vector<Color> Pages() {
        std::vector<Color> pages{{1, 1, 1, 1}};
        if (GameObject* panel = Copy("Panel"))
            if (auto* image = panel->GetComponent<Image>()) pages.push_back(Over(image->color, {1, 1, 1, 1}));
        return pages;
    }
    // The colours under an object: its own or its nearest ancestor's visible fill, over each page.
    std::vector<Color> Grounds(GameObject* object) {
        std::vector<Color> out;
        for (GameObject* o = object; o; o = o->parent()) {
            auto* image = o->GetComponent<Image>();
            if (!image || image->sprite || image->color.a <= 0) continue;
            for (Color page : Pages())
                out.push_back(Over(image->color, page));
            return out;
        }
        return Pages();
    }
    static void Walk(GameObject* o, std::vector<GameObject*>& out) {
        out.push_back(o);
        for (size_t i = 0; i < o->childCount(); ++i)
            Walk(o->GetChild(i), out);
    }
    Runtime rt{TERVANE_TEST_DATA_DIR};
};

std::string Hex(Color c) {
    char s[16];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    return s;
}

TEST_F(TemplateContrastTest, TheRatioIsTheOneOfTheStandard) {
    EXPECT_NEAR(ContrastRatio({0, 0, 0, 1}, {1, 1, 1, 1}), 21, 1e-9);
    EXPECT_NEAR(ContrastRatio({1, 1, 1, 1}, {1, 1, 1, 1}), 1, 1e-9);
    // The old primary blue under white text, as measured when it was found too pale.
    EXPECT_NEAR(ContrastRatio({1, 1, 1, 1}, {0x4a / 255.f, 0x9d / 255.f, 0xe0 / 255.f, 1}), 2.92, 0.01);
}

TEST_F(TemplateContrastTest, LabelsAndControlEdgesOfEveryTemplateReachAA) {
    const char* names[] = {"Button", "ButtonSecondary", "Panel",      "Dialog",
                           "Toggle", "Dropdown",        "InputField", "Warning"};
    int labels = 0, edges = 0;
    for (const char* name : names) {
        GameObject* copy = Copy(name);
        ASSERT_NE(copy, nullptr) << name;
        std::vector<GameObject*> objects;
        Walk(copy, objects);
        for (GameObject* o : objects) {
            std::string where = std::string(name) + "/" + o->name();
            if (auto* text = o->GetComponent<Text>()) {
                double need = IsLarge(*text) ? 3.0 : 4.5;
                for (Color ground : Grounds(o)) {
                    double ratio = ContrastRatio(text->color, ground);
                    EXPECT_GE(ratio, need) << where << ": text " << Hex(text->color) << " on " << Hex(ground);
                }
                ++labels;
            }
            // The face of a control: where its outline is, or its fill when it has none.
            bool control =
                o->GetComponent<Button>() || o->GetComponent<InputField>() || o->GetComponent<Dropdown>();
            if (auto* toggle = o->parent() ? o->parent()->GetComponent<Toggle>() : nullptr)
                control = control || toggle->targetGraphic.Get() == o->GetComponent<Image>();
            auto* image = o->GetComponent<Image>();
            if (control && image) {
                bool outlined = image->outlineWidth > 0 && image->outlineColor.a > 0;
                Color edge = outlined ? image->outlineColor : image->color;
                for (Color page : Pages()) {
                    double ratio = ContrastRatio(Over(edge, page), page);
                    EXPECT_GE(ratio, 3.0) << where << ": edge " << Hex(edge) << " on " << Hex(page);
                }
                ++edges;
            }
        }
        // A toggle's mark shows its state against its box.
        if (auto* toggle = copy->GetComponent<Toggle>()) {
            Image* box = toggle->targetGraphic.Get();
            Image* mark = toggle->graphic.Get();
            ASSERT_TRUE(box && mark);
            EXPECT_GE(ContrastRatio(mark->color, Over(box->color, {1, 1, 1, 1})), 3.0) << "toggle mark";
        }
    }
    EXPECT_GE(labels, 8);
    EXPECT_GE(edges, 5);
}

}  // namespace
