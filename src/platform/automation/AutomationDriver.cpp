/*
 * Lets another program run the app through text: each non-blank input line is a JSON command, and
 * each gets one JSON line back with "ok" and either the result or an error. Run reads the lines
 * and Handle picks the command; a failure inside a command is thrown by Fail and becomes the error
 * answer in Handle. Commands that act like a person find an object by path, work out a point where
 * a tap reaches it, and pass the input to Frame, which steps the runtime by one frame. The
 * commands that read or write components go through ComponentRegistry and step no frame, so their
 * effects may need a tick to show.
 */
#include "platform/automation/AutomationDriver.h"

#include <istream>
#include <ostream>
#include <stdexcept>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/sprite/Camera.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace platform {
namespace {

// Ends the current command: Handle catches the exception and answers with this message. Being
// noreturn, it may also stand as the last statement of a function that has to return a value, as
// in TapPoint.
[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

// A missing key and a value of another type fail with the same message; an empty text is accepted.
std::string RequireString(const Json& c, const char* key) {
    auto it = c.find(key);
    if (it == c.end() || !it->is_string()) Fail(std::string("\"") + key + "\" (a text) is required");
    return it->get<std::string>();
}

// References are shown as the object's path and state, with the value of the control behind them.
class AutomationContext : public FieldContext {
  public:
    explicit AutomationContext(SceneManager& scenes) : _scenes(scenes) {}
    bool SupportsReferences() const override { return true; }

    // For a component reference only that component adds its state; for an object reference every
    // component of the object writes into the same JSON object. The "path" key matters beyond
    // display, since InputFieldBehind uses it to find the object again.
    Json SaveReference(const GameObject* object, const Component* component) override {
        if (!object) return nullptr;
        Json out = Json::object();
        out["path"] = object->Path();
        out["active"] = object->activeInHierarchy();
        if (component) {
            component->DescribeForAutomation(out);
        } else {
            for (auto& c : object->components())
                c->DescribeForAutomation(out);
        }
        return out;
    }
    // Null is a valid way to clear a reference. A wrong type or an unknown path returns null too,
    // but also reports an error, so the caller can tell a failure from a cleared field.
    GameObject* LoadReference(const Json& value) override {
        if (value.is_null()) return nullptr;
        if (!value.is_string()) {
            Error("expected an object path");
            return nullptr;
        }
        GameObject* o = _scenes.FindByPath(value.get<std::string>());
        if (!o) Error("no object at path '" + value.get<std::string>() + "'");
        return o;
    }

  private:
    SceneManager& _scenes;
};

Json ObjectTree(const GameObject* o) {
    Json j = Json::object();
    j["name"] = o->name();
    // This is the object's own flag: a child under a hidden parent can still read true here,
    // unlike the "active" of SaveReference, which takes the parents into account.
    j["active"] = o->activeSelf();
    Json types = Json::array();
    types.push_back(std::string(o->transform()->TypeName()));
    for (auto& c : o->components())
        types.push_back(std::string(c->TypeName()));
    j["components"] = std::move(types);
    Json children = Json::array();
    for (size_t i = 0; i < o->childCount(); ++i)
        children.push_back(ObjectTree(o->GetChild(i)));
    j["children"] = std::move(children);
    return j;
}

std::string Quote(const GameObject* object) {
    // Appending, not operator+ on a literal: g++ 12 warns falsely (-Wrestrict) on the latter at -O2.
    std::string quoted(1, '\'');
    quoted += object->Path();
    quoted += '\'';
    return quoted;
}

// True as well when both are the same object. TapPoint uses it both ways round: to see whether a
// hit lies inside the wanted object, and whether the hit is something that holds it.
bool IsSelfOrAncestor(const GameObject* ancestor, const GameObject* object) {
    for (const GameObject* o = object; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// The object's nearest component of type T, on itself or above it (a label inside a control).
template <class T>
T* FindUp(GameObject* object) {
    for (GameObject* o = object; o; o = o->parent())
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

// Walks up to the root because an active object is still hidden by an inactive parent; the message
// then names the nearest object that is switched off.
void RequireVisible(GameObject* object) {
    for (GameObject* o = object; o; o = o->parent())
        if (!o->activeSelf())
            Fail(Quote(object) + " is hidden" + (o == object ? "" : " (" + Quote(o) + " is inactive)"));
}

Rect CanvasRectOf(GameObject* object) {
    auto* rt = dynamic_cast<RectTransform*>(object->transform());
    if (!rt) Fail(Quote(object) + " is not on a canvas (it has no RectTransform)");
    return rt->GetCanvasRect();
}

// The upper edges are excluded: on a screen 100 wide, x = 0 is inside and x = 100 is outside.
bool OnScreen(Vector2 p) {
    return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(Screen::width()) &&
           p.y < static_cast<float>(Screen::height());
}

// Gathers the object and its descendants depth first, parents before children. An inactive object
// cuts off its whole subtree.
void CollectTargets(GameObject* object, std::vector<GameObject*>& out) {
    if (!object->activeSelf()) return;
    // Objects without a RectTransform are left out because CanvasRectOf would fail on them and end
    // the search in TapPoint.
    if (EventSystem::IsRaycastTarget(object) && dynamic_cast<RectTransform*>(object->transform()))
        out.push_back(object);
    for (size_t i = 0; i < object->childCount(); ++i)
        CollectTargets(object->GetChild(i), out);
}

// Where a person would tap the object: its centre when a tap there lands on it, else the centre of a part
// of it that takes taps (the box of a toggle whose row does not).
Vector2 TapPoint(GameObject* object) {
    RequireVisible(object);
    Rect rect = CanvasRectOf(object);
    Vector2 centre = EventSystem::CanvasToScreen(rect.center());
    // Only the reason why the centre failed is kept. The parts tried further down do not change
    // it, so the message speaks of the object that was asked for.
    std::string reason = "its centre is off screen";
    if (OnScreen(centre)) {
        GameObject* hit = EventSystem::Raycast(centre);
        // A hit on a child counts as well, such as the label of a button, since it belongs to the
        // wanted object.
        if (hit && IsSelfOrAncestor(object, hit)) return centre;
        if (!hit) {
            reason = "nothing there takes a tap";
        } else if (IsSelfOrAncestor(hit, object)) {
            reason = "taps there go to " + Quote(hit) + ", which holds it";
        } else {
            reason = Quote(hit) + " is in the way";
        }
    }
    std::vector<GameObject*> parts;
    CollectTargets(object, parts);
    // Goes from the back of the list, so children are tried before the parents that hold them.
    // Each part needs its own raycast, because something outside the object may cover that part
    // too.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        Vector2 p = EventSystem::CanvasToScreen(CanvasRectOf(*it).center());
        if (!OnScreen(p)) continue;
        if (GameObject* hit = EventSystem::Raycast(p); hit && IsSelfOrAncestor(object, hit)) return p;
    }
    Fail(Quote(object) + " cannot be tapped: " + reason);
}

// A tap there would press a control that is switched off (or under a group that is).
void RequireInteractable(Vector2 point) {
    // Climbs from what the tap would hit and lets the first enabled Selectable decide; those
    // further up are not asked. A Selectable that is itself disabled is skipped and the climb goes
    // on. A point with no enabled Selectable above it passes, as plain tap targets need none.
    for (GameObject* o = EventSystem::Raycast(point); o; o = o->parent())
        for (auto* s : o->GetComponents<Selectable>())
            if (s->enabled()) {
                if (!s->IsInteractable()) Fail(Quote(o) + " is not interactable");
                return;
            }
}

}  // namespace

AutomationDriver::AutomationDriver(Runtime& runtime) : _runtime(runtime) {
    EventSystem::Install(runtime);
}

// Registering a name again replaces the earlier command. Handle compares the built-in names first,
// so a command registered as "tick" would not be reached.
void AutomationDriver::AddCommand(std::string name, Command command) {
    _commands[std::move(name)] = std::move(command);
}

Json AutomationDriver::Handle(std::string_view line) {
    Json answer = Json::object();
    try {
        // With exceptions turned off, malformed text comes back as a discarded value and so gets
        // the same message as valid JSON that is not an object.
        Json c = Json::parse(line, nullptr, false);
        if (c.is_discarded() || !c.is_object()) Fail("a command is a JSON object on one line");
        std::string cmd = RequireString(c, "cmd");
        Json data = Json::object();
        if (cmd == "tick") {
            data = Tick(c);
        } else if (cmd == "scene") {
            auto& scenes = _runtime.scenes();
            data["active"] = scenes.ActiveScene() ? scenes.ActiveScene()->name() : "";
            Json loaded = Json::array();
            for (size_t i = 0; i < scenes.sceneCount(); ++i)
                loaded.push_back(scenes.GetSceneAt(i)->name());
            data["loaded"] = std::move(loaded);
        } else if (cmd == "tree") {
            data = Tree();
        } else if (cmd == "call") {
            data = Call(c);
        } else if (cmd == "get") {
            data = Get(c);
        } else if (cmd == "set") {
            data = Set(c);
        } else if (cmd == "setpref") {
            std::string key = RequireString(c, "key");
            auto v = c.find("value");
            if (v == c.end()) Fail("\"value\" is required");
            if (v->is_number_integer()) {
                int64_t n = v->get<int64_t>();
                // Checked in 64 bits before the cast: 2147483648 is refused instead of turning
                // into a negative number.
                if (n < INT32_MIN || n > INT32_MAX) Fail("integer preferences are 32-bit");
                if (!PlayerPrefs::SetInt(key, static_cast<int32_t>(n)))
                    Fail("the preference could not be saved");
            } else if (v->is_string()) {
                if (!PlayerPrefs::SetString(key, v->get<std::string>()))
                    Fail("the preference could not be saved");
            } else {
                Fail("a preference is an integer or a text");
            }
        } else if (cmd == "prefs") {
            data["prefs"] = Prefs();
        } else if (cmd == "log") {
            Json lines = Json::array();
            for (auto& l : Log::TakeRecent())
                lines.push_back({{"level", Log::LevelName(l.level)}, {"text", l.text}});
            data["lines"] = std::move(lines);
        } else if (cmd == "click") {
            data = Click(c);
        } else if (cmd == "type") {
            data = Type(c);
        } else if (cmd == "toggle") {
            data = SetToggle(c);
        } else if (cmd == "select") {
            data = Select(c);
        } else if (cmd == "drag") {
            data = Drag(c);
        } else if (cmd == "key") {
            data = Key(c);
        } else if (cmd == "press") {
            data = Pointer(c, PointerAction::Press);
        } else if (cmd == "move") {
            data = Pointer(c, PointerAction::Move);
        } else if (cmd == "release") {
            data = Pointer(c, PointerAction::Release);
        } else if (cmd == "text") {
            data = ReadText(c);
        } else if (cmd == "quit") {
            // Only sets a flag. Run looks at it before reading the next line, so this command
            // still gets its answer.
            _quit = true;
        } else if (auto it = _commands.find(cmd); it != _commands.end()) {
            data = it->second(c);
        } else {
            Fail("unknown command '" + cmd + "'");
        }
        answer["ok"] = true;
        // The result's keys are placed beside "ok" in one flat object, so a registered command
        // should not use "ok" as a key of its own: it would overwrite the one set above.
        for (auto& [k, v] : data.items())
            answer[k] = v;
    } catch (const std::exception& e) {
        // Starts from an empty object so that no part of a result stands next to an error. What
        // the command did before failing, such as frames already stepped, is not undone.
        answer = Json::object();
        answer["ok"] = false;
        answer["error"] = e.what();
    }
    return answer;
}

Json AutomationDriver::Tick(const Json& c) {
    int64_t frames = 1;
    // "frames" wins when both are given, and with neither the tick is one frame. Zero is allowed
    // and steps nothing.
    if (auto f = c.find("frames"); f != c.end()) {
        if (!f->is_number_integer() || f->get<int64_t>() < 0) Fail("\"frames\" is a whole number >= 0");
        frames = f->get<int64_t>();
    } else if (auto s = c.find("seconds"); s != c.end()) {
        if (!s->is_number() || s->get<double>() < 0) Fail("\"seconds\" is a number >= 0");
        // Rounds up to whole frames, so the time asked for is covered. With frames of 1/60 second,
        // 0.51 seconds is 30.6 frames and becomes 31. The small subtraction keeps a rounding error
        // from adding a frame: 30.0000001 stays 30.
        frames = static_cast<int64_t>(std::ceil(s->get<double>() / kFrame - 1e-6));
    }
    // The limit is 216000 frames. It is checked after the conversion from seconds, so it holds for
    // both forms.
    if (frames > 60 * 60 * 60) Fail("at most an hour of frames per tick");
    bool paced = false;
    if (auto p = c.find("paced"); p != c.end()) {
        if (!p->is_boolean()) Fail("\"paced\" is true or false");
        paced = p->get<bool>();
    }
    // "until_scene": the tick also ends, early, once that scene is the active one (checked after every
    // frame and, paced, after every hand-over between frames), so a measured navigation runs in one tick.
    std::string untilScene;
    if (auto u = c.find("until_scene"); u != c.end()) {
        if (!u->is_string() || u->get<std::string>().empty()) Fail("\"until_scene\" is a scene's name");
        untilScene = u->get<std::string>();
    }
    // Without a scene name this stays false, so the tick runs its full count. The active scene is
    // looked up on each call because a frame can change it.
    auto reached = [this, &untilScene] {
        if (untilScene.empty()) return false;
        const Scene* active = _runtime.scenes().ActiveScene();
        return active && active->name() == untilScene;
    };
    int64_t done = 0;
    if (paced) {
        // Real time: frames at most 60 a second and work handed on between them, as the app runs alone
        // (for measuring what a user waits for; a run is not the same every time).
        if (!_paced) _paced = std::make_unique<RealTimeLoop>(_runtime, !_frameLog.empty());
        // The condition receives the number of frames run so far and ends the loop once it is
        // true. The loop object is kept between ticks because Run writes its log at the end.
        done = _paced->Run(
            [&](int64_t run) { return run >= frames || Application::QuitRequested() || reached(); });
    } else {
        // The conditions are tested before each step, so a tick that starts in the wanted scene
        // answers with 0 frames.
        for (; done < frames && !Application::QuitRequested() && !reached(); ++done)
            _runtime.Step(kFrame);
    }
    Json data = Json::object();
    data["frames"] = done;
    // Present only when a scene was asked for; false means that the frames ran out or the app
    // asked to quit first.
    if (!untilScene.empty()) data["reached"] = reached();
    data["time"] = _runtime.time().time;
    if (Application::QuitRequested()) data["quit"] = true;
    return data;
}

Json AutomationDriver::Tree() const {
    Json scenes = Json::array();
    for (Scene* scene : _runtime.scenes().AllScenes()) {
        Json objects = Json::array();
        for (GameObject* root : scene->GetRootGameObjects())
            objects.push_back(ObjectTree(root));
        scenes.push_back({{"name", scene->name()}, {"objects", std::move(objects)}});
    }
    return {{"scenes", std::move(scenes)}};
}

Component* AutomationDriver::FindComponent(const std::string& type) const {
    const ComponentTypeInfo* info = ComponentRegistry::Find(type);
    if (!info) Fail("unknown component type '" + type + "'");
    // The first match on an active object wins. A match on an inactive object is only remembered,
    // and returned when the search finds no active one, so hidden objects can still be reached.
    // The types are compared exactly, so a component of a derived class does not match its base
    // name.
    Component* inactive = nullptr;
    for (Scene* scene : _runtime.scenes().AllScenes())
        for (GameObject* root : scene->GetRootGameObjects())
            for (Component* c : root->GetComponentsInChildren<Component>(true))
                if (std::type_index(typeid(*c)) == info->type) {
                    if (c->gameObject()->activeInHierarchy()) return c;
                    if (!inactive) inactive = c;
                }
    if (!inactive) Fail("no live " + type);
    return inactive;
}

Json AutomationDriver::Call(const Json& c) {
    std::string type = RequireString(c, "component");
    std::string method = RequireString(c, "method");
    Component* target = FindComponent(type);
    // Cannot be null here: FindComponent looked up the same name and would have failed on an
    // unknown type.
    const ComponentTypeInfo* info = ComponentRegistry::Find(type);
    auto h = info->handlers.find(method);
    if (h == info->handlers.end()) Fail(type + " has no handler '" + method + "'");
    std::vector<Json> args;
    if (auto a = c.find("args"); a != c.end()) {
        if (!a->is_array()) Fail("\"args\" is a list");
        for (auto& v : *a)
            args.push_back(v);
    }
    AutomationContext ctx(_runtime.scenes());
    // The handler runs at once, outside a frame. A returned text means that the call failed, and
    // it becomes the command's error.
    if (auto error = h->second.invoke(*target, args, ctx)) Fail(*error);
    return Json::object();
}

Json AutomationDriver::Get(const Json& c) {
    std::string type = RequireString(c, "component");
    std::string field = RequireString(c, "field");
    Component* target = FindComponent(type);
    const ComponentTypeInfo* info = ComponentRegistry::Find(type);
    // Through this context a reference reads as the path and state of its object, as built by
    // SaveReference.
    AutomationContext ctx(_runtime.scenes());
    auto value = info->Get(*target, field, ctx);
    if (!value) Fail(type + " has no field '" + field + "'");
    return {{"value", *value}};
}

Json AutomationDriver::Set(const Json& c) {
    std::string type = RequireString(c, "component");
    std::string field = RequireString(c, "field");
    auto v = c.find("value");
    if (v == c.end()) Fail("\"value\" is required");
    Component* target = FindComponent(type);
    const ComponentTypeInfo* info = ComponentRegistry::Find(type);
    AutomationContext ctx(_runtime.scenes());
    // The label of an input field shows the field's text and is rewritten from it: a value set on the
    // label would be gone a frame later, so the field takes it, as if it had been typed.
    auto current = info->Get(*target, field, ctx);
    if (!current) Fail(type + " has no field '" + field + "'");
    // The value just read shows where the new one has to go. A reference was saved as an object
    // with a "path", which can lead to an input field; a plain number or text gives null here and
    // is set directly below.
    if (InputField* input = InputFieldBehind(*current)) {
        if (!v->is_string()) Fail(type + "." + field + " is an input field: its value is a text");
        // The same demands as for a person's typing: a hidden or switched-off field refuses the
        // value.
        RequireVisible(input->gameObject());
        if (!input->IsInteractable()) Fail(Quote(input->gameObject()) + " is not interactable");
        input->SetTextFromUser(v->get<std::string>());
        // What the content type and the limit kept of it.
        return {{"text", input->text}};
    }
    if (!info->Set(*target, field, *v, ctx)) Fail(type + " has no field '" + field + "'");
    // A false result above means an unknown field, while a value that could not be loaded leaves
    // its message in the context. Without this check such a value would be answered with "ok".
    // Only the first message is passed on.
    if (!ctx.errors.empty()) Fail(ctx.errors.front());
    return Json::object();
}

InputField* AutomationDriver::InputFieldBehind(const Json& reference) const {
    if (!reference.is_object() || !reference.contains("path") || !reference["path"].is_string())
        return nullptr;
    GameObject* object = _runtime.scenes().FindByPath(reference["path"].get<std::string>());
    if (!object) return nullptr;
    if (auto* input = object->GetComponent<InputField>()) return input;
    // Only the nearest input field above decides, and only when the object is the label that shows
    // its text. Another child inside the field gives null, so Set treats it as an ordinary
    // reference.
    for (GameObject* o = object->parent(); o; o = o->parent())
        if (auto* input = o->GetComponent<InputField>())
            return input->textComponent && input->textComponent->gameObject() == object ? input : nullptr;
    return nullptr;
}

Json AutomationDriver::Prefs() const {
    Json out = Json::object();
    for (auto& e : PlayerPrefs::Store().All()) {
        if (e.isInt) {
            out[e.key] = e.intValue;
        } else {
            out[e.key] = e.stringValue;
        }
    }
    return out;
}

int AutomationDriver::Run(std::istream& in, std::ostream& out) {
    std::string line;
    // The flags are tested before getline, so after a quit the loop ends without waiting for
    // another line of input.
    while (!_quit && !Application::QuitRequested() && std::getline(in, line)) {
        // Blank lines get no answer, so a caller should count answers against its non-blank lines.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Invalid UTF-8 is replaced instead of throwing: this dump happens outside the try block
        // of Handle, so an exception here would end the whole run.
        out << Handle(line).dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
        // A caller that waits for each answer before sending the next command would hang if the
        // line stayed in the buffer.
        out.flush();
    }
    // Written once, after the last command, and only if a paced tick has created the loop.
    if (_paced && !_frameLog.empty()) _paced->WriteLog(_frameLog);
    return 0;
}

GameObject* AutomationDriver::FindObject(const Json& c, const char* key) const {
    std::string path = RequireString(c, key);
    GameObject* object = _runtime.scenes().FindByPath(path);
    if (!object) Fail("no object at path '" + path + "'");
    return object;
}

// Queues the input and steps one frame, whose poll phase runs it, so the input has taken effect
// when this returns. An empty function simply steps a frame.
void AutomationDriver::Frame(std::function<void()> input) {
    if (!_hooked) {
        // Added on first use, so it runs after the back end's poll hook, which starts each frame of input
        // afresh: what is fed here is what the frame sees.
        auto pending = _pending;
        _runtime.AddFrameHook(FramePhase::Poll, [pending] {
            // The actions are moved out before they run. One that queued another would then add to
            // the emptied list, for the next poll, instead of changing the list being walked.
            auto actions = std::move(pending->actions);
            pending->actions.clear();
            for (auto& action : actions)
                action();
        });
        _hooked = true;
    }
    if (input) _pending->actions.push_back(std::move(input));
    _runtime.Step(kFrame);
    // Without a back end nothing would start the next frame of input, and a key would stay down.
    Input::BeginFrame();
}

// Press and release go into the same poll step, so a tap takes exactly one frame. Without a
// current event system the frame still runs, but nothing is tapped.
void AutomationDriver::Tap(Vector2 screenPoint) {
    Frame([screenPoint] {
        if (auto* events = EventSystem::current()) {
            events->ProcessPointer(kPointerId, screenPoint, PointerPress::Held, PointerKind::Touch);
            events->ProcessPointer(kPointerId, screenPoint, PointerPress::Released, PointerKind::Touch);
        }
    });
}

Json AutomationDriver::Click(const Json& c) {
    GameObject* object = FindObject(c, "path");
    Vector2 point = TapPoint(object);
    RequireInteractable(point);
    GameObject* hit = EventSystem::Raycast(point);
    // The path is taken before the tap, because the tap may destroy or move the object that was
    // hit. It can name a child of the object asked for.
    std::string hitPath = hit ? hit->Path() : "";
    Tap(point);
    return {{"hit", hitPath}};
}

Json AutomationDriver::Type(const Json& c) {
    GameObject* object = FindObject(c, "path");
    std::string text = RequireString(c, "text");
    // Searching upwards lets the caller name a part of the field, such as its label; the tap then
    // goes to the field itself.
    InputField* field = FindUp<InputField>(object);
    if (!field) Fail(Quote(object) + " is not an input field or inside one");
    // The frame may destroy the field. The Ref then tests false, where the plain pointer would
    // dangle.
    Ref<InputField> ref(field);
    Vector2 point = TapPoint(field->gameObject());
    RequireInteractable(point);
    // "replace": the user selects what the field holds and types over it.
    auto replace = c.find("replace");
    // Only a JSON true clears the field; 1 or "true" leaves its text in place.
    bool clear = replace != c.end() && replace->is_boolean() && replace->get<bool>();
    // The tap gives the focus and the text arrives in the same poll step, as an input method's would.
    Frame([point, text, clear, ref] {
        if (auto* events = EventSystem::current()) {
            events->ProcessPointer(kPointerId, point, PointerPress::Held, PointerKind::Touch);
            events->ProcessPointer(kPointerId, point, PointerPress::Released, PointerKind::Touch);
        }
        // Clearing comes after the tap and before the new text, so it does not wipe what is typed.
        // The Ref is tested again because the tap itself may have removed the field.
        if (clear && ref) ref->SetTextFromUser("");
        Input::FeedText(text);
    });
    if (!ref) Fail("the input field went away while typing");
    // FeedText names no receiver, so the focus is what shows that the text was meant for this
    // field.
    if (!ref->isFocused()) Fail(Quote(ref->gameObject()) + " did not take the focus");
    return {{"text", ref->text}};
}

Json AutomationDriver::SetToggle(const Json& c) {
    GameObject* object = FindObject(c, "path");
    auto on = c.find("on");
    if (on == c.end() || !on->is_boolean()) Fail("\"on\" (true or false) is required");
    Toggle* toggle = FindUp<Toggle>(object);
    if (!toggle) Fail(Quote(object) + " is not a toggle or inside one");
    Ref<Toggle> ref(toggle);
    bool want = on->get<bool>();
    // A tap would flip a toggle that is already right, so none is sent. One frame is stepped all
    // the same, as on the path with a tap.
    if (toggle->isOn == want) {
        Frame(nullptr);
        return {{"on", want}, {"changed", false}};
    }
    Vector2 point = TapPoint(toggle->gameObject());
    RequireInteractable(point);
    Tap(point);
    if (!ref) Fail("the toggle went away when tapped");
    // The state is checked after the tap instead of assumed, since a group that does not allow
    // switching off can keep the toggle on.
    if (ref->isOn != want)
        Fail(Quote(ref->gameObject()) + " stayed " + (ref->isOn ? "on" : "off") +
             (ref->group && !ref->group->allowSwitchOff ? " (its group keeps one toggle on)" : ""));
    return {{"on", want}, {"changed", true}};
}

Json AutomationDriver::Select(const Json& c) {
    GameObject* object = FindObject(c, "path");
    auto index = c.find("index");
    if (index == c.end() || !index->is_number_integer()) Fail("\"index\" (a whole number) is required");
    Dropdown* dropdown = FindUp<Dropdown>(object);
    if (!dropdown) Fail(Quote(object) + " is not a dropdown or inside one");
    Ref<Dropdown> ref(dropdown);
    int64_t i = index->get<int64_t>();
    // Options count from 0: with 3 of them, 0 to 2 are valid. The test is made in 64 bits, before
    // the index is cut down to an int.
    if (i < 0 || i >= static_cast<int64_t>(dropdown->options.size()))
        Fail(Quote(dropdown->gameObject()) + " has " + std::to_string(dropdown->options.size()) +
             " options; there is no option " + std::to_string(i));
    // A list that is already open is used as it is; another tap on the control could close it.
    if (!dropdown->IsExpanded()) {
        Vector2 point = TapPoint(dropdown->gameObject());
        RequireInteractable(point);
        Tap(point);
    }
    if (!ref || !ref->IsExpanded()) Fail("the list of " + Quote(object) + " did not open");
    int item = static_cast<int>(i);
    // A person scrolls a long list to the row first.
    ref->ScrollItemIntoView(item);
    GameObject* row = ref->GetItem(item);
    if (!row) Fail("the list of " + Quote(object) + " has no row " + std::to_string(item));
    // TapPoint refuses a row that is off screen or covered, which is why the row was scrolled into
    // view first.
    Tap(TapPoint(row));
    if (!ref) Fail("the dropdown went away when its row was tapped");
    if (ref->value != item) Fail(Quote(ref->gameObject()) + " did not take option " + std::to_string(item));
    return {{"value", ref->value}, {"text", ref->SelectedOptionText()}};
}

// The press, each move and the release get a frame of their own, unlike in Tap, so the app sees
// the pointer travel.
Json AutomationDriver::Drag(const Json& c) {
    GameObject* from = FindObject(c, "from");
    GameObject* to = FindObject(c, "to");
    Vector2 start = TapPoint(from);
    // The target only has to be visible with its centre on the screen. Unlike the start it need
    // not take taps, so something may lie over it, and the answer says what was really under the
    // pointer.
    RequireVisible(to);
    Vector2 end = EventSystem::CanvasToScreen(CanvasRectOf(to).center());
    if (!OnScreen(end)) Fail(Quote(to) + " is off screen");

    // Shared with the queued actions, so both values stay alive even if a step throws and leaves
    // an action waiting after this method has ended.
    auto dragged = std::make_shared<bool>(false);
    auto drop = std::make_shared<std::string>();
    auto report = [dragged](int id) {
        auto* events = EventSystem::current();
        auto* p = events ? events->pointer(id) : nullptr;
        if (p && p->dragging) *dragged = true;
    };
    Frame([start] {
        if (auto* events = EventSystem::current())
            events->ProcessPointer(kPointerId, start, PointerPress::Held);
    });
    // Counting starts at 1 because the press already happened at the start, and the last step has
    // t = 1, the end point. With 10 steps, a drag from x = 100 to x = 200 would pass 110, 120 and
    // so on up to 200.
    for (int step = 1; step <= kDragSteps; ++step) {
        float t = static_cast<float>(step) / kDragSteps;
        Vector2 at = start + (end - start) * t;
        Frame([at, report] {
            if (auto* events = EventSystem::current())
                events->ProcessPointer(kPointerId, at, PointerPress::Held);
            // Asked after the move has been processed, as that is when the pointer can have become
            // a drag. One such step is enough to set the flag for good.
            report(kPointerId);
        });
    }
    Frame([end, drop] {
        if (auto* events = EventSystem::current()) {
            events->ProcessPointer(kPointerId, end, PointerPress::Released);
            auto* p = events->pointer(kPointerId);
            // The path is copied in the same action as the release, since the object may be gone
            // by the end of the frame.
            if (GameObject* under = p ? p->pointerCurrentRaycast.gameObject.Get() : nullptr)
                *drop = under->Path();
        }
    });
    // Tested only after the release, so a drag that found nothing to move does not leave the
    // pointer held down for the next command.
    if (!*dragged) Fail("nothing at " + Quote(from) + " takes a drag");
    return {{"dropOn", drop->empty() ? Json(nullptr) : Json(*drop)}};
}

Json AutomationDriver::Key(const Json& c) {
    std::string key = RequireString(c, "key");
    // The key is settled before Frame is called, so an unknown name fails without stepping a
    // frame.
    std::function<void()> feed;
    if (key == "back") {
        feed = [] { Input::FeedBackKey(); };
    } else if (key == "backspace") {
        feed = [] { Input::FeedBackspace(); };
    } else if (key == "return" || key == "enter") {
        feed = [] { Input::FeedReturn(); };
    } else if (key == "F12") {
        feed = [] { Input::FeedConsoleKey(); };
    } else {
        Fail("unknown key '" + key + "' (back, backspace, return, F12)");
    }
    Frame(std::move(feed));
    return Json::object();
}

Json AutomationDriver::Pointer(const Json& c, PointerAction action) {
    // A missing key gives nullopt, so the caller can try the next form; a key with a malformed
    // value fails at once.
    auto point = [&](const char* key) -> std::optional<Vector2> {
        auto it = c.find(key);
        if (it == c.end()) return std::nullopt;
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            Fail(std::string("\"") + key + "\" is [x, y]");
        return Vector2{(*it)[0].get<float>(), (*it)[1].get<float>()};
    };
    // The starting value is where the pointer already is, which lets a release leave out its
    // position. "world" is looked at before "screen" and wins when both are given.
    Vector2 screen = Input::pointerPosition();
    if (auto world = point("world")) {
        Camera* camera = Camera::main();
        if (!camera) Fail("no camera to place a world position on the screen");
        Vector3 s = camera->WorldToScreenPoint({world->x, world->y, 0});
        screen = {s.x, s.y};
    } else if (auto at = point("screen")) {
        screen = *at;
    } else if (action != PointerAction::Release) {
        Fail("\"world\": [x, y] or \"screen\": [x, y] is required");
    }
    if (!OnScreen(screen))
        Fail("(" + std::to_string(screen.x) + ", " + std::to_string(screen.y) + ") is off screen");
    // A press holds, a release lets go, and a move keeps the present state: after a press it
    // drags, otherwise it only moves the pointer.
    bool held = action == PointerAction::Move ? Input::GetPointer() : action == PointerAction::Press;
    // Goes to Input and not straight to the event system as in Tap, because a later move reads the
    // held state back from there.
    Frame([screen, held] { Input::FeedPointer(screen, held); });
    Json data = {{"held", held}, {"screen", {screen.x, screen.y}}};
    if (auto world = Input::pointerWorldPosition()) data["world"] = {world->x, world->y};
    return data;
}

// Only components on the object itself count, whereas Type also searches its parents. The input
// field is asked before the label, so an object with both answers with the field's text. A hidden
// object can be read too, with "active" false.
Json AutomationDriver::ReadText(const Json& c) const {
    GameObject* object = FindObject(c, "path");
    if (auto* field = object->GetComponent<InputField>())
        return {{"text", field->text}, {"active", object->activeInHierarchy()}};
    if (auto* label = object->GetComponent<Text>())
        return {{"text", label->text}, {"active", object->activeInHierarchy()}};
    Fail(Quote(object) + " is neither a text label nor an input field");
}

}  // namespace platform
