#pragma once
// Finds an existing scene object of type T and remembers it until that object is destroyed; it never
// creates one. Main thread only.
#include "platform/base/Ref.h"
#include "platform/runtime/Runtime.h"

template <class T>
class SingletonMono {
  public:
    // Null when no loaded scene holds an active T.
    static T* GetInstance() {
        if (!_instance && platform::Runtime::TryGet()) _instance = platform::FindObjectOfType<T>();
        return _instance.Get();
    }

  private:
    static inline platform::Ref<T> _instance;
};
