#pragma once
// What reading or writing reflected fields needs from its surroundings: how object references and assets
// are written and resolved (by path in a file, remapped in a copy, described for automation), and where
// errors go, with the file, object and field they concern.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/Json.h"

namespace platform {

class Asset;
class GameObject;
class Component;

class FieldContext {
  public:
    virtual ~FieldContext() = default;

    virtual Json SaveReference(const GameObject* object, const Component* component);
    // Null when the JSON names nothing; reports an error when it names something that is not there.
    virtual GameObject* LoadReference(const Json& value);
    virtual Json SaveAsset(const std::shared_ptr<Asset>& asset);
    virtual std::shared_ptr<Asset> LoadAsset(const Json& value, const std::type_info& type);
    virtual bool SupportsReferences() const { return false; }

    // Strict contexts report fields that the type does not have (files); lenient ones ignore them
    // (JSON from the network).
    bool strict = false;

    void Error(const std::string& message);
    void PushField(std::string name) { _fields.push_back(std::move(name)); }
    void PopField() { _fields.pop_back(); }
    std::string location;  // file and object path, set by the loader
    std::vector<std::string> errors;

  private:
    std::vector<std::string> _fields;
};

}  // namespace platform
