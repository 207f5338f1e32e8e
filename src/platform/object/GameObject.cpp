/*
 * Keeps the object tree and its ownership: a parent's _children or the scene's root list owns an
 * attached object, while _parent and _scene are plain back pointers. A move takes the owning
 * pointer out of one list, updates the back pointers and puts it into the other. When this changes
 * whether the object is active in the hierarchy, Lifecycle runs the callbacks, which may
 * themselves change the tree or destroy objects.
 */
#include "platform/object/GameObject.h"

#include <algorithm>

#include "platform/object/Component.h"
#include "platform/object/Lifecycle.h"
#include "platform/object/ObjectWorld.h"
#include "platform/object/Scene.h"
#include "platform/object/Transform.h"

namespace platform {

GameObject::GameObject(std::string name) : _name(std::move(name)), _transform(std::make_unique<Transform>()) {
    AttachTransform(_transform.get());
}

// The transform lives outside _components, so its back pointer is set separately. The cast is
// needed because friendship with Component opens its private field only when named through
// Component.
void GameObject::AttachTransform(Transform* transform) {
    static_cast<Component*>(transform)->_gameObject = this;
}

GameObject::~GameObject() {
    // Children first, then components, so nothing sees a half-destroyed parent.
    _children.clear();
    _components.clear();
    _transform.reset();
}

std::unique_ptr<GameObject> GameObject::MakeDetached(std::string name) {
    return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    auto owned = MakeDetached(std::move(name));
    GameObject* raw = owned.get();
    if (parent) {
        raw->_parent = parent;
        parent->_children.push_back(std::move(owned));
    } else {
        ObjectWorld::Current().ActiveScene()->AddRoot(std::move(owned));
    }
    // Comes after the object has its parent or scene, so Awake already finds it in its place.
    Lifecycle::Activate(raw);
    return raw;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (!o->_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    // Deactivate skips objects whose own flag is off, so it must run before the flag is cleared;
    // activation needs the flag set first. Under an inactive parent only the flag changes and no
    // callbacks run.
    if (!active) {
        bool was = activeInHierarchy();
        if (was) Lifecycle::Deactivate(this);
        _activeSelf = false;
    } else {
        _activeSelf = true;
        if (activeInHierarchy()) Lifecycle::Activate(this);
    }
}

Scene* GameObject::scene() const {
    const GameObject* o = this;
    while (o->_parent)
        o = o->_parent;
    return o->_scene;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == _parent) {
        // Even without a change of parent the object ends up last, as it does after a real move.
        SetAsLastSibling();
        return;
    }
    for (GameObject* p = newParent; p; p = p->_parent)
        if (p == this) return;  // would make a cycle
    // Position and active state must be read before the move, because both depend on the old
    // parent.
    Vector3 world = _transform->position();
    bool wasActive = activeInHierarchy();

    std::unique_ptr<GameObject> self;
    if (_parent) {
        auto& kids = _parent->_children;
        auto it = std::find_if(kids.begin(), kids.end(), [&](auto& p) { return p.get() == this; });
        self = std::move(*it);
        kids.erase(it);
    } else if (_scene) {
        self = _scene->TakeRoot(this);
    }
    // An object that neither a parent nor a scene owns, such as one fresh from MakeDetached, stays
    // where it is.
    if (!self) return;
    // Needed when a child becomes a root, so it is taken from the old parent before _parent
    // changes.
    Scene* scene = _scene ? _scene : (_parent ? _parent->scene() : nullptr);
    _parent = newParent;
    _scene = nullptr;
    if (newParent) {
        newParent->_children.push_back(std::move(self));
    } else if (scene) {
        scene->AddRoot(std::move(self));
    }
    if (worldPositionStays) _transform->SetPosition(world);

    bool nowActive = activeInHierarchy();
    if (wasActive && !nowActive) {
        // The subtree already left the active hierarchy; run the callbacks as if it were deactivated.
        bool saved = _activeSelf;
        // With its own flag on and no parent, the object counts as active while Deactivate walks
        // the subtree. Both values are put back afterwards.
        _activeSelf = true;
        GameObject* p = _parent;
        _parent = nullptr;
        Lifecycle::Deactivate(this);
        _parent = p;
        _activeSelf = saved;
    } else if (!wasActive && nowActive) {
        Lifecycle::Activate(this);
    }
}

size_t GameObject::GetSiblingIndex() const {
    if (_parent) {
        auto& kids = _parent->_children;
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == this) return i;
    } else if (_scene) {
        return _scene->RootIndex(this);
    }
    return 0;
}

void GameObject::SetSiblingIndex(size_t index) {
    if (!_parent) {
        if (_scene) _scene->MoveRoot(this, index);
        return;
    }
    auto& kids = _parent->_children;
    auto it = std::find_if(kids.begin(), kids.end(), [&](auto& p) { return p.get() == this; });
    auto self = std::move(*it);
    kids.erase(it);
    // The index counts places after the removal: with three children, moving the first to index 1
    // puts it in the middle, and 2 or more puts it last.
    index = std::min(index, kids.size());
    kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void GameObject::SetAsLastSibling() {
    // The largest size_t, which SetSiblingIndex cuts down to the end of a parent's list.
    SetSiblingIndex(static_cast<size_t>(-1));
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/a//b" finds the same as "a/b", and an empty path gives
        // this object itself.
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& child : current->_children) {
            // The first child of that name wins and there is no going back: with two children "a",
            // "a/b" looks only inside the first.
            if (child->_name == part) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<GameObject*>(current);
}

std::string GameObject::Path() const {
    std::string path = _name;
    for (const GameObject* p = _parent; p; p = p->_parent)
        path = p->_name + "/" + path;
    return path;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    AttachComponentRaw(std::move(component));
    // In an inactive object no callback runs yet; Lifecycle::Activate catches up later.
    if (activeInHierarchy()) {
        Ref<Component> ref(raw);
        // Set before the call, so an activation started from within Awake does not run Awake
        // again.
        raw->_awoken = true;
        raw->Awake();
        // Awake may have destroyed or disabled the component or deactivated the object, and a
        // nested activation may have run OnEnable already, so all of this is checked afresh.
        if (ref && raw->_enabled && !raw->_enabledCalled && activeInHierarchy()) {
            raw->_enabledCalled = true;
            raw->OnEnable();
            if (ref && !raw->_startQueued) {
                raw->_startQueued = true;
                ObjectWorld::Current().QueueStart(raw);
            }
        }
        if (!ref) return nullptr;
    }
    return raw;
}

void GameObject::AttachComponentRaw(std::unique_ptr<Component> component) {
    static_cast<Component*>(component.get())->_gameObject = this;
    _components.push_back(std::move(component));
}

// Lists inactive objects too, with parents before their children.
void GameObject::CollectSubtree(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (auto& c : _children)
        c->CollectSubtree(out);
}

}  // namespace platform
