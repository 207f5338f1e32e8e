#pragma once
// Field reflection. A type lists its fields once, in declaration order:
//
//     template <class V> void Reflect(V& v) { v("speed", speed); v("label", label); }
//
// and every use walks that list: loading scene and template files, copying objects, the JSON field-name
// serializer and the automation driver. Codec<T> turns one field value into JSON and back.
//
// Every walk goes through one visitor type, FieldWalker, which hands each field to a FieldVisitor as its
// name, its address and the FieldOps of its type. So a type's Reflect list is compiled once, a field
// type's codec once per field type, and the walks themselves (save, load, get, set) once, in Reflect.cpp,
// instead of once per type and walk.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Object.h"
#include "platform/base/Ref.h"
#include "platform/base/Vector.h"
#include "platform/reflect/FieldContext.h"

namespace platform {

class Asset;
class Component;
class GameObject;
class Transform;

template <class T, class Enable = void>
struct Codec;

// How values of one field type are written and read.
struct FieldOps {
    Json (*save)(const void* field, FieldContext& ctx);
    void (*load)(const Json& in, void* field, FieldContext& ctx);
    // For a reference field: the object or component it refers to now (null when none). Null for other
    // field types.
    Object* (*referent)(const void* field);
};

template <class F>
struct FieldOpsOf {
    static Json Save(const void* field, FieldContext& ctx) {
        return Codec<F>::Save(*static_cast<const F*>(field), ctx);
    }
    static void Load(const Json& in, void* field, FieldContext& ctx) {
        Codec<F>::Load(in, *static_cast<F*>(field), ctx);
    }
    static constexpr FieldOps ops{&Save, &Load, nullptr};
};

template <class T>
struct FieldOpsOf<Ref<T>> {
    static Json Save(const void* field, FieldContext& ctx) {
        return Codec<Ref<T>>::Save(*static_cast<const Ref<T>*>(field), ctx);
    }
    static void Load(const Json& in, void* field, FieldContext& ctx) {
        Codec<Ref<T>>::Load(in, *static_cast<Ref<T>*>(field), ctx);
    }
    static Object* Referent(const void* field) { return static_cast<const Ref<T>*>(field)->Get(); }
    static constexpr FieldOps ops{&Save, &Load, &Referent};
};

// Receives the fields of one walk.
class FieldVisitor {
  public:
    virtual void Visit(const char* name, void* field, const FieldOps& ops) = 0;

  protected:
    ~FieldVisitor() = default;
};

// The one visitor type that Reflect lists are instantiated with.
struct FieldWalker {
    FieldVisitor& visitor;
    template <class F>
    void operator()(const char* name, F& field) {
        visitor.Visit(name, &field, FieldOpsOf<F>::ops);
    }
};

template <class T>
concept Reflected = requires(T& t, FieldWalker& w) {
    t.Reflect(w);
};

// Walks the Reflect list of the object at `object`.
using FieldWalk = void (*)(void* object, FieldVisitor& visitor);

template <Reflected T>
void WalkFields(void* object, FieldVisitor& visitor) {
    FieldWalker w{visitor};
    static_cast<T*>(object)->Reflect(w);
}

// A reflected object seen without its type: its address and the walk over its fields.
struct FieldList {
    void* object = nullptr;
    FieldWalk walk = nullptr;

    template <Reflected T>
    static FieldList Of(T& value) {
        return {&value, &WalkFields<T>};
    }

    Json Save(FieldContext& ctx) const;
    // Names of the fields found in `in` go to `consumed` (when given).
    void Load(const Json& in, FieldContext& ctx, std::vector<std::string>* consumed = nullptr) const;
    std::optional<Json> Get(std::string_view name, FieldContext& ctx) const;
    // Sets one field; a reference to a control sets that control's value the way a user would. False when
    // there is no such field.
    bool Set(std::string_view name, const Json& value, FieldContext& ctx) const;
};

template <Reflected T>
Json SaveFields(T& value, FieldContext& ctx) {
    return FieldList::Of(value).Save(ctx);
}

template <Reflected T>
void LoadFields(const Json& in, T& value, FieldContext& ctx, std::vector<std::string>* consumed = nullptr) {
    FieldList::Of(value).Load(in, ctx, consumed);
}

void ReportUnknownKeys(const Json& in, const std::vector<std::string>& consumed,
                       std::initializer_list<std::string_view> alsoAllowed, FieldContext& ctx);

// What the reference and asset codecs need from the object and asset types, without their headers.
Json SaveComponentReference(const Component* component, FieldContext& ctx);
Ref<GameObject> LoadObjectReference(const Json& value, FieldContext& ctx);
// The first component of the referenced object that `matches` accepts (the transform first when
// `transformFirst`); null, with an error, when there is none.
Component* LoadComponentReference(const Json& value, bool (*matches)(const Component*), bool transformFirst,
                                  FieldContext& ctx);

// ---- Codecs -------------------------------------------------------------------------------------------

template <>
struct Codec<bool> {
    static Json Save(const bool& v, FieldContext& ctx);
    static void Load(const Json& j, bool& v, FieldContext& ctx);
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
// The common ones are compiled once, in Reflect.cpp.
extern template struct Codec<int>;
extern template struct Codec<unsigned>;
extern template struct Codec<long>;
extern template struct Codec<unsigned long>;
extern template struct Codec<float>;
extern template struct Codec<double>;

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
    static Json Save(const std::string& v, FieldContext& ctx);
    static void Load(const Json& j, std::string& v, FieldContext& ctx);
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
extern template struct FloatArrayCodec<Vector2, 2>;
extern template struct FloatArrayCodec<Vector3, 3>;
template <>
struct Codec<Vector2> : FloatArrayCodec<Vector2, 2> {};
template <>
struct Codec<Vector3> : FloatArrayCodec<Vector3, 3> {};

template <>
struct Codec<Color> {
    static Json Save(const Color& c, FieldContext& ctx);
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
            return SaveComponentReference(t, ctx);
        }
    }
    static void Load(const Json& j, Ref<T>& r, FieldContext& ctx) {
        if constexpr (std::is_same_v<T, GameObject>) {
            r = LoadObjectReference(j, ctx);
        } else {
            r.Reset();
            Component* c = LoadComponentReference(
                j, [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
                std::is_base_of_v<Transform, T>, ctx);
            if (c) r = Ref<T>(static_cast<T*>(c));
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
