#pragma once
// Draws one frame of every loaded scene into an SDL renderer: first the world layer (sprites seen by the
// orthographic camera, when a world drawer is set), then the canvases of all scenes, the survivors'
// scene included. Canvases go by sorting order, then scene order, then hierarchy order; inside a canvas,
// objects active in the hierarchy are drawn depth first, later siblings on top, and canvas groups
// multiply their opacity down the tree. The renderer owns no window: the back ends hand it their
// SDL_Renderer and present the frame themselves.
//
// Every canvas is clipped to its own rectangle (no painting into the bars beside or above it), and every
// label to its rectangle. Long labels are drawn in tiles of lines, and only the tiles that show are
// rasterised, so a long text in a scroll view costs what its visible part costs.
//
// A frame is first gathered as a draw list; when the target keeps its pixels between frames and the list
// is the same as last time, nothing is drawn again. Where nothing but this renderer draws into the target,
// a changed frame is drawn again only where it changed (see DrawList::Difference); a texture destroyed or
// given new pixels counts as changed wherever it was or is drawn.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Vector.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/ShapePainter.h"
#include "platform/render/SpriteTextureCache.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextTextureCache.h"
#include "platform/ui/Canvas.h"

namespace platform {

class GameObject;
class Image;
class Text;

class UiRenderer {
  public:
    // Adds the world layer (sprites under the camera) to `list`, for a screen of `width` x `height`
    // pixels; `sprites` turns picture assets into textures.
    using WorldDrawer =
        std::function<void(DrawList& list, SpriteTextureCache& sprites, int width, int height)>;

    enum class Redraw {
        EveryFrame,    // the target loses its pixels at each present
        WhenChanged,   // the target keeps them while nothing is presented (a window): a change draws it all
        ChangedAreas,  // the target keeps them and only this renderer draws into it (an offscreen surface)
    };

    struct Stats {
        uint64_t frames = 0;      // DrawFrame calls
        uint64_t rasterised = 0;  // frames actually drawn
        uint64_t partial = 0;     // of those, frames drawn only where they changed
        int64_t drawnPixels = 0;  // the area drawn in the last frame drawn
        int images = 0;           // in the last frame
        int texts = 0;
        int canvases = 0;
        size_t commands = 0;
    };

    // `fontFolder` empty: the data folder's "Fonts".
    explicit UiRenderer(SDL_Renderer* renderer, std::filesystem::path fontFolder = {},
                        Redraw redraw = Redraw::EveryFrame);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Gathers the frame for the current Screen size and draws it (clear included). Does not present.
    void DrawFrame();
    // The next frame is drawn even if unchanged (the target's pixels were lost or overwritten).
    void Invalidate() { _lastValid = false; }

    void SetClearColor(Color color) { _clear = color; }
    Color clearColor() const { return _clear; }
    void SetWorldDrawer(WorldDrawer drawer) { _world = std::move(drawer); }

    SDL_Renderer* sdlRenderer() const { return _renderer; }
    const Stats& stats() const { return _stats; }
    const TextTextureCache& textCache() const { return _texts; }
    const SpriteTextureCache& spriteCache() const { return _sprites; }
    FontLibrary& fonts() { return _fonts; }
    const DrawList& lastFrame() const { return _last; }

    // The canvases that are drawn, in drawing order, with the opacity the groups above them give them
    // (their own group not included).
    struct CanvasEntry {
        Canvas* canvas;
        float alpha;
    };
    static std::vector<CanvasEntry> CollectCanvases();

  private:
    void Gather(GameObject* object, float alpha, const Canvas::ScreenMapping& mapping);
    void AddImage(const Image& image, float alpha, const Canvas::ScreenMapping& mapping);
    void AddText(const Text& text, float alpha, const Canvas::ScreenMapping& mapping);
    uint64_t TexturesDestroyed() const;

    // A label's lines as the text cache would break them, kept while the label is drawn unchanged.
    struct Laid {
        std::vector<TextLine> lines;
        int lineSkip = 1;
        int width = 0;  // of the widest line
        uint64_t lastUsed = 0;
    };
    // Null when no font can be opened.
    const Laid* LayOut(const TextKey& key);
    int MeasureWidth(std::string_view text, int pixelSize, FontWeight weight);
    // The largest pixel size from `key.pixelSize` down to `minPixelSize` at which the text fits `box`.
    int ShrunkSize(const TextKey& key, int minPixelSize, const PixelRect& box);
    void DropUnusedLayouts();
    // The height, in canvas units, of a label's text wrapped at `width` canvas units on the current screen.
    float PreferredHeight(const Text& text, float width);

    SDL_Renderer* _renderer;
    Redraw _redraw;
    FontLibrary _fonts;
    TextTextureCache _texts;
    SpriteTextureCache _sprites;
    ShapePainter _shapes;
    WorldDrawer _world;
    Color _clear{0, 0, 0, 1};
    DrawList _list, _last;
    // Each canvas's commands in the frame being gathered, bottom first.
    std::vector<DrawList> _canvasLists;
    bool _lastValid = false;
    int _lastWidth = 0, _lastHeight = 0;
    uint64_t _lastDestroyed = 0;
    TextureChanges _changed;
    Stats _stats;
    std::unordered_map<std::string, Laid> _layouts;
    std::unordered_map<std::string, std::pair<int, uint64_t>> _shrunk;  // chosen size, last used
};

}  // namespace platform
