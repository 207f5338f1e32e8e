#pragma once
// The names of component types as scene files write them. The component registry fills it in when a type
// is registered; a component asks it for its own name without knowing the registry.
#include <string>
#include <string_view>
#include <typeindex>

namespace platform {

class TypeNames {
  public:
    static void Set(std::type_index type, std::string name);
    // Null when the type has no name.
    static const std::string* Find(std::type_index type);
};

}  // namespace platform
