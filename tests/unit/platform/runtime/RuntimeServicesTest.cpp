// How services take part in the frame loop: polled once a frame, after the input hooks and before Start
// and Update, in the order they were added, and only while they are added.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/FrameService.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

std::vector<std::string> g_order;

class Recorder : public FrameService {
  public:
    explicit Recorder(std::string name) : _name(std::move(name)) {}
    void Poll() override {
        g_order.push_back(_name);
        if (then) then();
    }
    std::function<void()> then;

  private:
    std::string _name;
};

class Starter : public Component {
  public:
    void Start() override { g_order.push_back("start"); }
    void Update() override { g_order.push_back("update"); }
};

class RuntimeServicesTest : public ::testing::Test {
  protected:
    void SetUp() override { g_order.clear(); }
    Recorder first{"first"}, second{"second"}, late{"late"};
    Runtime rt;
};

TEST_F(RuntimeServicesTest, ServicesArePolledOnceAFrameAfterInputAndBeforeTheComponents) {
    rt.AddFrameHook(FramePhase::Poll, [] { g_order.push_back("input"); });
    rt.AddService(first);
    rt.AddService(second);
    rt.AddService(first);  // already there: still once a frame
    GameObject::Create("object")->AddComponent<Starter>();
    rt.Step(1.0f / 60);
    EXPECT_EQ(g_order, (std::vector<std::string>{"input", "first", "second", "start", "update"}));
}

TEST_F(RuntimeServicesTest, AServiceRemovedDuringAPollIsNotPolledAndOneAddedWaitsForTheNextFrame) {
    rt.AddService(first);
    rt.AddService(second);
    first.then = [&] {
        rt.RemoveService(second);
        rt.AddService(late);
        first.then = nullptr;
    };
    rt.Step(1.0f / 60);
    EXPECT_EQ(g_order, std::vector<std::string>{"first"});
    g_order.clear();
    rt.Step(1.0f / 60);
    EXPECT_EQ(g_order, (std::vector<std::string>{"first", "late"}));
    rt.RemoveService(first);
    rt.RemoveService(late);
    g_order.clear();
    rt.Step(1.0f / 60);
    EXPECT_TRUE(g_order.empty());
}

}  // namespace
