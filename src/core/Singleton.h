#pragma once
// Base of the plain managers: one instance per type, constructed on first use and kept for the life of
// the process. Main thread only.
template <class T>
class Singleton {
  public:
    static T& GetInstance() {
        // Never deleted: the managers hold assets and engine handles that must not be torn down during
        // static destruction, after the engine itself is gone.
        if (!instance) instance = new T();
        return *instance;
    }

  protected:
    Singleton() = default;
    ~Singleton() = default;

  private:
    static inline T* instance = nullptr;
};
