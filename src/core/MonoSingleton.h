#pragma once
// Base of the scene components reached through a static `Instance` (test it with `if (T::Instance)`): per
// scene by default, or surviving scene loads with Persistent = true, where a later copy removes itself.
#include "platform/base/Ref.h"
#include "platform/object/Component.h"
#include "platform/runtime/Runtime.h"

template <class T, bool Persistent = false>
class MonoSingleton : public platform::Component {
  public:
    static inline platform::Ref<T> Instance;

  protected:
    // A per-scene copy registers and so replaces the previous instance; once its scene is unloaded the Ref
    // reads as empty. A persistent copy that finds another one alive (the first scene loaded again, say)
    // removes its whole object at once, so the first copy stays registered with its state.
    //
    // Sealed: a duplicate's object is already deleted when the decision is made, so nothing of a subclass
    // may run after it. Subclasses put their creation work in OnSingletonAwake.
    void Awake() final {
        if constexpr (Persistent) {
            if (platform::FindObjectsOfType<T>(true).size() != 1) {
                platform::DestroyImmediate(gameObject());
                return;
            }
            platform::DontDestroyOnLoad(gameObject());
        }
        Instance = static_cast<T*>(this);
        OnSingletonAwake();
    }

    // Runs on creation, right after this copy became the instance; never on a removed duplicate.
    virtual void OnSingletonAwake() {}
};
