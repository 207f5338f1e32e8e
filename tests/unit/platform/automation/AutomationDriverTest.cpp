/*
 * Sends JSON command lines to AutomationDriver and checks both the JSON answer and the effect on a
 * live scene. The first group reads, sets and calls component fields and methods by name on a form
 * loaded from scene text. The second group builds a canvas in code and drives it by object path or
 * pointer position, as a finger or key would. Commands such as tick, key, press and release run
 * frames themselves, so component state can be checked as soon as the answer is back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/automation/AutomationDriver.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/sprite/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;

namespace {

class Form : public Component {
  public:
    // The references are given as object paths in the scene text and resolved to components when
    // the scene loads.
    Ref<InputField> phone;
    Ref<Toggle> agree;
    Ref<Text> title;
    Ref<Text> codeLabel;
    Ref<InputField> locked;
    std::vector<Ref<GameObject>> rows;
    int submitted = 0;
    // Not reflected, so commands cannot reach it; the tests read it directly to see that the
    // change event arrived.
    std::string lastPhone;
    void ButtonSubmit(int times) { submitted += times; }
    void OnPhone(std::string value) { lastPhone = value; }
    template <class V>
    void Reflect(V& v) {
        v("phone", phone);
        v("agree", agree);
        v("title", title);
        v("codeLabel", codeLabel);
        v("locked", locked);
        v("rows", rows);
        v("submitted", submitted);
    }
    // Only methods listed here can be reached by name, both from the "call" command and from event
    // entries in the scene text.
    static void Handlers(HandlerTable<Form>& h) {
        h.Add("ButtonSubmit", &Form::ButtonSubmit);
        h.Add("OnPhone", &Form::OnPhone);
    }
};

class AutomationDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        // The phone field passes its new text to OnPhone through "$value", and the code field
        // shows its text in a child label. "Locked" is not interactable, for the refusal cases.
        auto op = rt.scenes().LoadSceneFromText("Form", "form", R"({"objects":[
            {"name":"Form","components":[{"type":"AutomationTestForm","phone":"Form/Phone","agree":"Form/Agree","title":"Form/Title",
                "codeLabel":"Form/Code/Text","locked":"Form/Locked","rows":["Form/Agree","Form/Title"]}],
             "children":[
               {"name":"Phone","components":[{"type":"InputField","characterLimit":11,"onValueChanged":[
                   {"target":"Form","component":"AutomationTestForm","handler":"OnPhone","args":["$value"]}]}]},
               {"name":"Agree","components":[{"type":"Toggle"}]},
               {"name":"Title","components":[{"type":"Text","text":"登录"}]},
               {"name":"Code","components":[{"type":"InputField","characterLimit":6,"textComponent":"Form/Code/Text"}],
                "children":[{"name":"Text","components":[{"type":"Text"}]}]},
               {"name":"Locked","components":[{"type":"InputField","interactable":false}]}]}]})",
                                                nullptr, LoadSceneMode::Single);
        // Loading completes during a step, so the error is checked after it.
        rt.Step(1.0f / 60);
        ASSERT_TRUE(op->error.empty()) << op->error;
    }
    Json Do(const std::string& line) { return driver.Handle(line); }
    Runtime rt;
    // Declared after `rt`, which it refers to, so it is built later and destroyed first.
    AutomationDriver driver{rt};
};

TEST_F(AutomationDriverTest, TickSceneAndTree) {
    auto a = Do(R"({"cmd":"tick","seconds":1})");
    EXPECT_EQ(a["ok"], true);
    // One second is 60 frames, so the driver steps at 1/60 s.
    EXPECT_EQ(a["frames"], 60);
    EXPECT_EQ(Do(R"({"cmd":"tick","frames":3})")["frames"], 3);
    auto here = Do(R"({"cmd":"tick","frames":5,"until_scene":"Form"})");
    EXPECT_EQ(here["frames"], 0) << "the scene is already the active one";
    EXPECT_EQ(here["reached"], true);
    auto elsewhere = Do(R"({"cmd":"tick","frames":5,"until_scene":"Other"})");
    // A scene that never appears uses up the five frames and still answers, with "reached" false.
    EXPECT_EQ(elsewhere["frames"], 5);
    EXPECT_EQ(elsewhere["reached"], false);
    auto s = Do(R"({"cmd":"scene"})");
    EXPECT_EQ(s["active"], "Form");
    EXPECT_EQ(s["loaded"], Json::array({"Form"}));
    auto t = Do(R"({"cmd":"tree"})");
    auto& form = t["scenes"][0]["objects"][0];
    EXPECT_EQ(form["name"], "Form");
    // The third child is Title. Its Text is at index 1 because another component comes before it
    // in the list.
    EXPECT_EQ(form["children"][2]["components"][1], "Text");
}

TEST_F(AutomationDriverTest, GetSetAndCallGoThroughControls) {
    auto title = Do(R"({"cmd":"get","component":"AutomationTestForm","field":"title"})");
    // A field that refers to a component is answered as a description of the target, with its
    // path, text and active state, not as a plain value.
    EXPECT_EQ(title["value"]["path"], "Form/Title");
    EXPECT_EQ(title["value"]["text"], "登录");
    EXPECT_EQ(title["value"]["active"], true);

    EXPECT_EQ(
        Do(R"({"cmd":"set","component":"AutomationTestForm","field":"phone","value":"138001380001234"})")
            ["ok"],
        true);
    auto* form = FindObjectOfType<Form>();
    // Fifteen digits were sent and the field's characterLimit is 11, so the last four are dropped.
    EXPECT_EQ(form->phone->text, "13800138000") << "typed text is cut to the limit";
    EXPECT_EQ(form->lastPhone, "13800138000") << "the value-changed event fired";
    EXPECT_EQ(Do(R"({"cmd":"set","component":"AutomationTestForm","field":"agree","value":true})")["ok"],
              true);
    EXPECT_TRUE(form->agree->isOn);
    EXPECT_EQ(Do(R"({"cmd":"get","component":"AutomationTestForm","field":"agree"})")["value"]["on"], true);

    EXPECT_EQ(
        Do(R"({"cmd":"call","component":"AutomationTestForm","method":"ButtonSubmit","args":[2]})")["ok"],
        true);
    // `submitted` started at 0 and the call added its argument, 2.
    EXPECT_EQ(Do(R"({"cmd":"get","component":"AutomationTestForm","field":"submitted"})")["value"], 2);
}

TEST_F(AutomationDriverTest, SetOnAnInputFieldsLabelTypesIntoTheFieldAndSticks) {
    auto* form = FindObjectOfType<Form>();
    // The field named here is a Text, but that Text is the display of an InputField, so the value
    // has to go into the input field instead.
    auto a = Do(R"({"cmd":"set","component":"AutomationTestForm","field":"codeLabel","value":"12345678"})");
    ASSERT_EQ(a["ok"], true) << a.dump();
    EXPECT_EQ(a["text"], "123456") << "as typing would: cut to the limit";
    auto* code = form->codeLabel->gameObject()->parent()->GetComponent<InputField>();
    EXPECT_EQ(code->text, "123456");
    // Runs frames in which the input field could overwrite its label; text written to the label
    // alone would not be certain to last.
    Do(R"({"cmd":"tick","frames":2})");
    EXPECT_EQ(form->codeLabel->text, "123456") << "the field keeps its label showing what was set";
    EXPECT_EQ(Do(R"({"cmd":"get","component":"AutomationTestForm","field":"codeLabel"})")["value"]["text"],
              "123456");

    // What cannot take effect says so, and changes nothing.
    const char* refused[] = {
        R"({"cmd":"set","component":"AutomationTestForm","field":"locked","value":"1"})",
        R"({"cmd":"set","component":"AutomationTestForm","field":"codeLabel","value":12})",
    };
    for (auto* line : refused) {
        auto r = Do(line);
        EXPECT_EQ(r["ok"], false) << line;
        EXPECT_TRUE(r["error"].is_string()) << line;
    }
    EXPECT_EQ(form->locked->text, "");
    EXPECT_EQ(code->text, "123456");
    // Hides the object itself, so the refusal comes from visibility and not from the field's
    // settings.
    form->phone->gameObject()->SetActive(false);
    EXPECT_EQ(Do(R"({"cmd":"set","component":"AutomationTestForm","field":"phone","value":"1"})")["ok"],
              false)
        << "a hidden field cannot be typed into";
    EXPECT_EQ(form->phone->text, "");
}

TEST_F(AutomationDriverTest, GetOfAListFieldAnswersTheListWithPaths) {
    auto a = Do(R"({"cmd":"get","component":"AutomationTestForm","field":"rows"})");
    ASSERT_EQ(a["ok"], true) << a.dump();
    ASSERT_TRUE(a["value"].is_array()) << a.dump();
    // Each element is described as a single reference would be, in the order the scene text lists
    // them.
    ASSERT_EQ(a["value"].size(), 2u);
    EXPECT_EQ(a["value"][0]["path"], "Form/Agree");
    EXPECT_EQ(a["value"][1]["path"], "Form/Title");
    EXPECT_EQ(a["value"][1]["text"], "登录");
}

TEST_F(AutomationDriverTest, BadCommandsAnswerErrorsAndTheAppGoesOn) {
    // Covers malformed JSON, unknown commands and names, and arguments that are absent or of the
    // wrong type. Preferences take whole 32-bit numbers: 1.5 has a fraction, and 4294967296 is
    // 2^32, one past the largest unsigned 32-bit value.
    const char* bad[] = {
        "not json",
        R"({"nocmd":1})",
        R"({"cmd":"fly"})",
        R"({"cmd":"tick","seconds":-1})",
        R"({"cmd":"tick","until_scene":""})",
        R"({"cmd":"call","component":"NoSuch","method":"X"})",
        R"({"cmd":"call","component":"AutomationTestForm","method":"Nope"})",
        R"({"cmd":"call","component":"AutomationTestForm","method":"ButtonSubmit","args":["x"]})",
        R"({"cmd":"call","component":"AutomationTestForm","method":"ButtonSubmit"})",
        R"({"cmd":"get","component":"AutomationTestForm","field":"nope"})",
        R"({"cmd":"set","component":"AutomationTestForm","field":"title","value":5})",
        R"({"cmd":"setpref","key":"k","value":1.5})",
        R"({"cmd":"setpref","key":"k","value":4294967296})",
    };
    for (auto* line : bad) {
        auto a = Do(line);
        EXPECT_EQ(a["ok"], false) << line;
        EXPECT_TRUE(a["error"].is_string() && !a["error"].get<std::string>().empty()) << line;
    }
    // A valid command after the bad ones shows that the driver still works.
    EXPECT_EQ(Do(R"({"cmd":"tick"})")["ok"], true);
}

TEST_F(AutomationDriverTest, PreferencesAndLog) {
    EXPECT_EQ(Do(R"({"cmd":"setpref","key":"MyUserStatement","value":1})")["ok"], true);
    EXPECT_EQ(Do(R"({"cmd":"setpref","key":"MyUserInfoNickName","value":"小明"})")["ok"], true);
    auto p = Do(R"({"cmd":"prefs"})")["prefs"];
    // Whole numbers and strings come back with the type they were stored with.
    EXPECT_EQ(p["MyUserStatement"], 1);
    EXPECT_EQ(p["MyUserInfoNickName"], "小明");
    // Reading the log also empties it. This first read discards older lines, so the next one must
    // return exactly the single warning.
    Do(R"({"cmd":"log"})");
    Log::Warning("当前分数：3");
    auto lines = Do(R"({"cmd":"log"})")["lines"];
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["level"], "warning");
    EXPECT_EQ(lines[0]["text"], "当前分数：3");
}

}  // namespace

// The name must match the component type used in the scene text and in the commands.
TERVANE_COMPONENT_NAMED(Form, AutomationTestForm);

// Input commands: a virtual finger and keys through the event system.
namespace {

// Counts the frames that see the back key go down, so a press visible for two frames would count
// twice.
class BackCounter : public Component {
  public:
    int seen = 0;

  protected:
    void Update() override {
        if (Input::GetBackKeyDown()) ++seen;
    }
};

class Tile : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  public:
    std::string droppedOn;
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override {}
    void OnEndDrag(PointerEventData& e) override {
        // Records what lies under the pointer when the drag ends, or an empty name when nothing
        // does.
        droppedOn = e.pointerCurrentRaycast.gameObject ? e.pointerCurrentRaycast.gameObject->name() : "";
    }
};

// What a game's Update sees of the primary pointer: its world position while held, else nothing.
class Steerer : public Component {
  public:
    std::optional<Vector2> seen;
    // Lets a test count how many frames a command ran.
    int frames = 0;

  protected:
    void Update() override {
        ++frames;
        seen = Input::GetPointer() ? Input::pointerWorldPosition() : std::nullopt;
    }
};

class AutomationInputTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        using uitest::Box;
        auto button = [&](const std::string& name, GameObject* parent, Rect r) {
            auto* b = Box(name, parent, r)->AddComponent<Button>();
            // Captures the name by value, since the lambda outlives this call; `clicks` then tells
            // which button fired.
            b->onClick.AddListener([this, name] { clicks.push_back(name); });
            uitest::Label("Label", b->gameObject(), r)->text = name;
            return b;
        };
        button("Login", canvas, {100, 1400, 300, 100});
        // The button itself stays active and only its parent is inactive, so the refusal has to
        // name the ancestor.
        GameObject* hidden = GameObject::Create("Hidden", canvas);
        button("Button", hidden, {100, 1200, 300, 100});
        hidden->SetActive(false);
        button("Off", canvas, {450, 1400, 250, 100})->interactable = false;
        button("Under", canvas, {100, 100, 300, 100});
        // Covers the area of "Under" and is added after it, so it lies on top and takes the taps
        // there.
        Box("Dialog", canvas, {0, 0, 750, 500});

        GameObject* phone = Box("Phone", canvas, {100, 1000, 500, 90});
        auto* field = phone->AddComponent<InputField>();
        field->textComponent = uitest::Label("Text", phone, {110, 1000, 480, 90});
        // A toggle row whose box takes the taps, not the row.
        GameObject* agree = GameObject::Create("Agree", canvas);
        uitest::Place(agree, {100, 850, 500, 80});
        GameObject* box = Box("Box", agree, {100, 860, 60, 60});
        agree->AddComponent<Toggle>()->targetGraphic = box->GetComponent<Image>();
        GameObject* skin = Box("Skin", canvas, {100, 700, 400, 80});
        auto* dropdown = skin->AddComponent<Dropdown>();
        dropdown->AddOptions({"中文", "英文", "算术"});
        dropdown->captionText = uitest::Label("Label", skin, {100, 700, 400, 80});

        tile = Box("Tile", canvas, {100, 550, 100, 100})->AddComponent<Tile>();
        Box("Target", canvas, {500, 550, 100, 100});
        // Has an image but no drag handler, unlike Tile.
        Box("Plain", canvas, {300, 550, 100, 100});
        counter = canvas->AddComponent<BackCounter>();
        // Runs one frame with the finished layout before any command is sent.
        Frame();
    }
    Json Do(const std::string& line) { return driver.Handle(line); }

    // Uses the `rt` of the base fixture, which exists before this member is built.
    AutomationDriver driver{rt};
    std::vector<std::string> clicks;
    Tile* tile = nullptr;
    BackCounter* counter = nullptr;
};

TEST_F(AutomationInputTest, ClickReachesOnlyWhatAPersonCouldTap) {
    struct Case {
        const char* path;
        // Otherwise a piece of text that the refusal must contain, naming the cause.
        const char* error;  // null: it clicks
    } cases[] = {
        {"Canvas/Login", nullptr},
        {"Canvas/Hidden/Button", "hidden ('Canvas/Hidden' is inactive)"},
        {"Canvas/Under", "'Canvas/Dialog' is in the way"},
        {"Canvas/Off", "'Canvas/Off' is not interactable"},
        {"Canvas/Login/Label", "taps there go to 'Canvas/Login'"},
        {"Canvas/Nothing", "no object at path"},
    };
    for (auto& c : cases) {
        // Cleared for each case, so a click caused by a refused command would show up.
        clicks.clear();
        auto a = Do(std::string(R"({"cmd":"click","path":")") + c.path + "\"}");
        if (!c.error) {
            EXPECT_EQ(a["ok"], true) << c.path << a.dump();
            // Login is the only path expected to work, so its name can be written out here. It
            // must fire exactly once.
            EXPECT_EQ(clicks, std::vector<std::string>{"Login"});
        } else {
            EXPECT_EQ(a["ok"], false) << c.path;
            EXPECT_NE(a.value("error", "").find(c.error), std::string::npos) << c.path << ": " << a.dump();
            EXPECT_TRUE(clicks.empty()) << c.path;
        }
    }
}

TEST_F(AutomationInputTest, TypeToggleSelectAndReadText) {
    EXPECT_EQ(Do(R"({"cmd":"type","path":"Canvas/Phone","text":"你好"})")["text"], "你好");
    // Typing adds to the existing text rather than replacing it, and the label's path leads to the
    // same input field.
    EXPECT_EQ(Do(R"({"cmd":"type","path":"Canvas/Phone/Text","text":"世界"})")["text"], "你好世界");
    EXPECT_EQ(Do(R"({"cmd":"text","path":"Canvas/Phone"})")["text"], "你好世界");
    EXPECT_EQ(Do(R"({"cmd":"text","path":"Canvas/Phone/Text"})")["text"], "你好世界");

    auto on = Do(R"({"cmd":"toggle","path":"Canvas/Agree","on":true})");
    EXPECT_EQ(on["ok"], true) << on.dump();
    EXPECT_EQ(on["changed"], true);
    EXPECT_TRUE(FindObjectOfType<Toggle>()->isOn);
    // The command sets a state and does not flip it: asking for "on" again succeeds but reports no
    // change.
    EXPECT_EQ(Do(R"({"cmd":"toggle","path":"Canvas/Agree","on":true})")["changed"], false);

    // Indexes start at 0, so 2 is the third option and 3, tried below, is out of range.
    auto pick = Do(R"({"cmd":"select","path":"Canvas/Skin","index":2})");
    EXPECT_EQ(pick["ok"], true) << pick.dump();
    EXPECT_EQ(pick["text"], "算术");
    EXPECT_EQ(Do(R"({"cmd":"text","path":"Canvas/Skin/Label"})")["text"], "算术");
    // Selecting must leave the option list closed again.
    EXPECT_FALSE(FindObjectOfType<Dropdown>()->IsExpanded());
    EXPECT_EQ(Do(R"({"cmd":"select","path":"Canvas/Skin","index":3})")["ok"], false);
    EXPECT_EQ(Do(R"({"cmd":"text","path":"Canvas/Dialog"})")["ok"], false) << "an image has no text";
}

TEST_F(AutomationInputTest, DragDropsOnTheTarget) {
    auto a = Do(R"({"cmd":"drag","from":"Canvas/Tile","to":"Canvas/Target"})");
    EXPECT_EQ(a["ok"], true) << a.dump();
    // The answer gives the full path of the object dropped on, while Tile records just its name.
    EXPECT_EQ(a["dropOn"], "Canvas/Target");
    EXPECT_EQ(tile->droppedOn, "Target");
    auto plain = Do(R"({"cmd":"drag","from":"Canvas/Plain","to":"Canvas/Target"})");
    EXPECT_EQ(plain["ok"], false);
    EXPECT_NE(plain.value("error", "").find("takes a drag"), std::string::npos);
}

TEST_F(AutomationInputTest, TheBackKeyIsSeenByOneFrame) {
    EXPECT_EQ(Do(R"({"cmd":"key","key":"back"})")["ok"], true);
    // Already 1 before any tick, because the key command runs the frame that sees the press; the
    // three frames after it must not see it again.
    EXPECT_EQ(counter->seen, 1);
    Do(R"({"cmd":"tick","frames":3})");
    EXPECT_EQ(counter->seen, 1);
    // An unknown key name is refused.
    EXPECT_EQ(Do(R"({"cmd":"key","key":"menu"})")["ok"], false);
}

TEST_F(AutomationInputTest, PointerCommandsHoldMoveAndReleaseInWorldUnits) {
    auto* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->gameObject()->SetTag("MainCamera");
    camera->orthographicSize = 8;  // 1920 px high: 120 px per unit
    // Moved off the origin, so a conversion that ignored the camera's position would give wrong
    // coordinates.
    camera->transform()->localPosition = {1, 0, -10};
    auto* plane = GameObject::Create("Plane")->AddComponent<Steerer>();
    Frame();
    // False when there is no position, so it also checks that one was seen.
    auto near = [](std::optional<Vector2> p, float x, float y) {
        return p && std::abs(p->x - x) < 1e-3f && std::abs(p->y - y) < 1e-3f;
    };

    auto press = Do(R"({"cmd":"press","world":[2.5,-3]})");
    ASSERT_EQ(press["ok"], true) << press.dump();
    EXPECT_TRUE(near(plane->seen, 2.5f, -3)) << "seen in the frame of the press";
    // The centre of the 1080 x 1920 screen is world (1, 0). So x = 540 + (2.5 - 1) * 120 = 720 and
    // y = 960 + 3 * 120 = 1320, since screen y grows downwards.
    EXPECT_EQ(press["screen"], Json::parse("[720.0, 1320.0]"));
    EXPECT_EQ(press["held"], true);
    Do(R"({"cmd":"tick","frames":3})");
    EXPECT_TRUE(near(plane->seen, 2.5f, -3)) << "held across frames";
    // Moving without a release keeps the pointer held, and this time the position is given in
    // pixels.
    auto move = Do(R"({"cmd":"move","screen":[540,960]})");
    EXPECT_EQ(move["held"], true);
    EXPECT_TRUE(near(plane->seen, 1, 0)) << "the screen's centre is the camera's position";
    int before = plane->frames;
    EXPECT_EQ(Do(R"({"cmd":"release"})")["held"], false);
    EXPECT_EQ(plane->frames, before + 1) << "one frame per command";
    EXPECT_FALSE(plane->seen);
    Do(R"({"cmd":"tick"})");
    EXPECT_FALSE(plane->seen);
    // The position stays readable after the release, although GetPointer() is false by then.
    EXPECT_TRUE(near(Input::pointerWorldPosition(), 1, 0)) << "released where it was";

    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {R"({"cmd":"press"})", "is required"},
        {R"({"cmd":"press","world":[100,0]})", "off screen"},
        {R"({"cmd":"move","screen":[-1,5]})", "off screen"},
        {R"({"cmd":"press","world":[1]})", "is [x, y]"},
        {R"({"cmd":"press","screen":"centre"})", "is [x, y]"},
    };
    for (auto& c : cases) {
        auto a = Do(c.line);
        EXPECT_EQ(a["ok"], false) << c.line;
        EXPECT_NE(a.value("error", "").find(c.error), std::string::npos) << c.line << ": " << a.dump();
    }
    EXPECT_FALSE(Input::GetPointer()) << "a refused command leaves the pointer as it was";
    // World positions are converted through the main camera, so without one the command must be
    // refused.
    DestroyImmediate(camera->gameObject());
    auto blind = Do(R"({"cmd":"press","world":[0,0]})");
    EXPECT_NE(blind.value("error", "").find("no camera"), std::string::npos) << blind.dump();
}

TEST_F(AutomationInputTest, ThePointerIsThePrimaryPointerOfTheEventSystem) {
    // The button is laid out in canvas units while "screen" takes pixels, so its centre has to be
    // converted first.
    Vector2 login = EventSystem::CanvasToScreen(
        dynamic_cast<RectTransform*>(rt.scenes().FindByPath("Canvas/Login")->transform())
            ->GetCanvasRect()
            .center());
    std::string at = "[" + std::to_string(login.x) + "," + std::to_string(login.y) + "]";
    // Press and release at the same point on the button, which together make a click.
    Do(R"({"cmd":"press","screen":)" + at + "}");
    Do(R"({"cmd":"release","screen":)" + at + "}");
    Do(R"({"cmd":"tick"})");  // the event system takes the pointer up from the frame after
    EXPECT_EQ(clicks, std::vector<std::string>{"Login"});
}

}  // namespace
