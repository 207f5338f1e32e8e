#pragma once
// Base of the scene components that are reached through a static instance. A per-scene subclass
// registers itself when it is created, so `Instance` points to the copy in the current scene and reads as
// empty once that scene is unloaded. A persistent subclass (Persistent = true) survives scene loads; when
// another copy is already alive (the first scene loaded again, say) the new one removes its whole object
// at once, so the first copy stays registered with its state.
//
// Callers test `if (T::Instance)` before use: a Ref reads as empty when its target is destroyed.
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/runtime/Runtime.h"

template <class T, bool Persistent = false>
class MonoSingleton : public platform::Component {
  public:
    static inline platform::Ref<T> Instance;

  protected:
    // Sealed: a duplicate's object is already deleted when the decision is made, so nothing of a subclass
    // may run after it. Subclasses put their creation work in OnSingletonAwake.
    void Awake() final {
        if constexpr (Persistent) {
            if (platform::FindObjectsOfType<T>().size() != 1) {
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
