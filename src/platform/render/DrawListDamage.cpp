// What changed on screen between two draw lists: the commands that are not in both, in the same order,
// mark where they were and where they are; those rectangles are merged into a few areas to draw again.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

#include "platform/render/DrawList.h"

namespace platform {
namespace {

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

int64_t Area(const PixelRect& r) {
    return r.w > 0 && r.h > 0 ? int64_t{r.w} * r.h : 0;
}

bool Empty(const PixelRect& r) {
    return r.w <= 0 || r.h <= 0;
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
    return !Empty(Intersect(a, b));
}

bool Contains(const PixelRect& outer, const PixelRect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

// A turned copy lands within a pixel or so of its exact bounding box; this much more is counted.
constexpr int kTurnMargin = 3;
// More commands than this inserted or removed in one frame: the screen changed too much to compare.
constexpr int kMaxEdits = 128;
// Areas are merged when drawing them as one costs at most this many pixels more than drawing them apart,
// and until no more than `kMaxAreas` are left; past this share of the target it is drawn whole.
constexpr int64_t kMergeSlack = 64 * 64;
constexpr size_t kMaxAreas = 8;
constexpr double kWholeShare = 0.6;

// A copy that SDL stretches or turns: clipping it changes how its pixels are sampled, so an area either
// holds all of it or none of it.
bool DrawnWhole(const DrawCommand& c) {
    if (c.kind != DrawCommand::Kind::Copy) return false;
    if (c.angle != 0 || c.flip != Flip::None) return true;
    int w = c.src.w, h = c.src.h;
    if (w <= 0 && SDL_QueryTexture(c.texture, nullptr, nullptr, &w, &h) != 0) return true;
    return w != c.dst.w || h != c.dst.h;
}

// Marks in `keptA` and `keptB` the elements of a longest common subsequence of a[0, n) and b[0, m)
// (Myers' greedy diff, in time proportional to (n + m) times the number of edits). False when more than
// `maxEdits` insertions and deletions separate them.
template <typename Same>
bool CommonSubsequence(int n, int m, Same same, int maxEdits, std::vector<char>& keptA,
                       std::vector<char>& keptB) {
    int limit = std::min(n + m, maxEdits);
    std::vector<int> v(2 * static_cast<size_t>(limit) + 3, 0);
    const int off = limit + 1;
    // Round d's furthest x for each diagonal k in [-d, d], at trace[d * d + k + d].
    std::vector<int> trace;
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1]
                                                                             : v[off + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            v[off + k] = x;
            if (x >= n && y >= m) found = d;
        }
        trace.insert(trace.end(), v.begin() + off - d, v.begin() + off + d + 1);
    }
    if (found < 0) return false;
    keptA.assign(n, 0);
    keptB.assign(m, 0);
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        const int* before = trace.data() + static_cast<size_t>(d - 1) * (d - 1) + (d - 1);  // indexed by k
        int k = x - y;
        int prevK = (k == -d || (k != d && before[k - 1] < before[k + 1])) ? k + 1 : k - 1;
        int prevX = before[prevK], prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
            keptA[x] = keptB[y] = 1;
        }
        x = prevX;
        y = prevY;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        keptA[x] = keptB[y] = 1;
    }
    return true;
}

// A set of few rectangles that together cover everything added to it.
class Areas {
  public:
    void Add(PixelRect r) {
        if (Empty(r)) return;
        // Whatever the new one absorbs may in turn absorb others.
        for (size_t i = 0; i < _rects.size();) {
            PixelRect u = Union(_rects[i], r);
            if (Contains(_rects[i], r)) return;
            if (Area(u) <= Area(_rects[i]) + Area(r) + kMergeSlack) {
                r = u;
                _rects.erase(_rects.begin() + static_cast<long>(i));
                i = 0;
            } else {
                ++i;
            }
        }
        _rects.push_back(r);
        while (_rects.size() > kMaxAreas)
            MergeCheapestPair();
    }
    const std::vector<PixelRect>& rects() const { return _rects; }
    std::vector<PixelRect> Take() { return std::move(_rects); }

  private:
    void MergeCheapestPair() {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < _rects.size(); ++i)
            for (size_t j = i + 1; j < _rects.size(); ++j) {
                int64_t cost = Area(Union(_rects[i], _rects[j])) - Area(_rects[i]) - Area(_rects[j]);
                if (cost < best) best = cost, bi = i, bj = j;
            }
        PixelRect u = Union(_rects[bi], _rects[bj]);
        _rects.erase(_rects.begin() + static_cast<long>(bj));
        _rects.erase(_rects.begin() + static_cast<long>(bi));
        Add(u);
    }

    std::vector<PixelRect> _rects;
};

}  // namespace

void TextureChanges::Note(SDL_Texture* texture) {
    if (_all || !texture) return;
    if (_textures.size() >= kMax) {
        NoteAll();
        return;
    }
    _textures.push_back(texture);
}

void TextureChanges::Add(const TextureChanges& other) {
    if (other._all) NoteAll();
    for (SDL_Texture* t : other._textures)
        Note(t);
}

bool TextureChanges::Has(const SDL_Texture* texture) const {
    if (!texture) return false;
    return _all || std::find(_textures.begin(), _textures.end(), texture) != _textures.end();
}

PixelRect DrawList::Bounds(const DrawCommand& c, int width, int height) {
    PixelRect target{0, 0, width, height};
    if (c.kind == DrawCommand::Kind::Clear) return target;
    PixelRect b = c.dst;
    if (c.kind == DrawCommand::Kind::Copy && (c.angle != 0 || c.flip != Flip::None)) {
        // The box around the rectangle turned about its centre, and a margin for SDL's rounding.
        double turn = c.angle * std::numbers::pi / 180.0;
        double cs = std::abs(std::cos(turn)), sn = std::abs(std::sin(turn));
        double halfW = (c.dst.w * cs + c.dst.h * sn) / 2, halfH = (c.dst.w * sn + c.dst.h * cs) / 2;
        double cx = c.dst.x + c.dst.w / 2.0, cy = c.dst.y + c.dst.h / 2.0;
        int x0 = static_cast<int>(std::floor(cx - halfW)) - kTurnMargin;
        int y0 = static_cast<int>(std::floor(cy - halfH)) - kTurnMargin;
        int x1 = static_cast<int>(std::ceil(cx + halfW)) + kTurnMargin;
        int y1 = static_cast<int>(std::ceil(cy + halfH)) + kTurnMargin;
        b = {x0, y0, x1 - x0, y1 - y0};
    }
    if (c.clipped) b = Intersect(b, c.clip);
    return Intersect(b, target);
}

Damage DrawList::Difference(const DrawList& before, const DrawList& after, int width, int height,
                            const TextureChanges& changed) {
    Damage damage;
    auto whole = [&damage] {
        damage.whole = true;
        damage.areas.clear();
        return damage;
    };
    // Drawn in part, a list that does not hide the last frame would show it through everywhere else; and
    // what is on the target is known only when the last list hid what was there before it.
    if (changed.all() || !after.HidesWholeTarget(width, height) || !before.HidesWholeTarget(width, height))
        return whole();
    // Only what follows the last command that hides everything shows, in either list: changes under a
    // full-screen cover are no damage.
    PixelRect target{0, 0, width, height};
    std::span<const DrawCommand> a(before._commands), b(after._commands);
    a = a.subspan(before.FirstShowing(target));
    b = b.subspan(after.FirstShowing(target));
    auto same = [&](const DrawCommand& x, const DrawCommand& y) {
        return x == y && (changed.empty() || !changed.Has(x.texture));
    };
    size_t head = 0;
    while (head < a.size() && head < b.size() && same(a[head], b[head]))
        ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           same(a[a.size() - 1 - tail], b[b.size() - 1 - tail]))
        ++tail;
    int n = static_cast<int>(a.size() - head - tail), m = static_cast<int>(b.size() - head - tail);
    if (n == 0 && m == 0) return damage;
    std::vector<char> keptA, keptB;
    if (!CommonSubsequence(
            n, m, [&](int i, int j) { return same(a[head + i], b[head + j]); }, kMaxEdits, keptA, keptB))
        return whole();

    Areas areas;
    for (int i = 0; i < n; ++i)
        if (!keptA[i]) areas.Add(Bounds(a[head + i], width, height));
    for (int j = 0; j < m; ++j)
        if (!keptB[j]) areas.Add(Bounds(b[head + j], width, height));
    // An area that reaches into a copy drawn whole grows to hold all of it; that may reach further ones.
    std::vector<PixelRect> atomic;
    for (const DrawCommand& c : b)
        if (DrawnWhole(c)) {
            PixelRect r = Bounds(c, width, height);
            if (!Empty(r)) atomic.push_back(r);
        }
    for (bool grown = true; grown;) {
        grown = false;
        for (const PixelRect& r : atomic)
            for (const PixelRect& area : areas.rects())
                if (Overlap(area, r) && !Contains(area, r)) {
                    areas.Add(Union(area, r));
                    grown = true;
                    break;
                }
    }
    int64_t total = 0;
    for (const PixelRect& r : areas.rects())
        total += Area(r);
    if (static_cast<double>(total) >= kWholeShare * static_cast<double>(int64_t{width} * height))
        return whole();
    damage.areas = areas.Take();
    return damage;
}

}  // namespace platform
