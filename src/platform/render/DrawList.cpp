/*
 * Records a frame's drawing calls as commands and replays them on an SDL renderer. Fill and Copy
 * drop what cannot show and store the current clip in the command itself, so replay never needs
 * the clip stack. Both forms of Execute ask FirstShowing where to begin, then issue the commands
 * in the order they were added, since later ones paint over earlier ones. The form that takes
 * areas repeats this for each area, with SDL's clip narrowed to it.
 */
#include "platform/render/DrawList.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {

// Clamped before scaling, so a colour outside 0 to 1 saturates instead of wrapping in the byte;
// 0.5 gives 127.5, which rounds to 128.
uint8_t DrawList::ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Draw casts Flip straight to SDL's flags, so the values must agree; Both is the two bits
// together.
static_assert(static_cast<int>(Flip::Horizontal) == SDL_FLIP_HORIZONTAL &&
              static_cast<int>(Flip::Vertical) == SDL_FLIP_VERTICAL);

namespace {
// Rectangles that do not meet give a zero width or height, never a negative one: {0,0,10,10} with
// {20,0,5,5} gives {20,0,0,5}.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
}  // namespace

void DrawList::PushClip(const PixelRect& rect) {
    // Each entry is already cut by all those below it, so the top alone is the effective clip:
    // {0,0,100,100} and then {50,50,100,100} stores {50,50,50,50}.
    _clips.push_back(_clips.empty() ? rect : Intersect(_clips.back(), rect));
}

void DrawList::PopClip() {
    if (!_clips.empty()) _clips.pop_back();
}

bool DrawList::WouldShow(const PixelRect& rect) const {
    if (rect.w <= 0 || rect.h <= 0) return false;
    if (_clips.empty()) return true;
    PixelRect visible = Intersect(rect, _clips.back());
    return visible.w > 0 && visible.h > 0;
}

// Reads dst and angle, so callers fill those in first; on false they discard the command.
bool DrawList::ApplyClip(DrawCommand& c) const {
    if (_clips.empty()) return true;
    c.clipped = true;
    c.clip = _clips.back();
    // Tested before the angle, because an empty clip hides turned copies too.
    if (c.clip.w <= 0 || c.clip.h <= 0) return false;
    // A turned copy may reach beyond its rectangle; only straight ones are culled.
    if (c.angle != 0) return true;
    PixelRect visible = Intersect(c.dst, c.clip);
    return visible.w > 0 && visible.h > 0;
}

void DrawList::Clear(Color color) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Clear;
    c.r = ToByte(color.r), c.g = ToByte(color.g), c.b = ToByte(color.b), c.a = ToByte(color.a);
    // Added without ApplyClip: a clear covers the whole target even while a clip is pushed, and
    // FirstShowing relies on that.
    _commands.push_back(c);
}

void DrawList::Fill(const PixelRect& rect, Color color) {
    if (rect.w <= 0 || rect.h <= 0) return;
    DrawCommand c;
    c.kind = DrawCommand::Kind::Fill;
    c.r = ToByte(color.r), c.g = ToByte(color.g), c.b = ToByte(color.b), c.a = ToByte(color.a);
    // Tested on the byte, so an alpha too faint to round up to 1, such as 0.001, is dropped as
    // well.
    if (c.a == 0) return;
    c.dst = rect;
    if (ApplyClip(c)) _commands.push_back(c);
}

void DrawList::Copy(SDL_Texture* texture, const PixelRect* src, const PixelRect& dst, Color tint, float angle,
                    Flip flip, Blend blend) {
    if (!texture || dst.w <= 0 || dst.h <= 0) return;
    DrawCommand c;
    c.kind = DrawCommand::Kind::Copy;
    c.texture = texture;
    // Without src the width stays 0, which Draw turns into a null source rectangle, SDL's way of
    // asking for the whole texture.
    if (src) c.src = *src;
    c.dst = dst;
    c.r = ToByte(tint.r), c.g = ToByte(tint.g), c.b = ToByte(tint.b), c.a = ToByte(tint.a);
    if (c.a == 0) return;
    c.angle = angle;
    c.flip = flip;
    c.blend = blend;
    if (ApplyClip(c)) _commands.push_back(c);
}

namespace {

bool Covers(const PixelRect& outer, const PixelRect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

// Draws one command under the clip already set. `area` non-null: a clear fills only that part.
void Draw(SDL_Renderer* renderer, const DrawCommand& c, const PixelRect* area) {
    switch (c.kind) {
        case DrawCommand::Kind::Clear:
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            if (area) {
                // A clear ignores the clip: the area is filled instead, with the same pixel value.
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                SDL_Rect d{area->x, area->y, area->w, area->h};
                SDL_RenderFillRect(renderer, &d);
            } else {
                SDL_RenderClear(renderer);
            }
            break;
        case DrawCommand::Kind::Fill: {
            // The renderer keeps its blend mode between calls, so each fill sets its own.
            SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            SDL_Rect d{c.dst.x, c.dst.y, c.dst.w, c.dst.h};
            SDL_RenderFillRect(renderer, &d);
            break;
        }
        case DrawCommand::Kind::Copy: {
            // Set on every copy: one texture may be drawn both ways in a frame.
            SDL_SetTextureBlendMode(c.texture,
                                    c.blend == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            // Colour and alpha modulation stay with the texture, so they are set even for a plain
            // white tint; otherwise an earlier copy's tint would carry over.
            SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(c.texture, c.a);
            SDL_Rect s{c.src.x, c.src.y, c.src.w, c.src.h};
            SDL_Rect d{c.dst.x, c.dst.y, c.dst.w, c.dst.h};
            const SDL_Rect* sp = c.src.w > 0 ? &s : nullptr;
            // The null centre makes SDL turn about the middle of dst, as Bounds assumes.
            if (c.angle != 0 || c.flip != Flip::None) {
                // Flip's values are SDL's flags.
                SDL_RenderCopyEx(renderer, c.texture, sp, &d, c.angle, nullptr,
                                 static_cast<SDL_RendererFlip>(c.flip));
            } else {
                SDL_RenderCopy(renderer, c.texture, sp, &d);
            }
            break;
        }
    }
}

}  // namespace

// Searches from the end, so the latest hiding command wins: for a clear, a copy, an opaque fill
// over the area and another copy it returns 2. Copies never count, whatever their texture holds.
size_t DrawList::FirstShowing(const PixelRect& area) const {
    for (size_t i = _commands.size(); i-- > 0;) {
        const DrawCommand& c = _commands[i];
        if (c.kind == DrawCommand::Kind::Clear) return i;
        if (c.kind == DrawCommand::Kind::Fill && c.a == 255 &&
            Covers(c.clipped ? Intersect(c.dst, c.clip) : c.dst, area))
            return i;
    }
    // Also the answer when command 0 itself hides the area; HidesWholeTarget tells the two cases
    // apart.
    return 0;
}

bool DrawList::HidesWholeTarget(int width, int height) const {
    PixelRect target{0, 0, width, height};
    for (const DrawCommand& c : _commands)
        if (c.kind == DrawCommand::Kind::Clear ||
            (c.kind == DrawCommand::Kind::Fill && c.a == 255 &&
             Covers(c.clipped ? Intersect(c.dst, c.clip) : c.dst, target)))
            return true;
    return false;
}

void DrawList::Execute(SDL_Renderer* renderer, int width, int height) const {
    // Assumes the renderer starts with no clip set; a list without clipped commands never touches
    // it.
    bool clipping = false;
    PixelRect clip;
    for (size_t i = FirstShowing({0, 0, width, height}); i < _commands.size(); ++i) {
        const DrawCommand& c = _commands[i];
        if (c.clipped != clipping || (c.clipped && !(c.clip == clip))) {
            SDL_Rect r{c.clip.x, c.clip.y, c.clip.w, c.clip.h};
            SDL_RenderSetClipRect(renderer, c.clipped ? &r : nullptr);
            clipping = c.clipped;
            clip = c.clip;
        }
        Draw(renderer, c, nullptr);
    }
    // Leaves the renderer unclipped for whatever draws next.
    if (clipping) SDL_RenderSetClipRect(renderer, nullptr);
}

void DrawList::Execute(SDL_Renderer* renderer, int width, int height,
                       const std::vector<PixelRect>& areas) const {
    PixelRect target{0, 0, width, height};
    for (const PixelRect& wanted : areas) {
        PixelRect area = Intersect(wanted, target);
        if (area.w <= 0 || area.h <= 0) continue;
        // Intersect never yields a negative width, so this matches no real clip and the first
        // command drawn in each area replaces the clip left by the previous area.
        PixelRect clip{0, 0, -1, -1};  // none set yet
        // Something smaller than the target can be the start here, such as an opaque panel that
        // covers just this area.
        for (size_t i = FirstShowing(area); i < _commands.size(); ++i) {
            const DrawCommand& c = _commands[i];
            PixelRect here = Intersect(Bounds(c, width, height), area);
            if (here.w <= 0 || here.h <= 0) continue;
            // Clipped to the area (inside the command's own clip), not to what the command covers: a
            // stretched or turned copy must see the same clip as when the list is drawn whole, and the
            // area holds all of such a copy's pixels.
            PixelRect wantedClip = c.clipped ? Intersect(c.clip, area) : area;
            if (!(wantedClip == clip)) {
                SDL_Rect r{wantedClip.x, wantedClip.y, wantedClip.w, wantedClip.h};
                SDL_RenderSetClipRect(renderer, &r);
                clip = wantedClip;
            }
            Draw(renderer, c, &area);
        }
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace platform
