/*
 * Turns the active canvases into a list of draw commands each frame and sends SDL only as much of
 * it as the redraw mode asks for. DrawFrame collects and sorts the canvases, lets Gather walk each
 * object tree into `_list` through AddImage and AddText, and joins the results above the clear
 * colour and the world layer. The finished list is compared with the last frame's, together with
 * the texture changes reported by the caches, and then kept for the next comparison. Text layouts
 * and shrunk font sizes are cached by key, stamped with the frame count and dropped when stale.
 * PreferredHeight uses the same layouts to answer height queries through TextMeasure.
 */
#include "platform/render/UiRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/display/Screen.h"
#include "platform/object/GameObject.h"
#include "platform/render/WorldRenderer.h"
#include "platform/runtime/Runtime.h"
#include "platform/text/Utf8.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasure.h"

namespace platform {
namespace {

// Pixel edges rounded, so that neighbours meet without gaps or overlaps.
PixelRect Snap(const Rect& screen) {
    // Rounds both edges and subtracts, instead of rounding the width. A rectangle at 10.4 that is
    // 5.2 wide covers 10 to 16, and a neighbour starting at 15.6 begins at 16 too.
    int x0 = static_cast<int>(std::lround(screen.x)), y0 = static_cast<int>(std::lround(screen.y));
    int x1 = static_cast<int>(std::lround(screen.x + screen.width));
    int y1 = static_cast<int>(std::lround(screen.y + screen.height));
    return {x0, y0, x1 - x0, y1 - y0};
}

// A missing or disabled group leaves the opacity as it is.
float GroupAlpha(const GameObject* object) {
    auto* group = object->GetComponent<CanvasGroup>();
    return group && group->enabled() ? std::clamp(group->alpha, 0.0f, 1.0f) : 1.0f;
}

// Texts longer than this may be taller than one texture can be; they are laid out here and drawn in tiles.
constexpr size_t kLongTextBytes = 4096;
constexpr int kTileHeight = 2048;  // pixels: a text taller than this is drawn in tiles
// Lines in one tile; the last tile takes the rest, so 70 lines make tiles of 32, 32 and 6.
constexpr size_t kTileLines = 32;

// Colour is part of the key because the stored segments carry their colours. Alignment is left
// out: it moves lines but does not change where they break, so labels that differ only in
// alignment share a layout.
std::string LayoutKey(const TextKey& k) {
    std::string id = k.text;
    id += '\0';
    id += std::to_string(k.pixelSize) + ',' + std::to_string(k.wrapWidth) + ',' +
          std::to_string(static_cast<int>(k.weight)) + ',' + std::to_string(k.rgb) +
          (k.richText ? ",r" : ",p");
    return id;
}

Color BaseColor(uint32_t rgb) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1};
}

// Plain text is returned untouched, since tags in it would be drawn as characters. The hex form is
// #rrggbbaa, ten bytes with the terminator, so it fits the buffer.
std::string Tagged(const std::string& text, Color c, bool rich) {
    if (!rich) return text;
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", DrawList::ToByte(c.r), DrawList::ToByte(c.g),
                  DrawList::ToByte(c.b), DrawList::ToByte(c.a));
    return std::string("<color=") + hex + ">" + text + "</color>";
}

// Lines [first, last) as the text of one label: line breaks between them, colours as tags when rich.
std::string JoinLines(const std::vector<TextLine>& lines, size_t first, size_t last, bool rich) {
    std::string out;
    for (size_t i = first; i < last; ++i) {
        if (i > first) out += '\n';
        for (const LineSegment& seg : lines[i].segments)
            out += Tagged(seg.text, seg.color, rich);
    }
    return out;
}

// Where a line of `lineWidth` starts inside a texture of `width`.
int LineOffset(int width, int lineWidth, HorizontalAlign align) {
    return align == HorizontalAlign::Left    ? 0
           : align == HorizontalAlign::Right ? width - lineWidth
                                             : (width - lineWidth) / 2;
}

// The first `fit` lines, the last of them cut so that "…" fits after it within `width`.
std::string Truncated(const std::vector<TextLine>& lines, size_t fit, int width, const TextKey& key,
                      FontLibrary& fonts) {
    static const std::string kEllipsis = "\u2026";
    // Needs 1 <= fit <= lines.size(); with fit 1 this part is empty and only the cut line remains.
    std::string out = JoinLines(lines, 0, fit - 1, key.richText);
    if (fit > 1) out += '\n';
    std::string last;
    for (const LineSegment& seg : lines[fit - 1].segments)
        last += seg.text;
    auto measure = [&](const std::string& s) { return fonts.Measure(s, key.pixelSize, key.weight); };
    // Takes off one whole character at a time, so a UTF-8 sequence is not split. It ends at an
    // empty string at the latest, and the ellipsis then stands alone even if it is wider than
    // `width`.
    while (!last.empty() && measure(last + kEllipsis) > width)
        last.erase(Utf8::LastCharStart(last));
    while (!last.empty() && last.back() == ' ')
        last.pop_back();
    // The cut line was rebuilt without its segments, so it takes the colour of its first segment,
    // or the label's colour when it has none.
    Color c = lines[fit - 1].segments.empty() ? BaseColor(key.rgb) : lines[fit - 1].segments.front().color;
    return out + Tagged(last + kEllipsis, c, key.richText);
}

// Finds the outermost enabled canvases, in hierarchy order. The alpha stored with a canvas covers
// only the groups above it: Gather starts at the canvas's own object and applies that object's
// group itself, so multiplying it in here would count it twice. A disabled canvas does not stop
// the search, and canvases below it are still found.
void Collect(GameObject* object, float alpha, std::vector<UiRenderer::CanvasEntry>& out) {
    if (!object->activeSelf()) return;
    if (auto* canvas = object->GetComponent<Canvas>(); canvas && canvas->enabled()) {
        // A canvas inside another one is drawn as part of it.
        out.push_back({canvas, alpha});
        return;
    }
    alpha *= GroupAlpha(object);
    for (size_t i = 0; i < object->childCount(); ++i)
        Collect(object->GetChild(i), alpha, out);
}

}  // namespace

UiRenderer::UiRenderer(SDL_Renderer* renderer, std::filesystem::path fontFolder, Redraw redraw)
    : _renderer(renderer),
      _redraw(redraw),
      _fonts(std::move(fontFolder)),
      _texts(renderer, _fonts),
      _sprites(renderer),
      _shapes(renderer),
      _world(&WorldRenderer::Draw) {
    // The callback holds `this`, so the destructor clears it with the same owner pointer.
    TextMeasure::Set([this](const Text& text, float width) { return PreferredHeight(text, width); }, this);
}

UiRenderer::~UiRenderer() {
    TextMeasure::Clear(this);
}

// Lays the text out in screen pixels and converts the height back to canvas units. At scale 2,
// font size 16 becomes 32 pixels and width 100 a wrap width of 199; three lines with a line skip
// of 38 give 114 pixels, so the result is 57. The wrap width is held at 1 or more because 0 would
// mean no wrapping. Without a usable scale or a font it falls back to the estimate.
float UiRenderer::PreferredHeight(const Text& text, float width) {
    if (text.text.empty()) return 0;
    Canvas::ScreenMapping mapping = Canvas::MappingFor(Screen::width(), Screen::height());
    if (mapping.scale <= 0) return TextMeasure::Estimate(text, width);
    TextKey key;
    key.text = text.text;
    key.pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * mapping.scale)));
    key.rgb = TextTextureCache::PackRgb(text.color);
    key.wrapWidth = text.overflow == TextOverflow::SingleLine
                        ? 0
                        // A pixel narrower than the rectangle may snap to: never fewer lines than drawn.
                        : std::max(1, static_cast<int>(std::lround(width * mapping.scale)) - 1);
    key.weight = text.bold ? FontWeight::Bold : FontWeight::Regular;
    key.richText = text.richText;
    const Laid* laid = LayOut(key);
    if (!laid) return TextMeasure::Estimate(text, width);
    return static_cast<float>(laid->lines.size()) * static_cast<float>(laid->lineSkip) / mapping.scale;
}

std::vector<UiRenderer::CanvasEntry> UiRenderer::CollectCanvases() {
    std::vector<CanvasEntry> out;
    Runtime* runtime = Runtime::TryGet();
    if (!runtime) return out;
    for (Scene* scene : runtime->scenes().AllScenes())
        for (GameObject* root : scene->GetRootGameObjects())
            Collect(root, 1.0f, out);
    // The sort has to be stable: canvases of equal order keep their scene and hierarchy order, so
    // the later one is painted on top.
    std::stable_sort(out.begin(), out.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        return a.canvas->sortingOrder < b.canvas->sortingOrder;
    });
    return out;
}

// Only compared with the value stored after the previous frame; a difference means that a texture
// pointer in the old list may no longer stand for the same pixels.
uint64_t UiRenderer::TexturesDestroyed() const {
    // A video frame's new pixels in the same texture count as a texture replaced.
    return _texts.destroyed() + _sprites.destroyed() + _shapes.destroyed() + _sprites.updates();
}

// The order of steps matters: gathering may create or update textures, so their changes are read
// after it; the list is executed before it is swapped into `_last`; and the caches end their frame
// only after the drawing.
void UiRenderer::DrawFrame() {
    int width = Screen::width(), height = Screen::height();
    _stats.images = _stats.texts = 0;

    Canvas::ScreenMapping mapping = Canvas::MappingFor(width, height);
    auto canvases = CollectCanvases();
    _stats.canvases = static_cast<int>(canvases.size());
    // A canvas paints only its own rectangle: on a screen of other proportions the bars stay clear.
    PixelRect canvasRect = Snap(mapping.ToScreen(Canvas::ReferenceRect()));
    // Canvases are gathered from the top down, each into a list of its own, until one hides the whole
    // target under an opaque fill (the loading panel over a page): what lies below it would never show,
    // so it is neither laid out nor compared.
    if (_canvasLists.size() < canvases.size()) _canvasLists.resize(canvases.size());
    // Index of the lowest canvas that will be painted. If the middle one of three hides the
    // target, this is 1, canvas 0 is not gathered and the world layer is skipped.
    size_t lowest = 0;
    bool hidden = false;
    for (size_t i = canvases.size(); i-- > 0;) {
        DrawList& own = _canvasLists[i];
        own.Reset();
        // Gather and the Add methods write to `_list`, so the canvas's own list is swapped in for
        // the walk and swapped back after it.
        own.Swap(_list);
        _list.PushClip(canvasRect);
        Gather(canvases[i].canvas->gameObject(), canvases[i].alpha, mapping);
        _list.PopClip();
        own.Swap(_list);
        if (own.HidesWholeTarget(width, height)) {
            lowest = i;
            hidden = true;
            break;
        }
    }
    _list.Reset();
    _list.Clear(_clear);
    // World layer: sprites under the orthographic camera, below every canvas.
    if (_world && !hidden) _world(_list, _sprites, width, height);
    for (size_t i = lowest; i < canvases.size(); ++i)
        _list.Append(_canvasLists[i]);

    // Old and new lists can be compared only when a previous frame exists and had the same size.
    bool sameTarget = _lastValid && width == _lastWidth && height == _lastHeight;
    // A texture destroyed since the last frame may have been replaced by another at the same address.
    _changed.Forget();
    // Collected once for the comparison below and then forgotten by the caches. Textures dropped
    // by EndFrame later in this frame are therefore reported to the next one.
    _changed.Add(_texts.changes());
    _changed.Add(_sprites.changes());
    _changed.Add(_shapes.changes());
    _texts.changes().Forget();
    _sprites.changes().Forget();
    _shapes.changes().Forget();
    auto drawAll = [&] {
        _list.Execute(_renderer, width, height);
        ++_stats.rasterised;
        _stats.drawnPixels = int64_t{width} * height;
    };
    // With ChangedAreas, equal lists give no areas and nothing is drawn. The first frame and a
    // resized target take the other branch, where `sameTarget` is false and everything is drawn.
    if (_redraw == Redraw::ChangedAreas && sameTarget) {
        Damage damage = DrawList::Difference(_last, _list, width, height, _changed);
        if (damage.whole) {
            drawAll();
        } else if (!damage.areas.empty()) {
            _list.Execute(_renderer, width, height, damage.areas);
            ++_stats.rasterised;
            ++_stats.partial;
            _stats.drawnPixels = 0;
            for (const PixelRect& r : damage.areas)
                _stats.drawnPixels += int64_t{r.w} * r.h;
        }
    } else {
        // Equal commands are not enough here, as they may name textures that were destroyed or
        // refilled; the destroyed count has to match as well.
        bool unchanged = _redraw == Redraw::WhenChanged && sameTarget &&
                         TexturesDestroyed() == _lastDestroyed && _list == _last;
        if (!unchanged) drawAll();
    }
    _stats.commands = _list.size();
    // Keeps this frame's commands for the next comparison and leaves the older list in `_list`,
    // which the next frame resets.
    _list.Swap(_last);
    _lastValid = true;
    _lastWidth = width;
    _lastHeight = height;
    _texts.EndFrame();
    _sprites.EndFrame();
    DropUnusedLayouts();
    // Textures dropped at the end of this frame were not used in it.
    _lastDestroyed = TexturesDestroyed();
    ++_stats.frames;
}

void UiRenderer::Gather(GameObject* object, float alpha, const Canvas::ScreenMapping& mapping) {
    if (!object->activeSelf()) return;
    alpha *= GroupAlpha(object);
    if (alpha <= 0) return;  // nothing below can show
    for (const auto& component : object->components()) {
        if (!component->enabled()) continue;
        if (auto* image = dynamic_cast<const Image*>(component.get())) {
            AddImage(*image, alpha, mapping);
        } else if (auto* text = dynamic_cast<const Text*>(component.get())) {
            AddText(*text, alpha, mapping);
        }
    }
    // A mask clips the children to its object's rectangle.
    auto* mask = object->GetComponent<RectMask2D>();
    // The clip is pushed after the object's own components, so the mask does not cut those. An
    // object without a RectTransform has no rectangle to clip to, and its children are drawn
    // unclipped.
    auto* maskRect =
        mask && mask->enabled() ? dynamic_cast<const RectTransform*>(object->transform()) : nullptr;
    if (maskRect) _list.PushClip(Snap(mapping.ToScreen(maskRect->GetCanvasRect())));
    for (size_t i = 0; i < object->childCount(); ++i)
        Gather(object->GetChild(i), alpha, mapping);
    if (maskRect) _list.PopClip();
}

void UiRenderer::AddImage(const Image& image, float alpha, const Canvas::ScreenMapping& mapping) {
    auto* rt = dynamic_cast<const RectTransform*>(image.gameObject()->transform());
    if (!rt) return;
    PixelRect px = Snap(mapping.ToScreen(rt->GetCanvasRect()));
    if (px.w <= 0 || px.h <= 0) return;
    // Works on a copy, so the group's opacity does not build up in the component from frame to
    // frame.
    Color c = image.color;
    c.a *= alpha;
    // A shape with no fill has no outline either: a button drawn that way is a text link.
    if (c.a <= 0) return;
    // A sprite fills the rectangle, tinted by the colour; the corner radius and outline apply only
    // to images without one.
    if (image.sprite) {
        _list.Copy(_sprites.Get(image.sprite), nullptr, px, c);
    } else {
        int radius = static_cast<int>(std::lround(std::max(0.0f, image.cornerRadius) * mapping.scale));
        _shapes.Fill(_list, px, radius, c);
        if (image.outlineWidth > 0 && image.outlineColor.a > 0) {
            Color line = image.outlineColor;
            line.a *= alpha;
            // At least one pixel, so a thin outline does not vanish at a small scale: width 1 at
            // scale 0.4 would round to 0.
            int width = std::max(1, static_cast<int>(std::lround(image.outlineWidth * mapping.scale)));
            _shapes.Outline(_list, px, radius, width, line);
        }
    }
    ++_stats.images;
}

// Settles the font size and the lines first, then places the texture or tiles, and lastly marks
// the composition and the caret at the end of the last line. An empty text goes on only when its
// caret is shown.
void UiRenderer::AddText(const Text& text, float alpha, const Canvas::ScreenMapping& mapping) {
    if (text.text.empty() && !text.caretShown) return;
    auto* rt = dynamic_cast<const RectTransform*>(text.gameObject()->transform());
    if (!rt) return;
    PixelRect px = Snap(mapping.ToScreen(rt->GetCanvasRect()));
    float a = text.color.a * alpha;
    // Tested before any layout, so text that is clipped away costs no measuring or rasterising.
    if (a <= 0 || !_list.WouldShow(px)) return;
    // Alignment values run row by row through a 3 by 3 grid: 5 is column 2 and row 1,
    // right-aligned in the middle.
    int column = static_cast<int>(text.alignment) % 3;
    int row = static_cast<int>(text.alignment) / 3;
    bool singleLine = text.overflow == TextOverflow::SingleLine;
    TextKey key;
    key.text = text.text;
    key.pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * mapping.scale)));
    key.rgb = TextTextureCache::PackRgb(text.color);
    key.wrapWidth = singleLine ? 0 : px.w;
    key.weight = text.bold ? FontWeight::Bold : FontWeight::Regular;
    key.align = column == 0   ? HorizontalAlign::Left
                : column == 1 ? HorizontalAlign::Center
                              : HorizontalAlign::Right;
    key.richText = text.richText;

    if (text.overflow == TextOverflow::Shrink && !key.text.empty()) {
        int minSize = std::max(1, static_cast<int>(std::lround(text.minFontSize * mapping.scale)));
        // The minimum is held to the current size, because the bisection needs its lower bound no
        // higher than its upper one.
        key.pixelSize = ShrunkSize(key, std::min(minSize, key.pixelSize), px);
    }
    const Laid* laid = nullptr;
    // Separate lines are needed to cut the text, to find the end of the last line while editing,
    // and to split a long text into tiles. Other labels need only their texture.
    bool needLines = text.overflow == TextOverflow::Truncate || (text.editing && !singleLine) ||
                     (!singleLine && key.text.size() > kLongTextBytes);
    if (needLines && !key.text.empty()) laid = LayOut(key);
    TTF_Font* font = _fonts.Get(key.pixelSize, key.weight);
    if (!font) return;
    const int lineSkip = std::max(1, TTF_FontLineSkip(font));
    const Color ink{1, 1, 1, a};  // the colour is in the texture; only the opacity is applied when copying

    if (laid && text.overflow == TextOverflow::Truncate) {
        // Whole lines that fit, but at least one: a height of 50 with a line skip of 24 gives 2,
        // and a height of 10 still gives 1.
        size_t fit = static_cast<size_t>(std::max(1, px.h / laid->lineSkip));
        if (laid->lines.size() > fit) key.text = Truncated(laid->lines, fit, px.w, key, _fonts);
        // The layout describes the uncut text, so it must not be used for placing from here on.
        laid = nullptr;
    }

    // Matched by the PopClip at the end; a return added in between would leave the clip in place
    // for whatever is drawn next.
    _list.PushClip(px);
    // A text taller than its rectangle shows its beginning, or its end while it is being edited, unless it
    // was scrolled from there.
    int scrolled = static_cast<int>(std::lround(std::max(0.0f, text.scrollOffset) * mapping.scale));
    // Top of a block of the given height. With the box at 100 and 50 high, a block of 80 hides 30
    // pixels: scrolled by 10 it starts at 90, or at 80 while editing. The scroll is limited to the
    // hidden part, so neither end can be pulled inside the box. Vertical alignment counts only
    // when the block fits.
    auto top = [&](int height) {
        if (height > px.h) {
            int hidden = height - px.h;
            int back = std::min(scrolled, hidden);
            return text.editing ? px.y - hidden + back : px.y - back;
        }
        return row == 0 ? px.y : row == 1 ? px.y + (px.h - height) / 2 : px.y + px.h - height;
    };
    // A block wider than the box gets a start left of it when centred or right-aligned: 140 in 100
    // starts at -20 or -40 from the box's edge.
    auto left = [&](int width) {
        return column == 0 ? px.x : column == 1 ? px.x + (px.w - width) / 2 : px.x + px.w - width;
    };
    int caretWidth = std::max(2, key.pixelSize / 14);
    // Where the last line ends, for the caret and the composition's underline.
    int endX = 0, endTop = 0;

    if (laid && static_cast<int>(laid->lines.size()) * laid->lineSkip > kTileHeight) {
        // Tiles of lines, each its own texture; only the ones inside the clip are rasterised.
        int total = static_cast<int>(laid->lines.size()) * laid->lineSkip;
        int y0 = top(total);
        for (size_t first = 0; first < laid->lines.size(); first += kTileLines) {
            size_t last = std::min(laid->lines.size(), first + kTileLines);
            // With a line skip of 20, the second tile starts 640 pixels below the first.
            PixelRect band{px.x, y0 + static_cast<int>(first) * laid->lineSkip, px.w,
                           static_cast<int>(last - first) * laid->lineSkip};
            if (!_list.WouldShow(band)) continue;
            TextKey tile = key;
            tile.text = JoinLines(laid->lines, first, last, key.richText);
            const TextTexture& tex = _texts.Get(tile);
            if (!tex.texture) continue;
            // A tile is only as wide as its own longest line, so it is placed by its own width to
            // keep its lines aligned with the other tiles.
            _list.Copy(tex.texture, nullptr, {left(tex.width), band.y, tex.width, tex.height}, ink);
            ++_stats.texts;
        }
        const TextLine& lastLine = laid->lines.back();
        // Start of the block, plus the last line's offset in it, plus that line's width. Centred
        // in a box 200 wide, a block of 100 whose last line is 60 gives 50 + 20 + 60 = 130.
        endX = left(laid->width) + LineOffset(laid->width, lastLine.width, key.align) + lastLine.width;
        endTop = y0 + total - laid->lineSkip;
    } else {
        TextTexture tex;
        if (!key.text.empty()) tex = _texts.Get(key);
        int width = tex.texture ? tex.width : 0;
        // With no texture the block counts as one empty line, so the caret of an empty field sits
        // where its first character would.
        int height = tex.texture ? tex.height : lineSkip;
        // The caret is placed by the measured width, because the texture's width leaves out
        // trailing spaces and a typed space would not move it.
        if (singleLine) {
            // The caret's end of a line wider than the field stays in view.
            int full =
                text.caretShown || text.editing ? MeasureWidth(key.text, key.pixelSize, key.weight) : width;
            int x = left(width);
            // A text of 210 with a caret of 2 in a field of 200 starts at -12, so it ends at 198
            // and the caret fills the last two pixels.
            if (text.editing && full + caretWidth > px.w) x = px.x + px.w - caretWidth - full;
            if (tex.texture) _list.Copy(tex.texture, nullptr, {x, top(height), width, height}, ink);
            endX = x + full;
            endTop = top(height);
        } else {
            int y = top(height);
            if (tex.texture) _list.Copy(tex.texture, nullptr, {left(width), y, width, height}, ink);
            if (laid && !laid->lines.empty()) {
                const TextLine& lastLine = laid->lines.back();
                endX = left(width) + LineOffset(width, lastLine.width, key.align) + lastLine.width;
                // The block's height is a whole number of line skips here, so one skip up from its
                // bottom is the top of the last line.
                endTop = y + height - laid->lineSkip;
            } else {
                endX = left(width) + width;
                endTop = y;
            }
        }
        if (tex.texture) ++_stats.texts;
    }

    Color mark = text.color;
    mark.a = a;
    // The composition is the last `compositionLength` bytes of the text; the upper bound keeps the
    // subtraction below from wrapping around.
    if (text.compositionLength > 0 && text.compositionLength <= text.text.size()) {
        int w = MeasureWidth(std::string_view(text.text).substr(text.text.size() - text.compositionLength),
                             key.pixelSize, key.weight);
        int thickness = std::max(1, key.pixelSize / 16);
        // The underline sits a little above the bottom of the line: with a line skip of 40 and
        // size 32 it is 2 thick and starts 33 below the line's top.
        _list.Fill({endX - w, endTop + lineSkip - thickness - lineSkip / 8, w, thickness}, mark);
    }
    if (text.caretShown) {
        int inset = lineSkip / 6;
        // Held inside the right edge of the box, since the clip would hide a caret beyond it.
        _list.Fill(
            {std::min(endX + 1, px.x + px.w - caretWidth), endTop + inset, caretWidth, lineSkip - 2 * inset},
            mark);
    }
    _list.PopClip();
}

int UiRenderer::MeasureWidth(std::string_view text, int pixelSize, FontWeight weight) {
    return _fonts.Measure(text, pixelSize, weight);
}

// Returns the cached layout, made now if needed, or null when there is no font; a null result is
// not stored, so the next call tries again. The pointer leads into `_layouts`, which
// DropUnusedLayouts prunes at the end of a frame, so it is not to be kept longer.
const UiRenderer::Laid* UiRenderer::LayOut(const TextKey& key) {
    std::string id = LayoutKey(key);
    if (auto it = _layouts.find(id); it != _layouts.end()) {
        it->second.lastUsed = _stats.frames;
        return &it->second;
    }
    TTF_Font* font = _fonts.Get(key.pixelSize, key.weight);
    if (!font) return nullptr;
    Laid laid;
    laid.lines = TextTextureCache::Lines(_fonts, key);  // exactly the texture's lines
    // At least 1, because callers divide by it.
    laid.lineSkip = std::max(1, TTF_FontLineSkip(font));
    for (const TextLine& line : laid.lines)
        laid.width = std::max(laid.width, line.width);
    laid.lastUsed = _stats.frames;
    return &_layouts.emplace(std::move(id), std::move(laid)).first->second;
}

int UiRenderer::ShrunkSize(const TextKey& key, int minPixelSize, const PixelRect& box) {
    // The key already holds the largest size and, for text that shrinks, the box's width as its
    // wrap width; only the minimum and the height have to be added.
    std::string id = LayoutKey(key) + '/' + std::to_string(minPixelSize) + 'x' + std::to_string(box.h);
    if (auto it = _shrunk.find(id); it != _shrunk.end()) {
        it->second.second = _stats.frames;
        return it->second.first;
    }
    // The width is checked too, because a single character can be wider than the box even after
    // wrapping. Each size tried leaves its layout in `_layouts`, so the chosen one is found there
    // when it is needed again.
    auto fits = [&](int size) {
        TextKey k = key;
        k.pixelSize = size;
        const Laid* laid = LayOut(k);
        return laid && static_cast<int>(laid->lines.size()) * laid->lineSkip <= box.h &&
               laid->width <= std::max(box.w, 1);
    };
    // The largest size that fits, by bisection; the smallest one when none does.
    int lo = minPixelSize, hi = key.pixelSize;
    if (fits(hi)) {
        lo = hi;
    } else {
        while (lo < hi) {
            // Rounds up so that the range always shrinks: with 13 and 14 left, rounding down would
            // try 13 for ever. From 10 to 20, where 14 is the largest that fits, it tries 15, 12,
            // 13 and 14. If nothing fits, the minimum is returned without having been tried.
            int mid = (lo + hi + 1) / 2;
            if (fits(mid)) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
    }
    _shrunk.emplace(std::move(id), std::make_pair(lo, _stats.frames));
    return lo;
}

// Runs before the frame count advances, on each thirtieth frame, and uses the text textures' age
// limit. The stamps come from the same counter, so the subtraction cannot go below zero.
void UiRenderer::DropUnusedLayouts() {
    if (_stats.frames % 30 != 0) return;
    auto stale = [this](uint64_t lastUsed) {
        return _stats.frames - lastUsed > TextTextureCache::kKeepFrames;
    };
    for (auto it = _layouts.begin(); it != _layouts.end();)
        it = stale(it->second.lastUsed) ? _layouts.erase(it) : std::next(it);
    for (auto it = _shrunk.begin(); it != _shrunk.end();)
        it = stale(it->second.second) ? _shrunk.erase(it) : std::next(it);
}

}  // namespace platform
