#pragma once
// Component types by name: how to create one, its reflected fields and the handlers that scene controls
// may call. A type is registered once, in its source file, with TERVANE_COMPONENT(Type).
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/object/Component.h"
#include "platform/reflect/Reflect.h"

namespace platform {

struct HandlerInfo {
    size_t arity = 0;
    // Converts the JSON arguments by the handler's parameter types and calls it; an error text on failure.
    std::optional<std::string> invoke(Component& target, const std::vector<Json>& args,
                                      FieldContext& ctx) const;

    // NOTE: the member function is kept as bytes and called through a function compiled once per class
    // and parameter list, so that a handler costs no std::function of its own to compile.
    using Call = std::optional<std::string> (*)(const unsigned char* method, Component& target,
                                                const std::vector<Json>& args, FieldContext& ctx);
    Call call = nullptr;
    alignas(std::max_align_t) unsigned char method[2 * sizeof(void*)] = {};
};

// NOTE: plain function pointers and one walk over the Reflect list, so that registering a type costs
// little to compile; the field operations live once in ComponentRegistry.cpp.
struct ComponentTypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool isTransform = false;
    std::unique_ptr<Component> (*create)() = nullptr;
    // Walks the fields of a Component* of this type; null when the type has none.
    FieldWalk walk = nullptr;
    std::map<std::string, HandlerInfo, std::less<>> handlers;

    void Load(Component& c, const Json& in, FieldContext& ctx, std::vector<std::string>& consumed) const;
    Json Save(Component& c, FieldContext& ctx) const;
    std::optional<Json> Get(Component& c, std::string_view field, FieldContext& ctx) const;
    // False when the type has no such field.
    bool Set(Component& c, std::string_view field, const Json& value, FieldContext& ctx) const;
};

class ComponentRegistry {
  public:
    static void Register(ComponentTypeInfo info);
    static const ComponentTypeInfo* Find(std::string_view name);
    static const ComponentTypeInfo* Find(std::type_index type);
    static std::string_view NameOf(const Component& component);
    static std::vector<std::string> Names();
};

template <class T>
class HandlerTable {
  public:
    explicit HandlerTable(std::map<std::string, HandlerInfo, std::less<>>& out) : _out(out) {}

    template <class... A>
    void Add(std::string name, void (T::*method)(A...)) {
        using Method = void (T::*)(A...);
        static_assert(sizeof(Method) <= sizeof(HandlerInfo::method));
        HandlerInfo info;
        info.arity = sizeof...(A);
        info.call = &CallWith<A...>;
        std::memcpy(info.method, &method, sizeof(Method));
        _out[std::move(name)] = info;
    }

  private:
    template <class... A>
    static std::optional<std::string> CallWith(const unsigned char* bytes, Component& target,
                                               const std::vector<Json>& args, FieldContext& ctx) {
        void (T::*method)(A...);
        std::memcpy(&method, bytes, sizeof(method));
        return Call(static_cast<T&>(target), method, args, ctx, std::index_sequence_for<A...>{});
    }

    template <class... A, size_t... I>
    static std::optional<std::string> Call(T& target, void (T::*method)(A...), const std::vector<Json>& args,
                                           FieldContext& ctx, std::index_sequence<I...>) {
        [[maybe_unused]] std::tuple<std::decay_t<A>...> values{};
        (Codec<std::decay_t<A>>::Load(args[I], std::get<I>(values), ctx), ...);
        if (!ctx.errors.empty()) return ctx.errors.front();
        (target.*method)(std::get<I>(values)...);
        return std::nullopt;
    }
    std::map<std::string, HandlerInfo, std::less<>>& _out;
};

template <class T>
concept HasHandlers = requires(HandlerTable<T>& h) {
    T::Handlers(h);
};

template <class T>
void WalkComponentFields(void* component, FieldVisitor& visitor) {
    FieldWalker w{visitor};
    static_cast<T*>(static_cast<Component*>(component))->Reflect(w);
}

template <class T>
std::unique_ptr<Component> CreateComponent() {
    // Not make_unique<T>: that instantiates unique_ptr<T> and its tuple machinery once per type.
    return std::unique_ptr<Component>(new T());
}

template <class T>
ComponentTypeInfo MakeComponentTypeInfo(std::string name) {
    ComponentTypeInfo info;
    info.name = std::move(name);
    info.type = typeid(T);
    info.isTransform = std::is_base_of_v<Transform, T>;
    info.create = &CreateComponent<T>;
    if constexpr (Reflected<T>) info.walk = &WalkComponentFields<T>;
    if constexpr (HasHandlers<T>) {
        HandlerTable<T> table(info.handlers);
        T::Handlers(table);
    }
    return info;
}

template <class T>
struct ComponentRegistrar {
    explicit ComponentRegistrar(const char* name) {
        ComponentRegistry::Register(MakeComponentTypeInfo<T>(name));
    }
};

}  // namespace platform

#define TERVANE_COMPONENT_NAMED(T, NAME) \
    static const ::platform::ComponentRegistrar<T> tervane_component_registrar_##NAME(#NAME)
#define TERVANE_COMPONENT(T) TERVANE_COMPONENT_NAMED(T, T)
