/*
 * Keeps a scene's root objects as an ordered list that owns them. AddRoot and TakeRoot move
 * ownership in and out and keep each object's scene pointer in step; MoveRoot reorders by taking
 * and reinserting.
 */
#include "platform/object/Scene.h"

#include <algorithm>

#include "platform/object/GameObject.h"

namespace platform {

Scene::~Scene() {
    // Destroys the roots one by one from the last, an order the vector's own destructor does not
    // promise.
    while (!_roots.empty())
        _roots.pop_back();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& r : _roots)
        out.push_back(r.get());
    return out;
}

GameObject* Scene::FindRoot(std::string_view name) const {
    for (auto& r : _roots)
        if (r->name() == name) return r.get();
    return nullptr;
}

void Scene::AddRoot(std::unique_ptr<GameObject> object) {
    object->_scene = this;
    object->_parent = nullptr;
    _roots.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* object) {
    auto it = std::find_if(_roots.begin(), _roots.end(), [&](auto& p) { return p.get() == object; });
    if (it == _roots.end()) return nullptr;
    // Moved out before the erase, which would otherwise delete the object.
    auto owned = std::move(*it);
    _roots.erase(it);
    owned->_scene = nullptr;
    return owned;
}

size_t Scene::RootIndex(const GameObject* object) const {
    for (size_t i = 0; i < _roots.size(); ++i)
        if (_roots[i].get() == object) return i;
    return 0;
}

void Scene::MoveRoot(GameObject* object, size_t index) {
    auto owned = TakeRoot(object);
    if (!owned) return;
    // The index counts the list without the object: moving A to 2 in A, B, C gives B, C, A.
    index = std::min(index, _roots.size());
    owned->_scene = this;
    _roots.insert(_roots.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

}  // namespace platform
