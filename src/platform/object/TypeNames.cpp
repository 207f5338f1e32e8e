/*
 * Maps component types to their names in one process-wide table; setting a type again replaces its
 * name.
 */
#include "platform/object/TypeNames.h"

#include <map>

namespace platform {
namespace {

// Built on first use, so registration during static initialisation finds it ready.
std::map<std::type_index, std::string>& Names() {
    static std::map<std::type_index, std::string> names;
    return names;
}

}  // namespace

void TypeNames::Set(std::type_index type, std::string name) {
    Names()[type] = std::move(name);
}

const std::string* TypeNames::Find(std::type_index type) {
    auto& names = Names();
    auto it = names.find(type);
    return it == names.end() ? nullptr : &it->second;
}

}  // namespace platform
