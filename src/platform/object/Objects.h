#pragma once
// Engine-wide object operations: destroying (at the frame's safe point, or now), keeping an object across
// scene loads, and finding components in every loaded scene.
#include <vector>

#include "platform/object/GameObject.h"
#include "platform/object/ObjectWorld.h"
#include "platform/object/Scene.h"

namespace platform {

void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component, float delay = 0);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
void DontDestroyOnLoad(GameObject* object);

// Every component of type T on an object active in the hierarchy, in all loaded scenes.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* scene : ObjectWorld::Current().AllScenes())
        for (GameObject* root : scene->GetRootGameObjects())
            for (T* t : root->GetComponentsInChildren<T>(includeInactive))
                out.push_back(t);
    return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

}  // namespace platform
