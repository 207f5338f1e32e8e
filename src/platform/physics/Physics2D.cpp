/*
 * Turns the colliders in the world into enter events, one step at a time. Step has BuildBodies
 * flatten the colliders into world-space numbers, BuildGrid sort those bodies into cells and
 * FindContacts test the pairs that share a cell; it then compares the result with the _touching
 * lists and hands the new pairs to Deliver. The stages share scratch vectors and pass indices into
 * _bodies, so they must run in that order, and an index means nothing after its step. Serials name
 * one stay in the world and stay comparable from step to step.
 */
#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/ITriggerEnter2DHandler.h"
#include "platform/runtime/Runtime.h"

namespace platform {
namespace {

// Holds the world weakly because the frame hook owns it. The runtime pointer is only compared, so
// that a world made for another runtime is not returned.
struct Installed {
    std::weak_ptr<Physics2D> world;
    Runtime* runtime = nullptr;
};
Installed g_installed;

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

}  // namespace

Physics2D* Physics2D::CurrentOrNull() {
    auto world = g_installed.world.lock();
    if (!world || g_installed.runtime != Runtime::TryGet()) return nullptr;
    return world.get();
}

Physics2D& Physics2D::Current() {
    if (Physics2D* world = CurrentOrNull()) return *world;
    Runtime& runtime = Runtime::Get();
    auto world = std::make_shared<Physics2D>();
    // Must be set before the first Add, which copies it into the collider as its way back to the
    // world.
    world->_self = world;
    g_installed = {world, &runtime};
    // NOTE: the hook owns the world, so it lives exactly as long as the runtime's frame loop.
    runtime.AddFrameHook(FramePhase::Triggers, [world] { world->Step(); });
    return *world;
}

Physics2D::Physics2D() {
    ResetLayers();
}

// Builds the new table aside, so a refused list leaves the old one in force. {"A", "Default", "B"}
// gives Default 0, A 1, B 2.
bool Physics2D::SetLayers(const std::vector<std::string>& names) {
    std::vector<std::string> table{"Default"};
    for (auto& name : names) {
        if (name == "Default") continue;
        if (std::find(table.begin(), table.end(), name) != table.end()) return false;
        table.push_back(name);
    }
    // The count includes "Default", so 31 other names fit; each layer needs its own bit in a
    // 32-bit mask.
    if (table.size() > kMaxLayers) return false;
    _layerNames = std::move(table);
    std::fill(std::begin(_touch), std::end(_touch), kAllLayers);
    // Makes the layer index cached in each collider stale, so LayerOf resolves it again at the
    // next step.
    ++_layerGeneration;
    return true;
}

void Physics2D::ResetLayers() {
    SetLayers({});
}

int Physics2D::NameToLayer(std::string_view name) const {
    for (size_t i = 0; i < _layerNames.size(); ++i)
        if (_layerNames[i] == name) return static_cast<int>(i);
    return -1;
}

// Writes both directions, since FindContacts tests only one: switching off 1 and 2 clears bit 2 of
// _touch[1] and bit 1 of _touch[2]. Numbers out of range are ignored.
void Physics2D::SetLayerCollision(int a, int b, bool touch) {
    if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return;
    if (touch) {
        _touch[a] |= 1u << b;
        _touch[b] |= 1u << a;
    } else {
        _touch[a] &= ~(1u << b);
        _touch[b] &= ~(1u << a);
    }
}

bool Physics2D::GetLayerCollision(int a, int b) const {
    if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return false;
    return (_touch[a] >> b) & 1u;
}

void Physics2D::Add(Collider2D* c) {
    c->_world = _self;
    c->_slot = _colliders.size();
    // Serials only grow and are not reused, so one left in another collider's _touching list
    // cannot match a later stay.
    c->_serial = ++_nextSerial;
    _colliders.push_back(c);
}

// Moves the last collider into the freed slot, which avoids shifting the rest but loses the order
// of entry; Step sorts by serial to get it back. A collider outside the world is ignored.
void Physics2D::Remove(Collider2D* c) {
    if (c->_serial == 0 || c->_slot >= _colliders.size() || _colliders[c->_slot] != c) return;
    Collider2D* last = _colliders.back();
    _colliders[c->_slot] = last;
    last->_slot = c->_slot;
    _colliders.pop_back();
    c->_serial = 0;
    c->_touching.clear();
}

// Caches the index by name and table generation, so a changed `layer` is noticed without a setter.
// The fallback to 0 is cached too, so an unknown name warns once, not at every step.
int Physics2D::LayerOf(Collider2D* c) {
    if (c->_resolvedGeneration == _layerGeneration && c->_resolvedName == c->layer) return c->_layerIndex;
    int index = NameToLayer(c->layer);
    if (index < 0) {
        Log::Warning("collider of '" + c->gameObject()->Path() + "': no physics layer '" + c->layer +
                     "'; it is on Default");
        index = 0;
    }
    c->_resolvedGeneration = _layerGeneration;
    c->_resolvedName = c->layer;
    c->_layerIndex = index;
    return index;
}

void Physics2D::BuildBodies() {
    _bodies.resize(_colliders.size());
    size_t kept = 0;
    for (Collider2D* c : _colliders) {
        // Written in place at `kept`; a body rejected below does not advance it, so the next
        // collider overwrites the slot.
        Body& b = _bodies[kept];
        b.collider = c;
        b.object = c->gameObject();
        b.serial = c->_serial;
        b.trigger = c->isTrigger;
        b.layer = LayerOf(c);
        // The offset through every transform up to the root, as Transform::TransformPoint composes them.
        Vector2 p = c->offset;
        float sx = 1, sy = 1, degrees = 0;
        // Each level scales, then turns, then moves. Offset (1, 0) under scale 2, a turn of 90
        // degrees and position (5, 0) becomes (2, 0), then (0, 2), then (5, 2).
        for (Transform* t = c->transform(); t; t = t->parent()) {
            p = {p.x * t->localScale.x, p.y * t->localScale.y};
            if (float z = t->localEulerAngles.z; z != 0) {
                float r = z * std::numbers::pi_v<float> / 180.f;
                float cs = std::cos(r), sn = std::sin(r);
                p = {p.x * cs - p.y * sn, p.x * sn + p.y * cs};
                degrees += z;
            }
            p = {p.x + t->localPosition.x, p.y + t->localPosition.y};
            sx *= t->localScale.x;
            sy *= t->localScale.y;
        }
        b.centre = p;
        if (degrees != 0) {
            float r = degrees * std::numbers::pi_v<float> / 180.f;
            b.cos = std::cos(r);
            b.sin = std::sin(r);
        } else {
            // Exact values, because Overlap takes its shortcut for upright boxes only when both
            // sines are exactly 0.
            b.cos = 1;
            b.sin = 0;
        }
        float ex, ey;
        if (c->shape() == Collider2D::Shape::Circle) {
            b.circle = true;
            float r = static_cast<CircleCollider2D*>(c)->radius * std::max(std::abs(sx), std::abs(sy));
            b.half = {r, r};
            ex = ey = r;
        } else {
            b.circle = false;
            Vector2 size = static_cast<BoxCollider2D*>(c)->size;
            b.half = {std::abs(size.x * sx) / 2, std::abs(size.y * sy) / 2};
            // Half extents of the upright rectangle around the turned box: half sizes (2, 1) at 90
            // degrees give ex = 1 and ey = 2.
            float ac = std::abs(b.cos), as = std::abs(b.sin);
            ex = b.half.x * ac + b.half.y * as;
            ey = b.half.x * as + b.half.y * ac;
        }
        b.minX = p.x - ex;
        b.maxX = p.x + ex;
        b.minY = p.y - ey;
        b.maxY = p.y + ey;
        // A position or size that is not a number, or not finite, touches nothing and leaves the grid alone.
        if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) ||
            !std::isfinite(b.maxY)) {
            // Step clears only the lists of the kept bodies, so this one is cleared here; once its
            // numbers are finite again, its overlaps enter anew.
            c->_touching.clear();
            continue;
        }
        ++kept;
    }
    _bodies.resize(kept);
}

// Needs at least one body, as it reads the first and divides by the count; Step calls it with two
// or more. The result is a flat array: the bodies of cell i are _cellItems from _cellStart[i] up
// to _cellStart[i + 1].
void Physics2D::BuildGrid() {
    size_t n = _bodies.size();
    float minX = _bodies[0].minX, minY = _bodies[0].minY, maxX = _bodies[0].maxX, maxY = _bodies[0].maxY;
    double sizes = 0;
    for (const Body& b : _bodies) {
        minX = std::min(minX, b.minX);
        minY = std::min(minY, b.minY);
        maxX = std::max(maxX, b.maxX);
        maxY = std::max(maxY, b.maxY);
        sizes += std::max(b.maxX - b.minX, b.maxY - b.minY);
    }
    // Cells about as large as an average collider, so most colliders fall in one to four cells; at most
    // a few cells per collider, so a far-flung one does not make the grid huge.
    double width = static_cast<double>(maxX) - minX, height = static_cast<double>(maxY) - minY;
    // The lower bound keeps the divisions valid when every collider has size zero.
    double cell = std::max(sizes / static_cast<double>(n), 1e-4);
    double limit = 4.0 * static_cast<double>(n) + 16;
    auto cellsOf = [&](double c) { return (std::floor(width / c) + 1) * (std::floor(height / c) + 1); };
    // The square root ignores the rounding up to whole cells, so the loop below finishes the job.
    // Two unit boxes with centres 100 apart on x want 204 cells against a limit of 24; the root
    // gives a cell of about 2.05 and 50 cells, and two growths bring it to 22.
    if (cellsOf(cell) > limit) cell = std::max(cell, std::sqrt(width * height / limit));
    while (cellsOf(cell) > limit)
        cell *= 1.5;
    _cell = static_cast<float>(cell);
    _originX = minX;
    _originY = minY;
    _cellsX = static_cast<int>(std::floor(width / cell)) + 1;
    _cellsY = static_cast<int>(std::floor(height / cell)) + 1;

    auto cellOf = [](float v, float origin, double cell, int count) {
        double i = std::floor((static_cast<double>(v) - origin) / cell);
        // The clamp keeps a rounding difference at the far edge from giving an index outside the
        // grid.
        return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(count - 1)));
    };
    size_t cells = static_cast<size_t>(_cellsX) * static_cast<size_t>(_cellsY);
    // Counts go one place late so that the running sum turns them into starts: counts 2, 0, 3 are
    // held as 0, 2, 0, 3 and become 0, 2, 2, 5.
    _cellStart.assign(cells + 1, 0);
    for (Body& b : _bodies) {
        b.cellX0 = cellOf(b.minX, _originX, cell, _cellsX);
        b.cellX1 = cellOf(b.maxX, _originX, cell, _cellsX);
        b.cellY0 = cellOf(b.minY, _originY, cell, _cellsY);
        b.cellY1 = cellOf(b.maxY, _originY, cell, _cellsY);
        for (int y = b.cellY0; y <= b.cellY1; ++y)
            for (int x = b.cellX0; x <= b.cellX1; ++x)
                ++_cellStart[static_cast<size_t>(y) * _cellsX + x + 1];
    }
    for (size_t i = 1; i <= cells; ++i)
        _cellStart[i] += _cellStart[i - 1];
    _cellItems.resize(_cellStart[cells]);
    // Fill from the back of each cell's range, reusing the counts as cursors.
    std::vector<uint32_t>& end = _cellFill;
    end.assign(_cellStart.begin() + 1, _cellStart.end());
    // Going down through the bodies while filling from the back leaves each cell's items in rising
    // body order.
    for (size_t i = n; i-- > 0;) {
        const Body& b = _bodies[i];
        for (int y = b.cellY0; y <= b.cellY1; ++y)
            for (int x = b.cellX0; x <= b.cellX1; ++x)
                _cellItems[--end[static_cast<size_t>(y) * _cellsX + x]] = static_cast<uint32_t>(i);
    }
    _bounds.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Body& b = _bodies[i];
        _bounds[i] = {b.minX, b.minY, b.maxX, b.maxY, b.cellX0, b.cellY0, 1u << b.layer, _touch[b.layer]};
    }
}

// Exact test for a pair whose bounds already overlap. Comparisons are strict, so shapes that
// merely touch do not overlap: circles of radius 1 and 2 at distance 3 compare 9 < 9.
bool Physics2D::Overlap(const Body& a, const Body& b) const {
    float dx = b.centre.x - a.centre.x, dy = b.centre.y - a.centre.y;
    if (a.circle && b.circle) {
        float r = a.half.x + b.half.x;
        return dx * dx + dy * dy < r * r;
    }
    if (a.circle != b.circle) {
        const Body& box = a.circle ? b : a;
        const Body& circle = a.circle ? a : b;
        float cx = circle.centre.x - box.centre.x, cy = circle.centre.y - box.centre.y;
        // The circle's centre in the box's own axes, and the nearest point of the box to it.
        float lx = cx * box.cos + cy * box.sin, ly = -cx * box.sin + cy * box.cos;
        // Zero on an axis where the centre lies within the box, so a centre inside the box is at
        // distance zero.
        float nx = std::clamp(lx, -box.half.x, box.half.x) - lx;
        float ny = std::clamp(ly, -box.half.y, box.half.y) - ly;
        float r = circle.half.x;
        return nx * nx + ny * ny < r * r;
    }
    if (a.sin == 0 && b.sin == 0) return true;  // two upright boxes: their bounds overlap, checked before
    // Separating axes: the two axes of each box.
    const Vector2 axes[4] = {{a.cos, a.sin}, {-a.sin, a.cos}, {b.cos, b.sin}, {-b.sin, b.cos}};
    // ra and rb are the half lengths of the boxes' shadows on the axis u. One axis where the
    // centres are at least ra + rb apart proves a gap; without one, the boxes overlap.
    for (const Vector2& u : axes) {
        float ra =
            a.half.x * std::abs(a.cos * u.x + a.sin * u.y) + a.half.y * std::abs(-a.sin * u.x + a.cos * u.y);
        float rb =
            b.half.x * std::abs(b.cos * u.x + b.sin * u.y) + b.half.y * std::abs(-b.sin * u.x + b.cos * u.y);
        if (std::abs(dx * u.x + dy * u.y) >= ra + rb) return false;
    }
    return true;
}

// Compares the bodies within each cell, cheapest tests first. The larger of two starting cells is
// the corner of the shared range: bodies over columns 0 to 2 and 1 to 3 share 1 and 2 and are
// taken in 1. Without that test the pair would be found, and sent, twice.
void Physics2D::FindContacts() {
    _found.clear();
    size_t cells = static_cast<size_t>(_cellsX) * static_cast<size_t>(_cellsY);
    for (size_t cell = 0; cell < cells; ++cell) {
        uint32_t begin = _cellStart[cell], end = _cellStart[cell + 1];
        if (end - begin < 2) continue;
        int cx = static_cast<int>(cell % _cellsX), cy = static_cast<int>(cell / _cellsX);
        for (uint32_t p = begin; p < end; ++p) {
            uint32_t i = _cellItems[p];
            const Bounds& a = _bounds[i];
            for (uint32_t q = p + 1; q < end; ++q) {
                uint32_t j = _cellItems[q];
                const Bounds& b = _bounds[j];
                if (!(a.touches & b.layerBit)) continue;
                // A pair that shares several cells is taken in the first of them only.
                if (std::max(a.cellX0, b.cellX0) != cx || std::max(a.cellY0, b.cellY0) != cy) continue;
                if (a.maxX <= b.minX || b.maxX <= a.minX || a.maxY <= b.minY || b.maxY <= a.minY) continue;
                const Body& ba = _bodies[i];
                const Body& bb = _bodies[j];
                if (!(ba.trigger || bb.trigger) || ba.object == bb.object || !Overlap(ba, bb)) continue;
                // The lower serial goes first, so a pair has one form whatever the grid order, and
                // only that collider's _touching list records it.
                if (ba.serial < bb.serial) {
                    _found.push_back({ba.serial, bb.serial, i, j});
                } else {
                    _found.push_back({bb.serial, ba.serial, j, i});
                }
            }
        }
    }
}

void Physics2D::Step() {
    _enters.clear();
    _contactCount = 0;
    if (_colliders.size() < 2) {
        for (Collider2D* c : _colliders)
            c->_touching.clear();
        return;
    }
    BuildBodies();
    if (_bodies.size() < 2) {
        // A partner may have been dropped for its numbers while still in the world with the same
        // serial; forgetting it here lets the overlap enter again later.
        for (const Body& b : _bodies)
            b.collider->_touching.clear();
        return;
    }
    BuildGrid();
    FindContacts();
    // New pairs are those of this step that the last step did not have; a collider that left the world
    // and came back has a new serial, so its pairs are new.
    for (const Contact& c : _found) {
        // This comparison must come before the lists are cleared and refilled below, as they still
        // hold the previous step's contacts.
        const Body& a = _bodies[c.a];
        const auto& before = a.collider->_touching;
        if (std::find(before.begin(), before.end(), c.hi) != before.end()) continue;
        const Body& b = _bodies[c.b];
        _enters.push_back({Ref<Collider2D>(a.collider), Ref<Collider2D>(b.collider), a.serial, b.serial});
    }
    for (const Body& b : _bodies)
        b.collider->_touching.clear();
    for (const Contact& c : _found)
        _bodies[c.a].collider->_touching.push_back(c.hi);
    _contactCount = _found.size();
    // In the order the colliders entered the world, not the grid's.
    std::sort(_enters.begin(), _enters.end(), [](const Enter& x, const Enter& y) {
        return x.serialA != y.serialA ? x.serialA < y.serialA : x.serialB < y.serialB;
    });
    // NOTE: events run after the step, from a copy: a handler may deactivate, destroy or create colliders.
    std::vector<Enter> enters;
    // The local list also survives a handler that calls Step itself, which clears _enters.
    enters.swap(_enters);
    for (const Enter& e : enters) {
        // The collider that entered the world first hears first. Deliver checks again for the
        // second side, so a handler that disables either collider also stops the other's event.
        Deliver(e, true);
        Deliver(e, false);
    }
}

void Physics2D::Deliver(const Enter& e, bool toA) {
    const Ref<Collider2D>& self = toA ? e.a : e.b;
    const Ref<Collider2D>& other = toA ? e.b : e.a;
    uint64_t selfSerial = toA ? e.serialA : e.serialB, otherSerial = toA ? e.serialB : e.serialA;
    // Both still in the world, in the same stay as when the overlap was found.
    auto live = [&] {
        Collider2D* s = self.Get();
        Collider2D* o = other.Get();
        // Comparing serials catches a collider that an earlier handler disabled and enabled again:
        // it is alive but in a new stay, and the next step reports the overlap if it still holds.
        return s && o && s->_serial == selfSerial && o->_serial == otherSerial;
    };
    if (!live()) return;
    // Collected before any call, because a handler may change the object's component list while it
    // would be walked.
    std::vector<Ref<Component>> receivers;
    for (auto& c : self->gameObject()->components())
        if (dynamic_cast<ITriggerEnter2DHandler*>(c.get())) receivers.emplace_back(c.get());
    for (auto& ref : receivers) {
        if (!live()) return;
        Component* c = ref.Get();
        // A receiver that was destroyed or disabled is passed over, while the rest still hear; a
        // collider that left ends the delivery.
        if (!c || !c->IsActiveAndEnabled()) continue;
        dynamic_cast<ITriggerEnter2DHandler*>(c)->OnTriggerEnter2D(other.Get());
    }
}

}  // namespace platform
