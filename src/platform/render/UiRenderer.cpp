#include "platform/render/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Screen.h"
#include "platform/object/GameObject.h"
#include "platform/render/WorldRenderer.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {
namespace {

// Pixel edges rounded, so that neighbours meet without gaps or overlaps.
PixelRect Snap(const Rect& screen) {
    int x0 = static_cast<int>(std::lround(screen.x)), y0 = static_cast<int>(std::lround(screen.y));
    int x1 = static_cast<int>(std::lround(screen.x + screen.width));
    int y1 = static_cast<int>(std::lround(screen.y + screen.height));
    return {x0, y0, x1 - x0, y1 - y0};
}

float GroupAlpha(const GameObject* object) {
    auto* group = object->GetComponent<CanvasGroup>();
    return group && group->enabled() ? std::clamp(group->alpha, 0.0f, 1.0f) : 1.0f;
}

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
      _world(&WorldRenderer::Draw) {}

UiRenderer::~UiRenderer() = default;

std::vector<UiRenderer::CanvasEntry> UiRenderer::CollectCanvases() {
    std::vector<CanvasEntry> out;
    Runtime* runtime = Runtime::TryGet();
    if (!runtime) return out;
    for (Scene* scene : runtime->scenes().AllScenes())
        for (GameObject* root : scene->GetRootGameObjects())
            Collect(root, 1.0f, out);
    std::stable_sort(out.begin(), out.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        return a.canvas->sortingOrder < b.canvas->sortingOrder;
    });
    return out;
}

uint64_t UiRenderer::TexturesDestroyed() const {
    // A video frame's new pixels in the same texture count as a texture replaced.
    return _texts.destroyed() + _sprites.destroyed() + _shapes.destroyed() + _sprites.updates();
}

void UiRenderer::DrawFrame() {
    int width = Screen::width(), height = Screen::height();
    _list.Reset();
    _list.Clear(_clear);
    _stats.images = _stats.texts = 0;

    // World layer: sprites under the orthographic camera, below every canvas.
    if (_world) _world(_list, _sprites, width, height);

    Canvas::ScreenMapping mapping = Canvas::MappingFor(width, height);
    auto canvases = CollectCanvases();
    _stats.canvases = static_cast<int>(canvases.size());
    for (const CanvasEntry& entry : canvases)
        Gather(entry.canvas->gameObject(), entry.alpha, mapping);

    // A texture destroyed since the last frame may have been replaced by another at the same address.
    uint64_t destroyed = TexturesDestroyed();
    bool unchanged = _redraw == Redraw::WhenChanged && _lastValid && width == _lastWidth &&
                     height == _lastHeight && destroyed == _lastDestroyed && _list == _last;
    if (!unchanged) {
        _list.Execute(_renderer, width, height);
        ++_stats.rasterised;
    }
    _stats.commands = _list.size();
    _list.Swap(_last);
    _lastValid = true;
    _lastWidth = width;
    _lastHeight = height;
    _texts.EndFrame();
    _sprites.EndFrame();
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
    Color c = image.color;
    c.a *= alpha;
    if (c.a <= 0) return;
    if (image.sprite) {
        _list.Copy(_sprites.Get(image.sprite), nullptr, px, c);
    } else {
        int radius = static_cast<int>(std::lround(std::max(0.0f, image.cornerRadius) * mapping.scale));
        _shapes.Fill(_list, px, radius, c);
    }
    ++_stats.images;
}

void UiRenderer::AddText(const Text& text, float alpha, const Canvas::ScreenMapping& mapping) {
    if (text.text.empty()) return;
    auto* rt = dynamic_cast<const RectTransform*>(text.gameObject()->transform());
    if (!rt) return;
    PixelRect px = Snap(mapping.ToScreen(rt->GetCanvasRect()));
    float a = text.color.a * alpha;
    if (a <= 0 || px.w <= 0) return;
    int column = static_cast<int>(text.alignment) % 3;
    int row = static_cast<int>(text.alignment) / 3;
    TextKey key;
    key.text = text.text;
    key.pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * mapping.scale)));
    key.rgb = TextTextureCache::PackRgb(text.color);
    key.wrapWidth = px.w;
    key.weight = text.bold ? FontWeight::Bold : FontWeight::Regular;
    key.align = column == 0   ? HorizontalAlign::Left
                : column == 1 ? HorizontalAlign::Center
                              : HorizontalAlign::Right;
    key.richText = text.richText;
    const TextTexture& tex = _texts.Get(key);
    if (!tex.texture) return;
    int x = column == 0 ? px.x : column == 1 ? px.x + (px.w - tex.width) / 2 : px.x + px.w - tex.width;
    int y = row == 0 ? px.y : row == 1 ? px.y + (px.h - tex.height) / 2 : px.y + px.h - tex.height;
    // The colour is in the texture; only the opacity is applied when copying.
    _list.Copy(tex.texture, nullptr, {x, y, tex.width, tex.height}, Color{1, 1, 1, a});
    ++_stats.texts;
}

}  // namespace platform
