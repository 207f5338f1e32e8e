/*
 * Saves, loads, reads and sets the reflected fields of an object as JSON. A FieldList hands a
 * visitor to its walk function, which calls Visit with a field's name, address and operations; the
 * four visitors here differ only in what they do with those. Problems are collected in the
 * FieldContext instead of being returned, so callers must look at its errors. The rest resolves
 * component references and converts basic values, leaving the target unchanged when a value is
 * rejected.
 */
#include "platform/reflect/Reflect.h"

#include <algorithm>
#include <cstdio>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"

namespace platform {
namespace {

struct SaveWalk final : FieldVisitor {
    Json& out;
    FieldContext& ctx;
    SaveWalk(Json& out, FieldContext& ctx) : out(out), ctx(ctx) {}
    void Visit(const char* name, void* field, const FieldOps& ops) override {
        out[name] = ops.save(field, ctx);
    }
};

struct LoadWalk final : FieldVisitor {
    const Json& in;
    FieldContext& ctx;
    std::vector<std::string>& consumed;
    LoadWalk(const Json& in, FieldContext& ctx, std::vector<std::string>& consumed)
        : in(in), ctx(ctx), consumed(consumed) {}
    void Visit(const char* name, void* field, const FieldOps& ops) override {
        auto it = in.find(name);
        // A missing key is no error: the field keeps the value it had.
        if (it == in.end()) return;
        // Noted before loading, so a key with a bad value is not reported as unknown as well.
        consumed.push_back(name);
        // Errors raised inside the load, nested ones included, carry this name in their path; the
        // pop must match it.
        ctx.PushField(name);
        ops.load(*it, field, ctx);
        ctx.PopField();
    }
};

struct GetWalk final : FieldVisitor {
    std::string_view name;
    FieldContext& ctx;
    std::optional<Json> result;
    GetWalk(std::string_view name, FieldContext& ctx) : name(name), ctx(ctx) {}
    void Visit(const char* fieldName, void* field, const FieldOps& ops) override {
        // The walk cannot be stopped early, so the first match is kept and later fields fall
        // through.
        if (!result && name == fieldName) result = ops.save(field, ctx);
    }
};

struct SetWalk final : FieldVisitor {
    std::string_view name;
    const Json& value;
    FieldContext& ctx;
    bool found = false;
    SetWalk(std::string_view name, const Json& value, FieldContext& ctx)
        : name(name), value(value), ctx(ctx) {}
    void Visit(const char* fieldName, void* field, const FieldOps& ops) override {
        if (found || name != fieldName) return;
        // Means that the name exists, not that the value was accepted: a failed load still leaves
        // it true.
        found = true;
        // For a field that refers to an object, the value goes to the control it points at; the
        // reference itself stays as it is.
        if (ops.referent) {
            SetThrough(ops.referent(field));
            return;
        }
        ctx.PushField(fieldName);
        ops.load(value, field, ctx);
        ctx.PopField();
    }

  private:
    void SetThrough(Object* target) {
        if (!target) {
            ctx.Error(std::string(name) + " refers to nothing");
            return;
        }
        bool handled = false;
        if (auto* object = dynamic_cast<GameObject*>(target)) {
            // The first component to accept the value ends the search, so component order decides
            // when several could.
            for (auto& c : object->components())
                if (c->SetFromAutomation(value)) {
                    handled = true;
                    break;
                }
        } else if (auto* component = dynamic_cast<Component*>(target)) {
            handled = component->SetFromAutomation(value);
        }
        if (!handled) ctx.Error(std::string(name) + " does not refer to a control with a value");
    }
};

}  // namespace

Json FieldList::Save(FieldContext& ctx) const {
    Json out = Json::object();
    SaveWalk v{out, ctx};
    walk(object, v);
    return out;
}

// Appends to the caller's consumed list without clearing it, so several loads from one JSON object
// can share a list before ReportUnknownKeys checks it.
void FieldList::Load(const Json& in, FieldContext& ctx, std::vector<std::string>* consumed) const {
    if (!in.is_object()) {
        ctx.Error("expected an object");
        return;
    }
    std::vector<std::string> local;
    LoadWalk v{in, ctx, consumed ? *consumed : local};
    walk(object, v);
}

// Empty when no field has the name; a field whose value saves as null gives a Json null instead.
std::optional<Json> FieldList::Get(std::string_view name, FieldContext& ctx) const {
    GetWalk v{name, ctx};
    walk(object, v);
    return std::move(v.result);
}

bool FieldList::Set(std::string_view name, const Json& value, FieldContext& ctx) const {
    SetWalk v{name, value, ctx};
    walk(object, v);
    return v.found;
}

// The component is dereferenced at once, so it must not be null.
Json SaveComponentReference(const Component* component, FieldContext& ctx) {
    return ctx.SaveReference(component->gameObject(), component);
}

Ref<GameObject> LoadObjectReference(const Json& value, FieldContext& ctx) {
    return Ref<GameObject>(ctx.LoadReference(value));
}

// Returns a borrowed pointer, or null. A null from LoadReference passes through without a further
// error, since the context has already reported a name it could not resolve.
Component* LoadComponentReference(const Json& value, bool (*matches)(const Component*), bool transformFirst,
                                  FieldContext& ctx) {
    GameObject* go = ctx.LoadReference(value);
    if (!go) return nullptr;
    // Lets the transform win over components that come earlier in the list and would match too.
    if (transformFirst) {
        Component* t = go->transform();
        if (t && matches(t)) return t;
    }
    for (auto& c : go->components())
        if (matches(c.get())) return c.get();
    ctx.Error("object '" + go->Path() + "' has no component of the referenced type");
    return nullptr;
}

// Meant to run after loading, when consumed holds the matched names; alsoAllowed covers keys that
// are legal but are not fields.
void ReportUnknownKeys(const Json& in, const std::vector<std::string>& consumed,
                       std::initializer_list<std::string_view> alsoAllowed, FieldContext& ctx) {
    for (auto& [key, value] : in.items()) {
        (void)value;
        if (std::find(consumed.begin(), consumed.end(), key) != consumed.end()) continue;
        if (std::find(alsoAllowed.begin(), alsoAllowed.end(), key) != alsoAllowed.end()) continue;
        ctx.Error("unknown field '" + key + "'");
    }
}

Json Codec<bool>::Save(const bool& v, FieldContext&) {
    return v;
}

void Codec<bool>::Load(const Json& j, bool& v, FieldContext& ctx) {
    if (j.is_boolean()) {
        v = j.get<bool>();
    } else {
        ctx.Error("expected true or false");
    }
}

Json Codec<std::string>::Save(const std::string& v, FieldContext&) {
    return v;
}

void Codec<std::string>::Load(const Json& j, std::string& v, FieldContext& ctx) {
    if (j.is_string()) {
        v = j.get<std::string>();
    } else if (j.is_null()) {
        // Null counts as an empty text here, whereas the bool codec rejects it.
        v.clear();
    } else {
        ctx.Error("expected a text");
    }
}

// Explicit instantiations: the members of these codecs are compiled in this translation unit, and
// a program may contain only one such definition per type.
template struct Codec<int>;
template struct Codec<unsigned>;
template struct Codec<long>;
template struct Codec<unsigned long>;
template struct Codec<float>;
template struct Codec<double>;
template struct FloatArrayCodec<Vector2, 2>;
template struct FloatArrayCodec<Vector3, 3>;

Json Codec<Color>::Save(const Color& c, FieldContext&) {
    return Json::array({c.r, c.g, c.b, c.a});
}

void Codec<Color>::Load(const Json& j, Color& c, FieldContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha starts opaque because the six-digit form does not set it.
        unsigned r = 0, g = 0, b = 0, a = 255;
        int n = 0;
        // The length picks the format: 7 characters are '#' and three pairs, 9 add alpha. Other
        // lengths leave n at 0 and fail below.
        if (s.size() == 7 || s.size() == 9) {
            n = s.size() == 7 ? std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b)
                              : std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a);
        }
        if (n < 3) {
            ctx.Error("expected a colour like #rrggbb or #rrggbbaa");
            return;
        }
        // Bytes become fractions: "#ff8000" reads as 255, 128, 0 with alpha 255 and gives about
        // {1, 0.502, 0, 1}.
        c = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        ctx.Error("expected a colour [r,g,b,a] or \"#rrggbb\"");
        return;
    }
    // Filled apart from c, so a bad element halfway leaves the colour whole. With three elements
    // the alpha stays 1; numbers are taken as they are, without dividing by 255.
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.Error("expected numbers in the colour");
            return;
        }
        f[i] = j[i].get<float>();
    }
    c = {f[0], f[1], f[2], f[3]};
}

}  // namespace platform
