/*
 * Runs component callbacks when objects are activated, deactivated, enabled or destroyed, and
 * keeps the flags that stop them from running twice. A callback may destroy or switch off other
 * objects, so the loops work on Refs collected beforehand, which turn empty once their target is
 * gone. Flags change before the callback they stand for, so a nested call sees that step as done.
 * Start does not run here; components are queued for it with ObjectWorld.
 */
#include "platform/object/Lifecycle.h"

#include <algorithm>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/object/ObjectWorld.h"
#include "platform/object/Scene.h"

namespace platform {
namespace {

// Objects of the subtree that are active themselves, along with every ancestor inside the subtree.
void CollectActive(GameObject* object, std::vector<Ref<GameObject>>& out) {
    if (!object->activeSelf()) return;
    out.emplace_back(object);
    for (size_t i = 0; i < object->childCount(); ++i)
        CollectActive(object->GetChild(i), out);
}

// The copy keeps the loops valid when a callback adds a component and the object's own list grows.
// Such a newcomer gets its callbacks from AddComponent.
std::vector<Ref<Component>> ComponentsOf(const std::vector<Ref<GameObject>>& objects) {
    std::vector<Ref<Component>> out;
    for (auto& o : objects)
        if (o)
            for (auto& c : o->components())
                out.emplace_back(c.get());
    return out;
}

}  // namespace

void Lifecycle::Activate(GameObject* root) {
    if (!root || !root->activeInHierarchy()) return;
    std::vector<Ref<GameObject>> objects;
    CollectActive(root, objects);
    for (auto& ref : ComponentsOf(objects)) {
        Component* c = ref.Get();
        // A callback earlier in this loop may have destroyed this component or deactivated its
        // object.
        if (!c || c->_destroyed || !c->gameObject()->activeInHierarchy()) continue;
        if (!c->_awoken) {
            c->_awoken = true;
            c->Awake();
            c = ref.Get();
            if (!c || c->_destroyed || !c->gameObject()->activeInHierarchy()) continue;
        }
        // A disabled component has had its Awake by now; its OnEnable waits until SetEnabled turns
        // it on.
        if (c->_enabled && !c->_enabledCalled) {
            c->_enabledCalled = true;
            c->OnEnable();
            c = ref.Get();
            // The flag stays set through later deactivations, so switching an object off and on
            // does not queue Start again.
            if (c && !c->_startQueued && !c->_destroyed) {
                c->_startQueued = true;
                ObjectWorld::Current().QueueStart(c);
            }
        }
    }
}

void Lifecycle::Deactivate(GameObject* root) {
    std::vector<Ref<GameObject>> objects;
    CollectActive(root, objects);
    for (auto& ref : ComponentsOf(objects)) {
        Component* c = ref.Get();
        if (!c) continue;
        // Applies to disabled components too, while OnDisable below runs only to match an earlier
        // OnEnable.
        c->StopAllCoroutines();
        if (c->_enabledCalled) {
            c->_enabledCalled = false;
            c->OnDisable();
        }
    }
}

void Lifecycle::SetEnabled(Component* c, bool enabled) {
    if (c->_enabled == enabled) return;
    c->_enabled = enabled;
    // Before Awake or in an inactive object only the flag changes; Activate reads it later.
    if (!c->_awoken || !c->gameObject()->activeInHierarchy()) return;
    Ref<Component> ref(c);
    if (enabled && !c->_enabledCalled) {
        c->_enabledCalled = true;
        c->OnEnable();
        if (ref && !ref->_startQueued) {
            ref->_startQueued = true;
            ObjectWorld::Current().QueueStart(ref.Get());
        }
    } else if (!enabled && c->_enabledCalled) {
        c->_enabledCalled = false;
        c->OnDisable();
    }
}

void Lifecycle::DestroyNow(GameObject* object) {
    if (!object) return;
    Ref<GameObject> self(object);
    // Puts OnDisable before OnDestroy. The object may be destroyed from within those callbacks, so
    // it is checked again before use.
    if (object->activeInHierarchy()) Deactivate(object);
    if (!self) return;
    std::vector<GameObject*> subtree;
    // Inactive objects are included, because a component that was awake earlier is still due its
    // OnDestroy.
    object->CollectSubtree(subtree);
    std::vector<Ref<Component>> comps;
    for (auto* o : subtree)
        for (auto& c : o->components())
            comps.emplace_back(c.get());
    for (auto& ref : comps) {
        Component* c = ref.Get();
        if (!c || c->_destroyed) continue;
        // Set before OnDestroy, so a nested DestroyNow passes over this component instead of
        // calling it twice.
        c->_destroyed = true;
        if (c->_awoken) c->OnDestroy();
    }
    if (!self) return;
    // Detach and delete.
    std::unique_ptr<GameObject> owned;
    if (GameObject* parent = object->parent()) {
        auto& kids = parent->_children;
        auto it = std::find_if(kids.begin(), kids.end(), [&](auto& p) { return p.get() == object; });
        if (it != kids.end()) {
            owned = std::move(*it);
            kids.erase(it);
        }
    } else if (Scene* scene = object->scene()) {
        owned = scene->TakeRoot(object);
    }
    // Deletes the whole subtree, and only once it has left its owner's list, so destructors do not
    // run in the middle of the erase.
    owned.reset();
}

void Lifecycle::DestroyNow(Component* c) {
    if (!c || c->_destroyed) return;
    Ref<Component> ref(c);
    if (c->_enabledCalled) {
        c->_enabledCalled = false;
        c->OnDisable();
    }
    if (!ref) return;
    c->_destroyed = true;
    if (c->_awoken) c->OnDestroy();
    if (!ref) return;
    GameObject* go = c->gameObject();
    auto& comps = go->_components;
    auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; });
    if (it != comps.end()) {
        // Moved out first, so the component is deleted at the end of this block, when the list is
        // whole again.
        auto owned = std::move(*it);
        comps.erase(it);
    }
}

}  // namespace platform
