/*
 * Steps a Runtime by hand and checks which enter events Physics2D sends and when. Place gives each
 * object a Recorder that writes into the fixture's log, and Frame runs one step and returns the
 * sorted entries; a new overlap normally gives two, one from each side. contactCount shows what is
 * remembered between steps, where no event tells. Later tests load layers from scene text, change
 * objects in the middle of dispatch, and compare the world with a plain test of every pair.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>

#include "platform/base/Log.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/ITriggerEnter2DHandler.h"
#include "platform/physics/Physics2D.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

// Writes "self<other" for every enter event its object receives.
class Recorder : public Component, public ITriggerEnter2DHandler {
  public:
    std::vector<std::string>* log = nullptr;
    std::function<void(Collider2D*)> onEnter;
    void OnTriggerEnter2D(Collider2D* other) override {
        // Written before the callback runs, so an event stays on record even when the callback
        // destroys this object.
        if (log) log->push_back(gameObject()->name() + "<" + other->gameObject()->name());
        if (onEnter) onEnter(other);
    }
};

class Physics2DTest : public ::testing::Test {
  protected:
    // Creates an object with a Recorder and a collider of type C, and returns the collider. Box
    // and Circle set the shape afterwards, which is early enough because nothing is tested until
    // the next step.
    template <class C>
    C* Place(const std::string& name, Vector2 at, GameObject* parent = nullptr) {
        auto* go = GameObject::Create(name, parent);
        go->transform()->localPosition = {at.x, at.y, 0};
        auto* recorder = go->AddComponent<Recorder>();
        recorder->log = &log;
        return go->AddComponent<C>();
    }
    // `at` is the centre: the default size at {0, 0} covers -0.5 to 0.5 on both axes.
    BoxCollider2D* Box(const std::string& name, Vector2 at, Vector2 size = {1, 1}) {
        auto* c = Place<BoxCollider2D>(name, at);
        c->size = size;
        return c;
    }
    CircleCollider2D* Circle(const std::string& name, Vector2 at, float radius = 0.5f) {
        auto* c = Place<CircleCollider2D>(name, at);
        c->radius = radius;
        return c;
    }
    std::vector<std::string> Frame() {
        // Drops whatever steps outside Frame have logged, so the result holds this step only.
        log.clear();
        rt.Step(1.0f / 60);
        auto got = log;
        log.clear();
        // Sorting frees the tests from the order of dispatch, but each expected list must itself
        // be in sorted order: "ball<box" before "box<ball".
        std::sort(got.begin(), got.end());
        return got;
    }
    using Events = std::vector<std::string>;

    Runtime rt;
    std::vector<std::string> log;
};

TEST_F(Physics2DTest, AnOverlapEntersOnceAndAgainOnlyAfterItEnded) {
    auto* box = Box("box", {0, 0});
    auto* ball = Circle("ball", {3, 0});
    EXPECT_EQ(Frame(), Events{});
    // The box ends at x = 0.5, so the ball's centre is 0.4 away from it, less than its radius of
    // 0.5.
    ball->transform()->localPosition = {0.9f, 0, 0};
    EXPECT_EQ(Frame(), (Events{"ball<box", "box<ball"}));
    for (int i = 0; i < 5; ++i) {
        // Moves the ball from 0.9 to 0.4 in five steps; the overlap never ends, so no step may
        // report it.
        ball->transform()->localPosition.x -= 0.1f;
        EXPECT_EQ(Frame(), Events{}) << "still overlapping";
    }
    // One contact per pair, though both sides were told.
    EXPECT_EQ(Physics2D::Current().contactCount(), 1u);
    ball->transform()->localPosition = {3, 0, 0};
    EXPECT_EQ(Frame(), Events{}) << "there is no exit event";
    EXPECT_EQ(Physics2D::Current().contactCount(), 0u);
    ball->transform()->localPosition = {0, 0.5f, 0};
    EXPECT_EQ(Frame(), (Events{"ball<box", "box<ball"}));
    (void)box;
}

TEST_F(Physics2DTest, ShapesOverlapExactly) {
    // Shape A stands at the origin and B at `at`. For a circle only the x of its size counts, as
    // the radius, and its angle is not used.
    struct Case {
        const char* name;
        bool circleA;
        Vector2 sizeA;  // box size, or radius in x
        float degreesA;
        Vector2 at;  // of B, A is at the origin
        bool circleB;
        Vector2 sizeB;
        float degreesB;
        // Touching is not overlapping. Two circles of radius 0.5 meet at distance 1: {0.71, 0.71}
        // gives a squared distance of 1.0082 and misses, {0.7, 0.7} gives 0.98 and hits. A circle
        // at {0.9, 0.9} is 0.4 off the box corner on both axes, and 0.32 is more than its squared
        // radius of 0.25, although the bounding boxes overlap.
        bool overlap;
    } cases[] = {
        {"boxes edge to edge do not overlap", false, {1, 1}, 0, {1, 0}, false, {1, 1}, 0, false},
        {"boxes a little inside", false, {1, 1}, 0, {0.99f, 0.99f}, false, {1, 1}, 0, true},
        {"circles just apart", true, {0.5f, 0}, 0, {0.71f, 0.71f}, true, {0.5f, 0}, 0, false},
        {"circles just inside", true, {0.5f, 0}, 0, {0.7f, 0.7f}, true, {0.5f, 0}, 0, true},
        {"circle off a box corner, bounds overlapping",
         false,
         {1, 1},
         0,
         {0.9f, 0.9f},
         true,
         {0.5f, 0},
         0,
         false},
        {"circle over a box edge", false, {1, 1}, 0, {0.9f, 0.2f}, true, {0.5f, 0}, 0, true},
        {"small circle inside a large box", false, {4, 4}, 0, {0.5f, 0.5f}, true, {0.1f, 0}, 0, true},
        {"diamond near a box corner, bounds overlapping",
         false,
         {1, 1},
         45,
         {1.1f, 1.1f},
         false,
         {1, 1},
         0,
         false},
        {"diamond's tip into a box", false, {1, 1}, 45, {1.15f, 0}, false, {1, 1}, 0, true},
        {"two turned boxes crossing", false, {4, 0.2f}, 30, {0, 0.5f}, false, {4, 0.2f}, -30, true},
        {"a turned long box passing beside a circle",
         false,
         {4, 0.2f},
         45,
         {1, -1},
         true,
         {0.3f, 0},
         0,
         false},
    };
    // For the turned shapes: a unit box at 45 degrees reaches 0.707 along the axes, past the other
    // box's side at 1.15 - 0.5 = 0.65. The corner at {0.6, 0.6} lies outside the diamond because
    // 0.6 + 0.6 is more than 0.707. The circle at {1, -1} is 1.41 from the long box's middle line,
    // where 0.1 + 0.3 would be needed.
    for (auto& c : cases) {
        auto make = [&](const char* name, bool circle, Vector2 size, float degrees,
                        Vector2 at) -> Collider2D* {
            if (circle) return Circle(name, at, size.x);
            auto* b = Box(name, at, size);
            b->transform()->localEulerAngles.z = degrees;
            return b;
        };
        auto* a = make("a", c.circleA, c.sizeA, c.degreesA, {0, 0});
        auto* b = make("b", c.circleB, c.sizeB, c.degreesB, c.at);
        EXPECT_EQ(Frame().size(), c.overlap ? 2u : 0u) << c.name;
        // Both shapes go before the next case, which puts its own A at the origin again and would
        // otherwise touch this one.
        DestroyImmediate(a->gameObject());
        DestroyImmediate(b->gameObject());
    }
}

TEST_F(Physics2DTest, ShapesFollowOffsetParentsScaleAndRotation) {
    auto* parent = GameObject::Create("ship");
    parent->transform()->localPosition = {10, 0, 0};
    parent->transform()->localScale = {2, 2, 1};
    parent->transform()->localEulerAngles.z = 90;
    // Local (1, 0) is world (10, 2) after the parent's scale and turn; the radius doubles to 0.5.
    auto* wing = Place<CircleCollider2D>("wing", {1, 0}, parent);
    wing->radius = 0.25f;
    wing->offset = {0.5f, 0};  // one more world unit up
    // The offset moves the wing's centre to (10, 3). The probe is 0.4 above it, less than the two
    // radii together, 0.5 + 0.05.
    Circle("probe", {10, 3.4f}, 0.05f);
    EXPECT_EQ(Frame(), (Events{"probe<wing", "wing<probe"}));
    // 0.6 above the wing's centre, more than 0.55, and 0.2 from the probe, more than their 0.1.
    // The probe's own contact goes on and stays silent.
    Circle("far", {10, 3.6f}, 0.05f);
    EXPECT_EQ(Frame(), Events{}) << "beyond the scaled radius";
}

// No object has a position, so all of them lie at the origin and only layers and trigger flags
// decide. Each allowed pair is written under one of its two layers, yet both sides hear of it.
const char* kLayerScene = R"({
  "objects": [
    { "name": "Physics", "components": [ { "type": "Physics2DSettings",
        "layers": ["Player", "Enemy", "PlayerBullet", "EnemyBullet"],
        "collisions": { "Player": ["Enemy", "EnemyBullet"], "Enemy": ["PlayerBullet"] } } ] },
    { "name": "Plane", "components": [ { "type": "BoxCollider2D", "layer": "Player", "size": [1, 1] } ] },
    { "name": "Enemy", "components": [ { "type": "CircleCollider2D", "layer": "Enemy", "radius": 0.5 } ] },
    { "name": "Shot", "components": [ { "type": "BoxCollider2D", "layer": "PlayerBullet" } ] },
    { "name": "EnemyShot", "components": [ { "type": "BoxCollider2D", "layer": "EnemyBullet" } ] },
    { "name": "Wall", "components": [ { "type": "BoxCollider2D", "isTrigger": false } ] },
    { "name": "Rock", "components": [ { "type": "BoxCollider2D", "isTrigger": false },
                                      { "type": "CircleCollider2D", "isTrigger": true, "offset": [0.1, 0] } ] }
  ]
})";

TEST_F(Physics2DTest, TheSceneFilesLayerMatrixDecidesWhichPairsEnter) {
    auto op = rt.scenes().LoadSceneFromText("Layers", "layers.scene.json", kLayerScene, nullptr,
                                            LoadSceneMode::Single);
    rt.Step(1.0f / 60);
    ASSERT_TRUE(op->isDone);
    ASSERT_TRUE(op->error.empty()) << op->error;
    // The scene text has no Recorders. The step that loaded the scene was past its trigger pass,
    // so handlers added now still hear the first enter.
    for (auto* name : {"Plane", "Enemy", "Shot", "EnemyShot", "Wall", "Rock"})
        rt.scenes().FindByPath(name)->AddComponent<Recorder>()->log = &log;
    // Everything overlaps at the origin. "Wall" and "Rock" are on Default, which no layer touches; the
    // two colliders of "Rock" never touch each other.
    EXPECT_EQ(Frame(), (Events{"Enemy<Plane", "Enemy<Shot", "EnemyShot<Plane", "Plane<Enemy",
                               "Plane<EnemyShot", "Shot<Enemy"}));

    // Without settings every layer touches, but two solid colliders still report nothing.
    DestroyImmediate(rt.scenes().FindByPath("Physics"));
    // Switching each object off and on ends its contacts. Without it the three pairs already in
    // contact would stay silent and the count below would fall short.
    for (auto* name : {"Plane", "Enemy", "Shot", "EnemyShot", "Wall", "Rock"}) {
        auto* o = rt.scenes().FindByPath(name);
        o->SetActive(false);
        o->SetActive(true);
    }
    auto events = Frame();
    // 19 pairs with two events each make 38. Rock's colliders count separately, so Rock hears
    // twice of Plane; of Wall it hears once, because Wall's box and Rock's box are both solid.
    EXPECT_EQ(events.size(), 2u * (21 - 2))
        << "seven colliders: 21 pairs, less the two solid boxes and Rock's own two colliders";
    EXPECT_EQ(std::count(events.begin(), events.end(), "Rock<Wall"), 1) << "Rock's trigger circle";
}

TEST_F(Physics2DTest, PositionsThatAreNotNumbersOrFarAwayTouchNothingAndBreakNothing) {
    Box("a", {0, 0});
    Box("b", {0.5f, 0});
    auto* lost = Box("lost", {std::nanf(""), 0});
    Box("infinite", {std::numeric_limits<float>::infinity(), 0});
    Box("far", {1e30f, -1e30f});
    // Half its size beyond its centre is -3.5e38, past the largest float of about 3.4e38, so even
    // the edges of a finite box can become infinite.
    Box("farther", {-3e38f, 3e38f}, {1e38f, 1e38f});
    EXPECT_EQ(Frame(), (Events{"a<b", "b<a"}));
    // Back at a finite position the object takes part like any other: it enters with both boxes,
    // while the old contact of "a" and "b" is not reported again.
    lost->transform()->localPosition = {0, 0.5f, 0};
    EXPECT_EQ(Frame(), (Events{"a<lost", "b<lost", "lost<a", "lost<b"}));
}

TEST_F(Physics2DTest, UnknownLayersAreReportedWithTheObjectsPath) {
    // Empties the recent lines, so those collected below come from this test.
    Log::TakeRecent();
    auto op = rt.scenes().LoadSceneFromText("Bad", "bad.scene.json", R"({"objects": [
        { "name": "Physics", "components": [ { "type": "Physics2DSettings", "layers": ["Player"],
            "collisions": { "Player": ["Ghost"], "Nobody": ["Player"] } } ] },
        { "name": "Lost", "components": [ { "type": "BoxCollider2D", "layer": "Ghost" } ] },
        { "name": "Plane", "components": [ { "type": "BoxCollider2D", "layer": "Player" } ] } ]})",
                                            nullptr, LoadSceneMode::Single);
    rt.Step(1.0f / 60);  // loads the scene after this frame's trigger step
    ASSERT_TRUE(op->error.empty()) << op->error;
    rt.Step(1.0f / 60);
    std::string lines;
    for (auto& line : Log::TakeRecent())
        lines += line.text + "\n";
    EXPECT_NE(
        lines.find("Physics2DSettings of 'Physics': collisions of 'Player' name an unknown layer 'Ghost'"),
        std::string::npos)
        << lines;
    EXPECT_NE(lines.find("collisions name an unknown layer 'Nobody'"), std::string::npos) << lines;
    EXPECT_NE(lines.find("collider of 'Lost': no physics layer 'Ghost'; it is on Default"), std::string::npos)
        << lines;
    // The bad layer names are still there, so a report made on every step would show up now.
    rt.Step(1.0f / 60);
    EXPECT_TRUE(Log::TakeRecent().empty()) << "said once";
    auto& world = Physics2D::Current();
    EXPECT_FALSE(world.SetLayers(std::vector<std::string>(Physics2D::kMaxLayers, "x"))) << "a name twice";
    // Default takes a place of its own, so kMaxLayers further names are one too many and one fewer
    // just fits. It also comes first in the numbering: L0 is 1 and L30 is 31.
    std::vector<std::string> many;
    for (int i = 0; i < Physics2D::kMaxLayers; ++i)
        many.push_back("L" + std::to_string(i));
    EXPECT_FALSE(world.SetLayers(many)) << "with Default, one too many";
    many.pop_back();
    EXPECT_TRUE(world.SetLayers(many));
    EXPECT_EQ(world.NameToLayer("L30"), 31);
}

TEST_F(Physics2DTest, LeavingTheWorldEndsContactsSilentlySoAReturnEntersAgain) {
    auto* plane = Box("plane", {0, 0});
    auto* pool = GameObject::Create("pool");
    // Placed under "pool" so that switching off the parent takes the shot out of the world without
    // touching the shot itself.
    auto* shot = Place<CircleCollider2D>("shot", {0, 0}, pool);
    EXPECT_EQ(Frame().size(), 2u);
    // Three ways to take the same collider out and put it back; each must behave alike.
    struct Way {
        const char* name;
        std::function<void(bool)> set;
    } ways[] = {
        {"object", [&](bool on) { shot->gameObject()->SetActive(on); }},
        {"parent", [&](bool on) { pool->SetActive(on); }},
        {"collider", [&](bool on) { shot->SetEnabled(on); }},
    };
    for (auto& way : ways) {
        way.set(false);
        EXPECT_EQ(Frame(), Events{}) << way.name << ": no exit event";
        EXPECT_EQ(Physics2D::Current().contactCount(), 0u) << way.name;
        way.set(true);
        EXPECT_EQ(Frame(), (Events{"plane<shot", "shot<plane"})) << way.name << ": enters again in place";
        // Off and on again between two steps still ends the contact.
        way.set(false);
        // A world that compared only the states at two steps would see no change here. The contact
        // has to end at the moment the collider leaves.
        way.set(true);
        EXPECT_EQ(Frame(), (Events{"plane<shot", "shot<plane"})) << way.name << ": within one frame";
    }
    (void)plane;
}

TEST_F(Physics2DTest, EventsThatDeactivateOrDestroyDuringDispatchAreSafe) {
    // A shot over two enemies hits only one of them: the first that hears it deactivates the shot.
    auto* shot = Box("shot", {0, 0});
    // The enemies are 0.4 apart with radii of 0.5, so they overlap each other as well as the shot,
    // which makes three pairs in one dispatch.
    auto* first = Circle("enemy1", {0.2f, 0});
    auto* second = Circle("enemy2", {-0.2f, 0});
    int hits = 0;
    auto hit = [&](Collider2D* other) {
        // The enemies hear each other too; only the shot counts as a hit.
        if (other->gameObject()->name() != "shot") return;
        ++hits;
        other->gameObject()->SetActive(false);
    };
    first->GetComponent<Recorder>()->onEnter = hit;
    second->GetComponent<Recorder>()->onEnter = hit;
    auto events = Frame();
    EXPECT_EQ(hits, 1);
    // "shot<enemy1" is there because the shot was made first and hears its side of the pair before
    // enemy1 switches it off.
    EXPECT_EQ(events, (Events{"enemy1<enemy2", "enemy1<shot", "enemy2<enemy1", "shot<enemy1"}))
        << "the shot's pair with enemy2 is dropped once the shot left; the enemies' own pair still enters";
    (void)shot;

    // Each pair apart from the others; the first collider made hears first.
    auto pair = [&](const char* a, const char* b, float x) {
        // The two unit boxes are 0.8 apart and overlap by 0.2. Callers keep the pairs 10 apart in
        // x so that they cannot meet. The Recorder returned belongs to the first box, the one that
        // hears first and can act before its partner is told.
        Box(a, {x, 0});
        Box(b, {x, 0.8f});
        return rt.scenes().FindByPath(a)->GetComponent<Recorder>();
    };
    // Destroys the hearing object itself: "selfish<s2" is already logged, and s2 is told nothing
    // about a partner that is gone.
    pair("selfish", "s2", 10)->onEnter = [&](Collider2D*) {
        DestroyImmediate(rt.scenes().FindByPath("selfish"));
    };
    // DestroyImmediate takes the victim away before its turn, so only the killer's line appears.
    // Destroy in the pair below only queues, so "doomed" still hears its side in the same step.
    pair("killer", "victim", 20)->onEnter = [&](Collider2D* other) { DestroyImmediate(other->gameObject()); };
    pair("queuer", "doomed", 30)->onEnter = [&](Collider2D* other) { Destroy(other->gameObject()); };
    // A pooled object activated during dispatch over its caller enters from the next step.
    auto* pooled = Box("pooled", {40, -0.5f});
    // Its box covers y from -1 to 0, which overlaps the spawner (-0.5 to 0.5) but not s4 (0.3 to
    // 1.3), so the next step gives just one new pair.
    pooled->gameObject()->SetActive(false);
    pair("spawner", "s4", 40)->onEnter = [&](Collider2D*) { pooled->gameObject()->SetActive(true); };
    EXPECT_EQ(Frame(), (Events{"doomed<queuer", "killer<victim", "queuer<doomed", "s4<spawner", "selfish<s2",
                               "spawner<s4"}));
    EXPECT_EQ(rt.scenes().FindByPath("selfish"), nullptr);
    EXPECT_EQ(rt.scenes().FindByPath("victim"), nullptr);
    EXPECT_EQ(rt.scenes().FindByPath("doomed"), nullptr) << "queued destruction at the end of the frame";
    EXPECT_EQ(Frame(), (Events{"pooled<spawner", "spawner<pooled"}));
}

TEST_F(Physics2DTest, OnlyActiveEnabledHandlersHearAndAllOfThemDo) {
    auto* box = Box("box", {0, 0});
    Circle("ball", {0, 0});
    // The box object now has two Recorders that listen, the one from Place and this one, so
    // "box<ball" is expected twice. The third is disabled and must add nothing.
    auto* second = box->gameObject()->AddComponent<Recorder>();
    second->log = &log;
    auto* off = box->gameObject()->AddComponent<Recorder>();
    off->log = &log;
    off->SetEnabled(false);
    EXPECT_EQ(Frame(), (Events{"ball<box", "box<ball", "box<ball"}));
}

// Thousands of colliders, moving: the grid finds exactly the pairs that a test of every pair finds.
TEST_F(Physics2DTest, TwoThousandCollidersFindTheSamePairsAsEveryPairTested) {
    // A fixed seed, so a failing run can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-3, 3), y(-6, 6), size(0.05f, 0.4f), speed(-0.2f, 0.2f);
    // Keeps the shape's measures beside the collider, so the check below does not read them back
    // from the physics code. Circles use r, boxes w and h, and the rest is 0.
    struct Item {
        Collider2D* collider;
        bool circle;
        float r, w, h;
        Vector2 velocity;
    };
    std::vector<Item> items;
    for (int i = 0; i < 2000; ++i) {
        std::string name = "c" + std::to_string(i);
        if (i % 2) {
            float r = size(random);
            items.push_back(
                {Circle(name, {x(random), y(random)}, r), true, r, 0, 0, {speed(random), speed(random)}});
        } else {
            // Doubled because `size` gives radii: box sides then run from 0.1 to 0.8, the same
            // range as the circles' diameters.
            float w = size(random) * 2, h = size(random) * 2;
            items.push_back(
                {Box(name, {x(random), y(random)}, {w, h}), false, 0, w, h, {speed(random), speed(random)}});
        }
    }
    // One large trigger over the field and one far away, which shape the grid.
    items.push_back({Box("field", {0, 0}, {6, 12}), false, 0, 6, 12, {}});
    items.push_back({Circle("far", {500, -300}, 1), true, 1, 0, 0, {}});
    // Logging would collect a text for every event; the counter set further down is enough here.
    for (auto& item : items)
        item.collider->GetComponent<Recorder>()->log = nullptr;

    // The objects have no parents, so the local position is the world position.
    auto pos = [](const Item& i) {
        Vector3 p = i.collider->transform()->localPosition;
        return Vector2{p.x, p.y};
    };
    // The reference answer, with strict comparisons because touching shapes do not overlap. Boxes
    // are compared axis by axis, which is right only while no item is turned.
    auto overlap = [&](const Item& a, const Item& b) {
        Vector2 pa = pos(a), pb = pos(b);
        float dx = pb.x - pa.x, dy = pb.y - pa.y;
        if (a.circle && b.circle) return dx * dx + dy * dy < (a.r + b.r) * (a.r + b.r);
        if (!a.circle && !b.circle) return std::abs(dx) < (a.w + b.w) / 2 && std::abs(dy) < (a.h + b.h) / 2;
        const Item& box = a.circle ? b : a;
        const Item& ball = a.circle ? a : b;
        Vector2 pbox = pos(box), pball = pos(ball);
        // Vector from the ball's centre to the nearest point of the box. With a box edge at 0.5
        // and the centre at 0.9 the clamp gives 0.5 and nx is -0.4. A centre inside the box gives
        // 0 on both axes, which is below any squared radius used here.
        float nx = std::clamp(pball.x, pbox.x - box.w / 2, pbox.x + box.w / 2) - pball.x;
        float ny = std::clamp(pball.y, pbox.y - box.h / 2, pbox.y + box.h / 2) - pball.y;
        return nx * nx + ny * ny < ball.r * ball.r;
    };
    int entered = 0;
    for (auto& item : items)
        item.collider->GetComponent<Recorder>()->onEnter = [&](Collider2D*) { ++entered; };
    // Which pairs overlapped at the step before. Only entries with i < j are filled.
    std::vector<std::vector<bool>> before(items.size(), std::vector<bool>(items.size(), false));
    for (int step = 0; step < 3; ++step) {
        // `pairs` counts the overlaps of this step and `fresh` those that were not there at the
        // last one. The first must match the contacts, the second the events.
        size_t pairs = 0, fresh = 0;
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t j = i + 1; j < items.size(); ++j) {
                // Tested before the step, on the positions the step is about to see. With 2002
                // items that is 2,003,001 pairs.
                bool now = overlap(items[i], items[j]);
                pairs += now;
                fresh += now && !before[i][j];
                // Overwritten only after `fresh` has used the old value. A pair that parted is
                // cleared here too, so it counts as fresh when it meets again.
                before[i][j] = now;
            }
        // Both sides of a new pair call the counter, hence twice `fresh` below; ended contacts add
        // nothing.
        entered = 0;
        rt.Step(1.0f / 60);
        EXPECT_EQ(Physics2D::Current().contactCount(), pairs) << "step " << step;
        EXPECT_EQ(entered, static_cast<int>(2 * fresh)) << "step " << step;
        // Moves everything only after the checks, so the next round's pair test and step work on
        // the same positions. "field" and "far" have no velocity and stay put.
        for (auto& item : items) {
            auto& p = item.collider->transform()->localPosition;
            p = {p.x + item.velocity.x, p.y + item.velocity.y, 0};
        }
    }
}

}  // namespace
