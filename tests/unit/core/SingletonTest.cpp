/*
 * Checks the two ways to reach a shared object: Singleton builds its one object on first use,
 * while SingletonMono only looks for a component that already exists and gives null when there is
 * none.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include "core/SingletonMono.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

class CountedManager : public Singleton<CountedManager> {
  public:
    CountedManager() { ++constructed; }
    // Counts over the whole process, as the object itself lives on between tests.
    static inline int constructed = 0;
    int value = 0;
};

class FoundProbe : public Component {};

TEST(SingletonTest, FirstUseConstructsOnceAndLaterCallsReturnTheSameObject) {
    CountedManager& first = CountedManager::GetInstance();
    first.value = 42;
    CountedManager& second = CountedManager::GetInstance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.value, 42);
    EXPECT_EQ(CountedManager::constructed, 1);
}

TEST(SingletonMonoTest, FindsAnExistingObjectAndForgetsItOnceDestroyed) {
    Runtime rt;
    EXPECT_EQ(SingletonMono<FoundProbe>::GetInstance(), nullptr);
    EXPECT_TRUE(FindObjectsOfType<FoundProbe>().empty());  // asking never creates one

    auto* probe = GameObject::Create("Probe")->AddComponent<FoundProbe>();
    EXPECT_EQ(SingletonMono<FoundProbe>::GetInstance(), probe);
    // Asked again to cover the call after a successful find.
    EXPECT_EQ(SingletonMono<FoundProbe>::GetInstance(), probe);

    // Takes effect at once, without a frame. The probe pointer dangles from here on, and the
    // lookup must not return it.
    DestroyImmediate(probe->gameObject());
    EXPECT_EQ(SingletonMono<FoundProbe>::GetInstance(), nullptr);
}

}  // namespace
