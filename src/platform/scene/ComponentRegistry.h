#pragma once
// Component types by name: how to create one, its reflected fields and the handlers that scene controls
// may call. A type is registered once, in its source file, with TERVANE_COMPONENT(Type).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/reflect/Reflect.h"

namespace platform {

struct HandlerInfo {
    size_t arity = 0;
    // Converts the JSON arguments by the handler's parameter types and calls it; an error text on failure.
    std::function<std::optional<std::string>(Component&, const std::vector<Json>&, FieldContext&)> invoke;
};

struct ComponentTypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool isTransform = false;
    std::function<std::unique_ptr<Component>()> create;
    std::function<void(Component&, const Json&, FieldContext&, std::vector<std::string>&)> load;
    std::function<Json(Component&, FieldContext&)> save;
    std::function<std::optional<Json>(Component&, std::string_view, FieldContext&)> get;
    // False when the type has no such field.
    std::function<bool(Component&, std::string_view, const Json&, FieldContext&)> set;
    std::map<std::string, HandlerInfo, std::less<>> handlers;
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
        HandlerInfo info;
        info.arity = sizeof...(A);
        info.invoke = [method](Component& c, const std::vector<Json>& args,
                               FieldContext& ctx) -> std::optional<std::string> {
            if (args.size() != sizeof...(A))
                return "expects " + std::to_string(sizeof...(A)) + " argument(s), got " +
                       std::to_string(args.size());
            return Call(static_cast<T&>(c), method, args, ctx, std::index_sequence_for<A...>{});
        };
        _out[std::move(name)] = std::move(info);
    }

  private:
    template <class... A, size_t... I>
    static std::optional<std::string> Call(T& target, void (T::*method)(A...), const std::vector<Json>& args,
                                           FieldContext& ctx, std::index_sequence<I...>) {
        std::tuple<std::decay_t<A>...> values{};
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
ComponentTypeInfo MakeComponentTypeInfo(std::string name) {
    ComponentTypeInfo info;
    info.name = std::move(name);
    info.type = typeid(T);
    info.isTransform = std::is_base_of_v<Transform, T>;
    info.create = [] { return std::make_unique<T>(); };
    info.load = [](Component& c, const Json& in, FieldContext& ctx, std::vector<std::string>& consumed) {
        if constexpr (Reflected<T>) LoadFields(in, static_cast<T&>(c), ctx, &consumed);
    };
    info.save = [](Component& c, FieldContext& ctx) -> Json {
        if constexpr (Reflected<T>) return SaveFields(static_cast<T&>(c), ctx);
        return Json::object();
    };
    info.get = [](Component& c, std::string_view field, FieldContext& ctx) -> std::optional<Json> {
        if constexpr (Reflected<T>) {
            GetVisitor v{field, ctx, std::nullopt};
            static_cast<T&>(c).Reflect(v);
            return v.result;
        }
        return std::nullopt;
    };
    info.set = [](Component& c, std::string_view field, const Json& value, FieldContext& ctx) {
        if constexpr (Reflected<T>) {
            SetVisitor v{field, value, ctx};
            static_cast<T&>(c).Reflect(v);
            return v.found;
        }
        return false;
    };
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
