#include "platform/automation/AutomationDriver.h"

#include <istream>
#include <ostream>
#include <stdexcept>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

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

}  // namespace

AutomationDriver::AutomationDriver(Runtime& runtime) : _runtime(runtime) {}

void AutomationDriver::AddCommand(std::string name, Command command) {
    _commands[std::move(name)] = std::move(command);
}

Json AutomationDriver::Handle(std::string_view line) {
    Json answer = Json::object();
    try {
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
                if (n < INT32_MIN || n > INT32_MAX) Fail("integer preferences are 32-bit");
                PlayerPrefs::SetInt(key, static_cast<int32_t>(n));
            } else if (v->is_string()) {
                PlayerPrefs::SetString(key, v->get<std::string>());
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
        } else if (cmd == "quit") {
            _quit = true;
        } else if (auto it = _commands.find(cmd); it != _commands.end()) {
            data = it->second(c);
        } else {
            Fail("unknown command '" + cmd + "'");
        }
        answer["ok"] = true;
        for (auto& [k, v] : data.items())
            answer[k] = v;
    } catch (const std::exception& e) {
        answer = Json::object();
        answer["ok"] = false;
        answer["error"] = e.what();
    }
    return answer;
}

Json AutomationDriver::Tick(const Json& c) {
    int64_t frames = 1;
    if (auto f = c.find("frames"); f != c.end()) {
        if (!f->is_number_integer() || f->get<int64_t>() < 0) Fail("\"frames\" is a whole number >= 0");
        frames = f->get<int64_t>();
    } else if (auto s = c.find("seconds"); s != c.end()) {
        if (!s->is_number() || s->get<double>() < 0) Fail("\"seconds\" is a number >= 0");
        frames = static_cast<int64_t>(std::ceil(s->get<double>() / kFrame - 1e-6));
    }
    if (frames > 60 * 60 * 60) Fail("at most an hour of frames per tick");
    int64_t done = 0;
    for (; done < frames && !Application::QuitRequested(); ++done)
        _runtime.Step(kFrame);
    Json data = Json::object();
    data["frames"] = done;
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
    if (auto error = h->second.invoke(*target, args, ctx)) Fail(*error);
    return Json::object();
}

Json AutomationDriver::Get(const Json& c) {
    std::string type = RequireString(c, "component");
    std::string field = RequireString(c, "field");
    Component* target = FindComponent(type);
    const ComponentTypeInfo* info = ComponentRegistry::Find(type);
    AutomationContext ctx(_runtime.scenes());
    auto value = info->get(*target, field, ctx);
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
    if (!info->set(*target, field, *v, ctx)) Fail(type + " has no field '" + field + "'");
    if (!ctx.errors.empty()) Fail(ctx.errors.front());
    return Json::object();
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
    while (!_quit && !Application::QuitRequested() && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << Handle(line).dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
        out.flush();
    }
    return 0;
}

}  // namespace platform
