#pragma once
// Field reflection. A type lists its fields once, in declaration order:
//
//     template <class V> void Reflect(V& v) { v("speed", speed); v("label", label); }
//
// and every use walks that list with a visitor: loading scene and template files, copying objects, the
// JSON field-name serializer and the automation driver. Codec<T> turns one field value into JSON and back.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/base/Json.h"
#include "platform/base/Ref.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/reflect/FieldContext.h"

namespace platform {

struct ReflectProbe {
    template <class F>
    void operator()(const char*, F&) {}
};

template <class T>
concept Reflected = requires(T& t, ReflectProbe& p) {
    t.Reflect(p);
};

template <class T, class Enable = void>
struct Codec;

// Visitors over a Reflect list.
struct SaveVisitor {
    Json& out;
    FieldContext& ctx;
    template <class F>
    void operator()(const char* name, F& field) {
        out[name] = Codec<F>::Save(field, ctx);
    }
};

struct LoadVisitor {
    const Json& in;
    FieldContext& ctx;
    std::vector<std::string>* consumed = nullptr;
    template <class F>
    void operator()(const char* name, F& field) {
        auto it = in.find(name);
        if (it == in.end()) return;
        if (consumed) consumed->push_back(name);
        ctx.PushField(name);
        Codec<F>::Load(*it, field, ctx);
        ctx.PopField();
    }
};

struct GetVisitor {
    std::string_view name;
    FieldContext& ctx;
    std::optional<Json> result;
    template <class F>
    void operator()(const char* fieldName, F& field) {
        if (!result && name == fieldName) result = Codec<F>::Save(field, ctx);
    }
};

// Sets one field. A reference to a control sets that control's value the way a user would.
struct SetVisitor {
    std::string_view name;
    const Json& value;
    FieldContext& ctx;
    bool found = false;
    template <class F>
    void operator()(const char* fieldName, F& field) {
        if (found || name != fieldName) return;
        found = true;
        if constexpr (requires { field.Get(); }) {
            SetThrough<std::remove_pointer_t<decltype(field.Get())>>(field);
            return;
        }
        ctx.PushField(fieldName);
        Codec<F>::Load(value, field, ctx);
        ctx.PopField();
    }

  private:
    template <class Target, class F>
    void SetThrough(F& field) {
        Target* target = field.Get();
        if (!target) {
            ctx.Error(std::string(name) + " refers to nothing");
            return;
        }
        bool handled = false;
        if constexpr (std::is_same_v<Target, GameObject>) {
            for (auto& c : target->components())
                if (c->SetFromAutomation(value)) {
                    handled = true;
                    break;
                }
        } else {
            handled = target->SetFromAutomation(value);
        }
        if (!handled) ctx.Error(std::string(name) + " does not refer to a control with a value");
    }
};

template <Reflected T>
Json SaveFields(T& value, FieldContext& ctx) {
    Json out = Json::object();
    SaveVisitor v{out, ctx};
    value.Reflect(v);
    return out;
}

template <Reflected T>
void LoadFields(const Json& in, T& value, FieldContext& ctx, std::vector<std::string>* consumed = nullptr) {
    if (!in.is_object()) {
        ctx.Error("expected an object");
        return;
    }
    std::vector<std::string> local;
    LoadVisitor v{in, ctx, consumed ? consumed : &local};
    value.Reflect(v);
}

void ReportUnknownKeys(const Json& in, const std::vector<std::string>& consumed,
                       std::initializer_list<std::string_view> alsoAllowed, FieldContext& ctx);

// ---- Codecs -------------------------------------------------------------------------------------------

template <>
struct Codec<bool> {
    static Json Save(const bool& v, FieldContext&) { return v; }
    static void Load(const Json& j, bool& v, FieldContext& ctx) {
        if (j.is_boolean()) {
            v = j.get<bool>();
        } else {
            ctx.Error("expected true or false");
        }
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static Json Save(const T& v, FieldContext&) { return v; }
    static void Load(const Json& j, T& v, FieldContext& ctx) {
        if (!j.is_number()) {
            ctx.Error("expected a number");
            return;
        }
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) {
                ctx.Error("expected a whole number");
                return;
            }
            if constexpr (std::is_signed_v<T>) {
                auto x = j.get<int64_t>();
                if (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max()) {
                    ctx.Error("number out of range");
                    return;
                }
                v = static_cast<T>(x);
            } else {
                if (j.is_number_unsigned() || j.get<int64_t>() >= 0) {
                    auto x = j.get<uint64_t>();
                    if (x > std::numeric_limits<T>::max()) {
                        ctx.Error("number out of range");
                        return;
                    }
                    v = static_cast<T>(x);
                } else {
                    ctx.Error("number out of range");
                }
            }
        } else {
            v = j.get<T>();
        }
    }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    using U = std::underlying_type_t<E>;
    static Json Save(const E& v, FieldContext&) { return static_cast<U>(v); }
    static void Load(const Json& j, E& v, FieldContext& ctx) {
        U u{};
        Codec<U>::Load(j, u, ctx);
        v = static_cast<E>(u);
    }
};

template <>
struct Codec<std::string> {
    static Json Save(const std::string& v, FieldContext&) { return v; }
    static void Load(const Json& j, std::string& v, FieldContext& ctx) {
        if (j.is_string()) {
            v = j.get<std::string>();
        } else if (j.is_null()) {
            v.clear();
        } else {
            ctx.Error("expected a text");
        }
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static Json Save(const std::optional<T>& v, FieldContext& ctx) {
        return v ? Codec<T>::Save(*v, ctx) : Json(nullptr);
    }
    static void Load(const Json& j, std::optional<T>& v, FieldContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        T t{};
        Codec<T>::Load(j, t, ctx);
        v = std::move(t);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static Json Save(const std::vector<T>& v, FieldContext& ctx) {
        Json out = Json::array();
        for (auto& e : v)
            out.push_back(Codec<T>::Save(e, ctx));
        return out;
    }
    static void Load(const Json& j, std::vector<T>& v, FieldContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected a list");
            return;
        }
        v.clear();
        v.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            T t{};
            std::string index(1, '[');
            index += std::to_string(i);
            index += ']';
            ctx.PushField(std::move(index));
            Codec<T>::Load(j[i], t, ctx);
            ctx.PopField();
            v.push_back(std::move(t));
        }
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static Json Save(const std::map<std::string, T>& v, FieldContext& ctx) {
        Json out = Json::object();
        for (auto& [k, e] : v)
            out[k] = Codec<T>::Save(e, ctx);
        return out;
    }
    static void Load(const Json& j, std::map<std::string, T>& v, FieldContext& ctx) {
        if (!j.is_object()) {
            ctx.Error("expected an object");
            return;
        }
        v.clear();
        for (auto& [k, e] : j.items())
            Codec<T>::Load(e, v[k], ctx);
    }
};

template <class V, size_t N>
struct FloatArrayCodec {
    static Json Save(const V& v, FieldContext&) {
        const float* f = &v.x;
        Json out = Json::array();
        for (size_t i = 0; i < N; ++i)
            out.push_back(f[i]);
        return out;
    }
    static void Load(const Json& j, V& v, FieldContext& ctx) {
        if (!j.is_array() || j.size() < 2 || j.size() > N) {
            ctx.Error("expected a list of " + std::to_string(N) + " numbers");
            return;
        }
        float* f = &v.x;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                ctx.Error("expected numbers");
                return;
            }
            f[i] = j[i].get<float>();
        }
    }
};
template <>
struct Codec<Vector2> : FloatArrayCodec<Vector2, 2> {};
template <>
struct Codec<Vector3> : FloatArrayCodec<Vector3, 3> {};

template <>
struct Codec<Color> {
    static Json Save(const Color& c, FieldContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Load(const Json& j, Color& c, FieldContext& ctx);  // [r,g,b,a] or "#rrggbb[aa]"
};

// Plain records with a Reflect list: a nested object.
template <class T>
struct Codec<T, std::enable_if_t<Reflected<T> && !std::is_base_of_v<Object, T>>> {
    static Json Save(const T& v, FieldContext& ctx) { return SaveFields(const_cast<T&>(v), ctx); }
    static void Load(const Json& j, T& v, FieldContext& ctx) {
        std::vector<std::string> consumed;
        LoadFields(j, v, ctx, &consumed);
        if (ctx.strict && j.is_object()) ReportUnknownKeys(j, consumed, {}, ctx);
    }
};

// Weak references to objects and components: a path in files, remapped in copies.
template <class T>
struct Codec<Ref<T>> {
    static Json Save(const Ref<T>& r, FieldContext& ctx) {
        T* t = r.Get();
        if (!t) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return ctx.SaveReference(t, nullptr);
        } else {
            return ctx.SaveReference(t->gameObject(), t);
        }
    }
    static void Load(const Json& j, Ref<T>& r, FieldContext& ctx) {
        r.Reset();
        GameObject* go = ctx.LoadReference(j);
        if (!go) return;
        if constexpr (std::is_same_v<T, GameObject>) {
            r = Ref<GameObject>(go);
        } else {
            T* c = go->GetComponent<T>();
            if (!c) {
                ctx.Error("object '" + go->Path() + "' has no component of the referenced type");
                return;
            }
            r = Ref<T>(c);
        }
    }
};

// Assets, by name.
template <class A>
struct Codec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static Json Save(const std::shared_ptr<A>& a, FieldContext& ctx) { return ctx.SaveAsset(a); }
    static void Load(const Json& j, std::shared_ptr<A>& a, FieldContext& ctx) {
        a.reset();
        if (j.is_null()) return;
        auto loaded = ctx.LoadAsset(j, typeid(A));
        if (!loaded) return;
        a = std::dynamic_pointer_cast<A>(loaded);
        if (!a) ctx.Error("asset has another type than the field");
    }
};

}  // namespace platform
