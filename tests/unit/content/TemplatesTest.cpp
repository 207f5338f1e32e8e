// The shared templates that scenes build their controls from: each one copies without content errors and
// keeps the children and links that scenes and tools reach into.
#include <gtest/gtest.h>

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

class TemplatesTest : public ::testing::Test {
  protected:
    // Builds the path under Templates/ and puts a fresh copy into the running scene. Null means
    // that no such asset was found, so each caller asserts on the result before reaching into it.
    GameObject* Copy(const std::string& name) {
        auto asset = Resources::Load<TemplateAsset>("Templates/" + name);
        if (!asset) return nullptr;
        return Instantiate(*asset);
    }
    Runtime rt{TERVANE_TEST_DATA_DIR};
};

TEST_F(TemplatesTest, EveryTemplateCopiesWithTheChildrenScenesReachInto) {
    struct Case {
        const char* name;
        // Paths start at the copy's root, so "Card/Title" reaches a grandchild. An empty list, as
        // for Panel, checks only that the copy itself can be made.
        std::vector<const char*> texts;  // children with a label
    };
    const Case cases[] = {
        {"Button", {"Label"}},
        {"ButtonSecondary", {"Label"}},
        {"Panel", {}},
        {"Dialog", {"Card/Title", "Card/Content"}},
        {"Toggle", {"Label"}},
        {"Dropdown", {"Label", "Arrow"}},
        {"InputField", {"Placeholder", "Text"}},
        {"Warning", {"ImageWarning/TextWarning"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* copy = Copy(c.name);
        ASSERT_NE(copy, nullptr);
        for (const char* path : c.texts) {
            GameObject* child = copy->Find(path);
            // Must stop the test here, as the next check calls GetComponent through this pointer.
            ASSERT_NE(child, nullptr) << path;
            EXPECT_NE(child->GetComponent<Text>(), nullptr) << path;
        }
    }
}

TEST_F(TemplatesTest, ControlsAreLinkedToTheirOwnCopiesOfTheirParts) {
    GameObject* toggle = Copy("Toggle");
    ASSERT_NE(toggle, nullptr);
    // Compares pointers, not contents: a link still aimed at another object with an equal
    // checkmark would fail.
    EXPECT_EQ(toggle->GetComponent<Toggle>()->graphic.Get(),
              toggle->Find("Background/Checkmark")->GetComponent<Image>());

    GameObject* first = Copy("InputField");
    // The second copy is the one examined. If its links led to the first copy or back to the
    // template, the components would look alike but their addresses would differ.
    GameObject* second = Copy("InputField");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* field = second->GetComponent<InputField>();
    EXPECT_EQ(field->textComponent.Get(), second->Find("Text")->GetComponent<Text>());
    EXPECT_EQ(field->placeholder.Get(), second->Find("Placeholder")->GetComponent<Text>());

    GameObject* dropdown = Copy("Dropdown");
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->GetComponent<Dropdown>()->captionText.Get(),
              dropdown->Find("Label")->GetComponent<Text>());

    GameObject* secondary = Copy("ButtonSecondary");
    ASSERT_NE(secondary, nullptr);
    EXPECT_NE(secondary->GetComponent<Button>(), nullptr);
    // Pins the shipped label, "Cancel" in Chinese, so a change of the template's wording has to be
    // made here too.
    EXPECT_EQ(secondary->Find("Label")->GetComponent<Text>()->text, "取消");
}

}  // namespace
