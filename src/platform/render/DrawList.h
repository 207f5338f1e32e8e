#pragma once
// One frame's drawing as a list of commands: clears, filled rectangles and texture copies. The renderer
// builds the list each frame and compares it with the last one; an unchanged frame need not be drawn
// again where the target keeps its pixels (the offscreen back end), which keeps an idle screen cheap, and
// a changed one need only be drawn again where it changed: the commands that appear, go, move or change
// mark their old and new places, and the list is executed again clipped to those areas, which gives the
// same pixels as drawing it whole.
#include <cstdint>
#include <vector>

#include "platform/base/Vector.h"

// The SDL types are only named here; the drawing code includes SDL itself.
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;  // top-left corner, y down
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

enum class Flip : uint8_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };
// How a copy meets what is under it: painted over it, or its colour added to it.
enum class Blend : uint8_t { Alpha, Additive };

struct DrawCommand {
    enum class Kind : uint8_t { Clear, Fill, Copy };
    Kind kind = Kind::Fill;
    uint8_t r = 255, g = 255, b = 255, a = 255;  // fill colour, or colour and alpha modulation of a copy
    SDL_Texture* texture = nullptr;
    PixelRect src;  // part of the texture; w == 0: all of it
    PixelRect dst;
    float angle = 0;  // degrees clockwise about the centre of dst
    Flip flip = Flip::None;
    Blend blend = Blend::Alpha;
    bool clipped = false;  // drawn only inside `clip`
    PixelRect clip;
    friend bool operator==(const DrawCommand&, const DrawCommand&) = default;
};

// Textures whose pixels may no longer be what an earlier frame drew with them: destroyed (a new texture
// may come at the same address) or given new pixels. Their owner notes them until the renderer has taken
// them into account; past `kMax` of them, all textures count as changed.
class TextureChanges {
  public:
    void Note(SDL_Texture* texture);
    void NoteAll() {
        _all = true;
        _textures.clear();
    }
    void Add(const TextureChanges& other);
    void Forget() {
        _all = false;
        _textures.clear();
    }
    bool all() const { return _all; }
    bool empty() const { return !_all && _textures.empty(); }
    bool Has(const SDL_Texture* texture) const;

    static constexpr size_t kMax = 256;

  private:
    std::vector<SDL_Texture*> _textures;
    bool _all = false;
};

// Where a newly gathered list differs on screen from the one last drawn.
struct Damage {
    bool whole = false;            // all of the target (then `areas` is empty)
    std::vector<PixelRect> areas;  // otherwise the parts to draw again, few and disjoint or not; none: same
};

class DrawList {
  public:
    void Clear(Color color);
    void Fill(const PixelRect& rect, Color color);
    // `tint` modulates the texture's colour and alpha; `src` null: the whole texture.
    void Copy(SDL_Texture* texture, const PixelRect* src, const PixelRect& dst, Color tint, float angle = 0,
              Flip flip = Flip::None, Blend blend = Blend::Alpha);

    // Commands added until the matching PopClip are drawn only inside `rect` (and inside the clips
    // pushed before it); commands wholly outside are dropped.
    void PushClip(const PixelRect& rect);
    void PopClip();
    // Whether anything drawn into `rect` would show under the current clip (so it is worth preparing).
    bool WouldShow(const PixelRect& rect) const;

    const std::vector<DrawCommand>& commands() const { return _commands; }
    size_t size() const { return _commands.size(); }
    void Reset() {
        _commands.clear();
        _clips.clear();
    }
    void Swap(DrawList& other) {
        _commands.swap(other._commands);
        _clips.swap(other._clips);
    }
    // Adds `other`'s commands after this list's, as drawn (their clips already applied).
    void Append(const DrawList& other) {
        _commands.insert(_commands.end(), other._commands.begin(), other._commands.end());
    }

    // Draws the commands into a target of `width` x `height`, starting from the last command that hides
    // everything before it (a clear, or an opaque fill of the whole target).
    void Execute(SDL_Renderer* renderer, int width, int height) const;
    // Draws the commands only inside `areas`, on a target that shows `Execute` of the list that `Damage`
    // compared this one with: afterwards it holds exactly what `Execute` of this list would have drawn.
    void Execute(SDL_Renderer* renderer, int width, int height, const std::vector<PixelRect>& areas) const;

    // The parts of a `width` x `height` target that `after` draws differently from `before`, where
    // `changed` textures count as different wherever they are drawn. The whole target when the change is
    // large, or when `after` does not start from a command that hides everything before it.
    static Damage Difference(const DrawList& before, const DrawList& after, int width, int height,
                             const TextureChanges& changed);
    // The pixels a command may touch on a `width` x `height` target, its clip applied.
    static PixelRect Bounds(const DrawCommand& c, int width, int height);

    friend bool operator==(const DrawList& a, const DrawList& b) { return a._commands == b._commands; }

    static uint8_t ToByte(float v);

    // A command of the list hides everything drawn before it on a `width` x `height` target: a clear, or
    // an opaque fill of all of it.
    bool HidesWholeTarget(int width, int height) const;

  private:
    // False when the command cannot show at all under the current clip.
    bool ApplyClip(DrawCommand& c) const;
    // The last command that hides everything inside `area` (0 when none does: the first one).
    size_t FirstShowing(const PixelRect& area) const;

    std::vector<DrawCommand> _commands;
    std::vector<PixelRect> _clips;
};

}  // namespace platform
