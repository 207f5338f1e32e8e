/*
 * Feeds JSON text to the scene loader and checks the object trees, references, button bindings and
 * error messages that come out. Some tests load through a Runtime's scene manager and step it
 * until the operation is done; others call SceneLoader::BuildScene and hold the roots themselves.
 * Panel is the probe component: its fields receive values and references from the JSON, and its
 * handler records what a button press delivered. Two in-memory asset sources serve templates, one
 * making a new asset for each request and one keeping what it loaded, so that expansion, overrides
 * and reuse can be told apart.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/assets/TemplateAsset.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

// Scene text knows this component as SceneFileTestPanel, the name it is registered under near the
// end. It has to be registered before a test runs, since the loader reports a type name it does
// not know as an error.
class Panel : public Component {
  public:
    // The JSON gives an object path such as "Root/Title"; the type of the reference selects the
    // Text on that object.
    Ref<Text> label;
    // Refers to the object itself, so an inactive one will do as well.
    Ref<GameObject> target;
    int count = 0;
    // Written by Say and read by the tests. It is missing from Reflect, so it is a record of calls
    // and no scene field.
    std::vector<std::string> said;

    // Appends once per count, so the text and the number both leave a trace: "hi" with 2 gives two
    // entries, and zero or less gives none.
    void Say(std::string what, int times) {
        for (int i = 0; i < times; ++i)
            said.push_back(what);
    }
    void Point(Ref<GameObject> at) { target = at; }

    // The strings are the keys scene files use. Renaming one breaks the JSON in these tests,
    // because a key that no field answers to is a content error.
    template <class V>
    void Reflect(V& v) {
        v("label", label);
        v("target", target);
        v("count", count);
    }
    // A binding's "handler" is looked up by these strings, and its "args" must fit the member's
    // parameters: Say needs a text and a number.
    static void Handlers(HandlerTable<Panel>& h) {
        h.Add("Say", &Panel::Say);
        h.Add("Point", &Panel::Point);
    }
};

// Root refers to its own child Title and to Other, which both come later in the text, so
// references can only be settled once the whole tree exists. Other is inactive and must still be
// found.
const char* kScene = R"({
  "objects": [
    { "name": "Root",
      "components": [ { "type": "SceneFileTestPanel", "label": "Root/Title", "target": "Other", "count": 3 } ],
      "children": [
        { "name": "Title", "components": [ { "type": "Text", "text": "你好" } ] },
        { "name": "Go", "components": [ { "type": "Button", "onClick": [
            { "target": "Root", "component": "SceneFileTestPanel", "handler": "Say", "args": ["hi", 2] } ] } ] }
      ] },
    { "name": "Other", "active": false }
  ]
})";

TEST(SceneFile, BuildsTreeFieldsReferencesAndBindings) {
    Runtime rt;
    auto op =
        rt.scenes().LoadSceneFromText("Test", "test.scene.json", kScene, nullptr, LoadSceneMode::Single);
    // The load is looked at only after one frame, by which time the operation must have finished.
    rt.Step(1.0f / 60);
    ASSERT_TRUE(op->isDone);
    ASSERT_TRUE(op->error.empty()) << op->error;
    EXPECT_EQ(rt.scenes().ActiveScene()->name(), "Test");
    auto* panel = FindObjectOfType<Panel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->count, 3);
    ASSERT_TRUE(panel->label);
    EXPECT_EQ(panel->label->text, "你好");
    ASSERT_TRUE(panel->target);
    EXPECT_FALSE(panel->target->activeSelf());
    // Press runs the binding from the JSON, ["hi", 2], which ends in Say("hi", 2) on Root's panel
    // and so leaves two entries.
    rt.scenes().FindByPath("Root/Go")->GetComponent<Button>()->Press();
    EXPECT_EQ(panel->said, (std::vector<std::string>{"hi", "hi"}));
}

// A scene built again comes from its kept document, but only for the very same text: a package update that
// changes the file is built from the new text, and a broken file is reported every time.
TEST(SceneFile, ASceneBuiltAgainIsTheSameAndAChangedTextIsParsedAfresh) {
    Runtime rt;
    auto rootName = [](const std::string& text) {
        // Each text is built under the same file name, so a kept document found by name alone
        // would give A when B was asked for. The roots belong to the result and go with it, hence
        // the name is returned and not the object.
        auto built = SceneLoader::BuildScene(text, "kept.scene.json", nullptr);
        return built.ok() && built.roots.size() == 1 ? built.roots[0]->name()
                                                     : "(" + built.errors.front() + ")";
    };
    const std::string a = R"({"objects": [{"name": "A"}]})", b = R"({"objects": [{"name": "B"}]})";
    // The second round repeats both texts, so each is built once for the first time and once again
    // after the other.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(rootName(a), "A");
        EXPECT_EQ(rootName(b), "B");
    }
    // Runs through two more distinct texts than kParsedScenes. Text a must still build as A
    // afterwards, whether or not its document was kept that long.
    for (size_t i = 0; i < SceneLoader::kParsedScenes + 2; ++i)
        EXPECT_EQ(rootName(R"({"objects": [{"name": "N)" + std::to_string(i) + R"("}]})"),
                  "N" + std::to_string(i));
    EXPECT_EQ(rootName(a), "A");
    // The text lacks its closing brackets. Building it twice shows that a failed parse leaves
    // nothing behind that would pass the second time or change the message.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(rootName(R"({"objects": [{"name": "A"})"),
                  "(kept.scene.json: not a valid scene file (JSON object expected))");
}

// Each case holds one mistake and a piece of the message it must cause. Nested objects are named
// by their path, so the mistake in B under A reads "A/B".
TEST(SceneFile, ContentErrorsNameFileObjectAndField) {
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"objects":[{"name":"A","components":[{"type":"NoSuchType"}]}]})",
         "f.json: A: unknown component type 'NoSuchType'"},
        {R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Text","colour":1}]}]}]})",
         "f.json: A/B: Text: unknown field 'colour'"},
        {R"({"objects":[{"name":"A","components":[{"type":"Text","fontSize":"big"}]}]})",
         "f.json: A: Text.fontSize: expected a number"},
        {R"({"objects":[{"name":"A","components":[{"type":"SceneFileTestPanel","label":"A/Missing"}]}]})",
         "no object at path 'A/Missing'"},
        {R"({"objects":[{"name":"A","components":[{"type":"Button","onClick":[{"target":"A","component":"SceneFileTestPanel","handler":"Nope","args":[]}]}]}]})",
         "unknown handler 'SceneFileTestPanel.Nope'"},
        {R"({"objects":[{"name":"A","components":[{"type":"Button","onClick":[{"target":"A","component":"SceneFileTestPanel","handler":"Say","args":[1]}]}]}]})",
         "takes 2 argument(s)"},
        {R"({"objects":[{"name":"A","activ":true}]})", "f.json: A: unknown key 'activ'"},
        // A second transform would replace the first while its fields are still to be read into it.
        {R"({"objects":[{"name":"A","components":[{"type":"RectTransform"},{"type":"RectTransform","sizeDelta":[1,1]}]}]})",
         "f.json: A: RectTransform: an object has one transform"},
        {R"({"objects":[{"name":"A","components":[{"type":"Transform","position":[1,2,3]},{"type":"RectTransform"}]}]})",
         "f.json: A: RectTransform: an object has one transform"},
        {R"({"objects":[ {"name":"A"} )", "f.json: not a valid scene file"},
        {R"([1,2])", "f.json: not a valid scene file"},
    };
    for (auto& c : cases) {
        auto result = SceneLoader::BuildScene(c.json, "f.json", nullptr);
        ASSERT_FALSE(result.ok()) << c.json;
        // A failed build hands out no roots, so a caller cannot attach a half-built tree.
        EXPECT_TRUE(result.roots.empty());
        bool found = false;
        // A match in one of the errors is enough: expected may be a fragment, and further errors
        // may stand beside it.
        for (auto& e : result.errors)
            found = found || e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.json << "\n got: " << result.errors.front();
    }
}

// The second load is also Single and would replace Good if it succeeded. The new scene therefore
// has to be built without errors before the old one is given up.
TEST(SceneFile, BadSceneLeavesTheCurrentSceneLoaded) {
    Runtime rt;
    rt.scenes().LoadSceneFromText("Good", "good", kScene, nullptr, LoadSceneMode::Single);
    rt.Step(1.0f / 60);
    auto op = rt.scenes().LoadSceneFromText("Bad", "bad", R"({"objects":[{"components":[{"type":"X"}]}]})",
                                            nullptr, LoadSceneMode::Single);
    rt.Step(1.0f / 60);
    rt.Step(1.0f / 60);
    // A failed load still finishes: isDone turns true and error says why, so code waiting on the
    // operation is not left hanging.
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->error.empty());
    EXPECT_EQ(rt.scenes().ActiveScene()->name(), "Good");
}

TEST(SceneFile, TemplateCopiesPointIntoTheCopy) {
    Runtime rt;
    // The path "Card/Label" starts at the template's own root. Both copies are made from this one
    // text, yet each label must lead to the Text under its own root.
    Json root = Json::parse(R"({ "name": "Card",
        "components": [ { "type": "SceneFileTestPanel", "label": "Card/Label" } ],
        "children": [ { "name": "Label", "components": [ { "type": "Text", "text": "x" } ] } ] })");
    TemplateAsset tmpl(root, "Templates/Card", nullptr);
    auto* a = Instantiate(tmpl);
    auto* b = Instantiate(tmpl);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto* pa = a->GetComponent<Panel>();
    auto* pb = b->GetComponent<Panel>();
    EXPECT_EQ(pa->label.Get(), a->Find("Label")->GetComponent<Text>());
    EXPECT_EQ(pb->label.Get(), b->Find("Label")->GetComponent<Text>());

    // A copy of a live object: inner references follow the copy, outer ones stay.
    auto* outside = GameObject::Create("Outside");
    // These changes exist only on the live object. The copy must show 7 and "changed" rather than
    // the template's "x", which proves that it was made from the object's present state.
    pa->target = Ref<GameObject>(outside);
    pa->count = 7;
    pa->label->text = "changed";
    // The target is also the new parent, but it lies outside the copied subtree, so the copy's
    // reference has to stay on it.
    auto* c = Instantiate(a, outside);
    auto* pc = c->GetComponent<Panel>();
    EXPECT_EQ(c->parent(), outside);
    EXPECT_EQ(pc->count, 7);
    EXPECT_EQ(pc->label.Get(), c->Find("Label")->GetComponent<Text>());
    EXPECT_EQ(pc->label->text, "changed");
    EXPECT_EQ(pc->target.Get(), outside);
}

// Templates looked up by name, as the built-in folder or an archive would serve them.
class TemplateSource : public AssetSource {
  public:
    // Keyed by the full name that scenes write after "template", for example "Templates/Button".
    std::map<std::string, Json> templates;
    std::shared_ptr<Asset> LoadAsset(std::string_view name, const std::type_info&) override {
        auto it = templates.find(std::string(name));
        // Null means that this source has no such template; the archive test at the end relies on
        // it to reach the built-in ones.
        if (it == templates.end()) return nullptr;
        // Makes a new asset for each request. It passes itself along as the source, so a template
        // named inside this one is looked up here too.
        return std::make_shared<TemplateAsset>(it->second, it->first, this);
    }
};

// A button template with a label, and a bigger one made from it.
void AddButtonTemplates(TemplateSource& source) {
    // "~/Label" starts at the template instance, whatever that instance is called in the scene. A
    // path starting with "Button" would not fit an instance named "Ok".
    source.templates["Templates/Button"] = Json::parse(R"({ "name": "Button",
        "components": [ { "type": "Button" }, { "type": "SceneFileTestPanel", "label": "~/Label", "count": 1 } ],
        "children": [ { "name": "Label", "components": [ { "type": "Text", "text": "按钮", "fontSize": 30 } ] } ] })");
    // Overrides only the font size, so the text and the panel still come from Templates/Button.
    source.templates["Templates/BigButton"] = Json::parse(R"({ "name": "Big", "template": "Templates/Button",
        "set": { "Label": { "Text": { "fontSize": 40 } } } })");
}

TEST(SceneFile, TemplatesInsideScenesTakeOverridesAndKeepInnerReferences) {
    Runtime rt;
    TemplateSource source;
    AddButtonTemplates(source);
    // Ok passes through three layers. The font size is 30 in Button and 40 in BigButton, and the
    // scene leaves it alone, so 40 remains; the scene's own text replaces the one from Button. Its
    // panel entry changes count from 1 to 5 and must leave the inherited label reference intact.
    const char* scene = R"({ "objects": [ { "name": "Root", "children": [
        { "name": "Ok", "template": "Templates/BigButton",
          "components": [ { "type": "SceneFileTestPanel", "count": 5 },
                          { "type": "Button", "onClick": [ { "target": "Root/Ok", "component": "SceneFileTestPanel",
                                                             "handler": "Say", "args": ["ok", 1] } ] } ],
          "set": { "Label": { "Text": { "text": "重新加载" } } },
          "children": [ { "name": "Extra" } ] },
        { "name": "No", "template": "Templates/Button" } ] } ] })";
    auto built = SceneLoader::BuildScene(scene, "t.json", &source);
    // The message after the assertion is evaluated only when it fails, so front() is not called on
    // an empty error list.
    ASSERT_TRUE(built.ok()) << built.errors.front();
    // BuildScene attaches nothing to a scene. The root has to be moved into the active one before
    // FindByPath can reach it.
    rt.scenes().ActiveScene()->AddRoot(std::move(built.roots.front()));
    auto* root = rt.scenes().FindByPath("Root");
    auto* ok = root->Find("Ok");
    ASSERT_NE(ok, nullptr);
    auto* label = ok->Find("Label")->GetComponent<Text>();
    EXPECT_EQ(label->text, "重新加载");
    EXPECT_EQ(label->fontSize, 40);
    EXPECT_NE(ok->Find("Extra"), nullptr);
    auto* panel = ok->GetComponent<Panel>();
    EXPECT_EQ(panel->count, 5);
    EXPECT_EQ(panel->label.Get(), label) << "\"~\" is the template instance, not the scene root";
    auto* no = root->Find("No");
    // No is built from the same base template in the same scene, so an override for Ok that leaked
    // into shared data would show up here.
    EXPECT_EQ(no->GetComponent<Panel>()->label.Get(), no->Find("Label")->GetComponent<Text>());
    EXPECT_EQ(no->Find("Label")->GetComponent<Text>()->text, "按钮");
    ok->GetComponent<Button>()->Press();
    EXPECT_EQ(panel->said, std::vector<std::string>{"ok"});

    // In turn: a template the source does not have, a "set" path that leads to no child, and a
    // "set" for a component that Label does not carry.
    const char* bad[] = {
        R"({"objects":[{"name":"A","template":"Templates/Missing"}]})",
        R"({"objects":[{"name":"A","template":"Templates/Button","set":{"Nope":{"Text":{"text":"x"}}}}]})",
        R"({"objects":[{"name":"A","template":"Templates/Button","set":{"Label":{"Image":{}}}}]})",
    };
    for (auto* b : bad)
        EXPECT_FALSE(SceneLoader::BuildScene(b, "t.json", &source).ok()) << b;
}

// Loaded templates are kept, as the built-in folder and an archive keep what they hand out; Replace is a
// template changed on disk and loaded again.
class KeepingSource : public TemplateSource {
  public:
    // The transparent comparison lets find take the string_view without building a string first.
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> loaded;
    // Counts templates handed out for the first time since they were added or replaced; requests
    // answered from loaded do not count.
    int reads = 0;
    std::shared_ptr<Asset> LoadAsset(std::string_view name, const std::type_info& type) override {
        if (auto it = loaded.find(name); it != loaded.end()) return it->second;
        auto asset = TemplateSource::LoadAsset(name, type);
        // A name that is not found is neither counted nor kept, so it is looked up again on the
        // next request.
        if (asset) ++reads, loaded.emplace(std::string(name), asset);
        return asset;
    }
    // Erasing the kept asset is what makes the change visible: otherwise LoadAsset would go on
    // returning the old one. Only this name is dropped, so a template built on it keeps its asset.
    void Replace(const std::string& name, const char* json) {
        templates[name] = Json::parse(json);
        loaded.erase(name);
    }
};

// A scene built again from its kept document takes its template expansions again, but a template that
// changed, outer or inner, is expanded afresh.
TEST(SceneFile, ASceneBuiltAgainUsesItsTemplatesAsTheyAreNow) {
    Runtime rt;
    KeepingSource source;
    AddButtonTemplates(source);
    const std::string scene = R"({ "objects": [ { "name": "Root", "children": [
        { "name": "Ok", "template": "Templates/BigButton", "set": { "Label": { "Text": { "text": "重新加载" } } } },
        { "name": "No", "template": "Templates/Button" } ] } ] })";
    // Holds plain values because build's objects are destroyed with its result when the lambda
    // returns; pointers to them would dangle. For the same reason ownLabels is worked out inside
    // build.
    struct Seen {
        std::string okText, noText;
        int okSize, okCount, noCount;
        bool ownLabels;
    };
    auto build = [&] {
        auto built = SceneLoader::BuildScene(scene, "again.scene.json", &source);
        EXPECT_TRUE(built.ok()) << built.errors.front();
        GameObject* root = built.roots.front().get();
        auto* ok = root->Find("Ok");
        auto* no = root->Find("No");
        auto* okLabel = ok->Find("Label")->GetComponent<Text>();
        auto* noLabel = no->Find("Label")->GetComponent<Text>();
        return Seen{okLabel->text,
                    noLabel->text,
                    static_cast<int>(okLabel->fontSize),
                    ok->GetComponent<Panel>()->count,
                    no->GetComponent<Panel>()->count,
                    ok->GetComponent<Panel>()->label.Get() == okLabel &&
                        no->GetComponent<Panel>()->label.Get() == noLabel};
    };
    auto expect = [](const Seen& seen, const char* noText, int okSize, int count) {
        EXPECT_EQ(seen.okText, "重新加载");
        EXPECT_EQ(seen.noText, noText);
        EXPECT_EQ(seen.okSize, okSize);
        EXPECT_EQ(seen.okCount, count);
        EXPECT_EQ(seen.noCount, count);
        EXPECT_TRUE(seen.ownLabels) << "\"~\" points into each build's own objects";
    };
    expect(build(), "按钮", 40, 1);
    expect(build(), "按钮", 40, 1);
    // Two builds use Button both directly and through BigButton, yet each of the two templates is
    // read once.
    EXPECT_EQ(source.reads, 2);

    // Only the inner template changes. Ok reaches it through BigButton, whose asset is still the
    // same, and must show count 2 all the same; its size stays 40 because BigButton sets it.
    source.Replace("Templates/Button", R"({ "name": "Button",
        "components": [ { "type": "Button" }, { "type": "SceneFileTestPanel", "label": "~/Label", "count": 2 } ],
        "children": [ { "name": "Label", "components": [ { "type": "Text", "text": "新按钮", "fontSize": 30 } ] } ] })");
    expect(build(), "新按钮", 40, 2);
    source.Replace("Templates/BigButton", R"({ "name": "Big", "template": "Templates/Button",
        "set": { "Label": { "Text": { "fontSize": 50 } } } })");
    expect(build(), "新按钮", 50, 2);
    expect(build(), "新按钮", 50, 2);
    // The two first reads plus one for each replaced template; the repeated last build adds none.
    EXPECT_EQ(source.reads, 4);
}

TEST(SceneFile, HandlerArgumentsAreCheckedByType) {
    Runtime rt;
    rt.scenes().LoadSceneFromText("Test", "t", kScene, nullptr, LoadSceneMode::Single);
    rt.Step(1.0f / 60);
    auto* panel = FindObjectOfType<Panel>();
    const auto* info = ComponentRegistry::Find("SceneFileTestPanel");
    FieldContext ctx;
    // Calls the registered handler directly, without a button. The number of arguments is right
    // and only the second has the wrong type, so the error must come from the type check, and Say
    // must not have run.
    auto error = info->handlers.at("Say").invoke(*panel, {Json("a"), Json("not a number")}, ctx);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(panel->said.empty());
}

}  // namespace

// Ties the class to the type name used in the JSON above, which is also the name passed to
// ComponentRegistry::Find.
TERVANE_COMPONENT_NAMED(Panel, SceneFileTestPanel);

namespace {

// Needs a Templates/Button with a Label child carrying a Text in the test data folder, since the
// source passed in answers null to every name.
TEST(SceneFile, ArchiveScenesFallBackToTheBuiltInTemplates) {
    Runtime rt(TERVANE_TEST_DATA_DIR);
    TemplateSource empty;  // an archive without templates of its own
    auto built = SceneLoader::BuildScene(
        R"({"objects":[{"name":"Back","template":"Templates/Button","set":{"Label":{"Text":{"text":"返回首页"}}}}]})",
        "package.scene.json", &empty);
    ASSERT_TRUE(built.ok()) << built.errors.front();
    EXPECT_EQ(built.roots.front()->Find("Label")->GetComponent<Text>()->text, "返回首页");
}

}  // namespace
