#pragma once
// A node of the object tree: name, tag, active state, a transform, components and ordered children.
// A scene owns its root objects; an object owns its components and children.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/Object.h"
#include "platform/base/Ref.h"

namespace platform {

class Component;
class Transform;
class Scene;

class GameObject final : public Object {
  public:
    ~GameObject() override;

    // Creates an object at the root of the active scene, or under `parent`. It is awake at once when it
    // ends up active in the hierarchy.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Transform* transform() const { return _transform.get(); }
    template <class T>
    T* ReplaceTransform();

    GameObject* parent() const { return _parent; }
    Scene* scene() const;
    // Moves this object under `parent` (null: to the root of its scene) as the last child.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    size_t childCount() const { return _children.size(); }
    GameObject* GetChild(size_t index) const { return _children.at(index).get(); }
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Descendant by "a/b/c" relative to this object (inactive objects included).
    GameObject* Find(std::string_view path) const;
    // Names from the scene root down to this object, joined by "/".
    std::string Path() const;

    template <class T>
    T* AddComponent();
    Component* AddComponent(std::unique_ptr<Component> component);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

  private:
    friend class Scene;
    friend class Runtime;
    friend class Lifecycle;
    friend class SceneLoaderAccess;
    explicit GameObject(std::string name);

    static std::unique_ptr<GameObject> MakeDetached(std::string name);
    void AttachComponentRaw(std::unique_ptr<Component> component);
    void AttachTransform(Transform* transform);
    void CollectSubtree(std::vector<GameObject*>& out);

    std::string _name;
    std::string _tag = "Untagged";
    bool _activeSelf = true;
    GameObject* _parent = nullptr;
    Scene* _scene = nullptr;  // set on roots; children ask their root
    std::unique_ptr<Transform> _transform;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<GameObject>> _children;
};

}  // namespace platform

#include "platform/object/Transform.h"

namespace platform {

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponent(std::make_unique<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
    if constexpr (std::is_base_of_v<Transform, T>) {
        if (auto* t = dynamic_cast<T*>(_transform.get())) return t;
    }
    for (auto& c : _components)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    if constexpr (std::is_base_of_v<Transform, T>) {
        if (auto* t = dynamic_cast<T*>(_transform.get())) out.push_back(t);
    }
    for (auto& c : _components)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : _children)
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (auto* t : GetComponents<T>())
        out.push_back(t);
    for (auto& child : _children)
        for (auto* t : child->GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    return out;
}

template <class T>
T* GameObject::ReplaceTransform() {
    auto next = std::make_unique<T>();
    T* raw = next.get();
    raw->CopyLocalFrom(*_transform);
    _transform = std::move(next);
    AttachTransform(raw);
    return raw;
}

}  // namespace platform
