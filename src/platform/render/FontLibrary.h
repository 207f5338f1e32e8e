#pragma once
// The app's fonts. Noto Sans CJK (its Simplified Chinese face) draws the text, from the data folder's
// "Fonts", else from the system's font folder; characters it lacks (emoji, rare symbols) come glyph by
// glyph from fallback fonts: colour emoji, then a wide-coverage symbol font. Each face is opened when a text
// first needs it, at the pixel size asked; a few more sizes of it are kept open beside it (the least
// recently used one is set to the next new size), because SDL_ttf drops a font's glyph cache whenever its
// size changes, and labels of two sizes drawn in turn would draw every glyph afresh each time.
// Text is measured and drawn in pieces (a word of letters with the spaces after it, or one other character:
// an ideograph, a digit, a sign), each rasterised once per face and size and kept as coverage in a cache
// bounded by bytes, the least recently used going first: SDL_ttf keeps only a few hundred glyphs per font, so
// a page of Chinese text evicts its own glyphs there, and a label drawn anew (a status line, a counter) would
// load and rasterise most of its characters again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace platform {

class FontFile;

enum class FontWeight { Regular, Bold };

class FontLibrary {
  public:
    // `folder` holds NotoSansCJK-Regular.ttc and NotoSansCJK-Bold.ttc (and may hold the fallback fonts);
    // empty: the data folder's "Fonts".
    explicit FontLibrary(std::filesystem::path folder = {});
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The main face of `weight` at `pixelSize`; null when no font file can be opened (logged once).
    // NOTE: the font may be set to another size by a later call of this library: use it before then.
    TTF_Font* Get(int pixelSize, FontWeight weight);

    // The width of `text` drawn as one line, each glyph from the first font of the chain that has it.
    int Measure(std::string_view text, int pixelSize, FontWeight weight);
    // `text` drawn as one line in `rgb` (0xRRGGBB), into a new ARGB8888 surface of the main face's height
    // (the caller frees it); null when nothing can be drawn. Colour emoji keep their own colours.
    SDL_Surface* Render(std::string_view text, int pixelSize, FontWeight weight, uint32_t rgb);
    // `text` drawn as one line into `dst` (ARGB8888), its top left at (x, y), in `rgb` at `alpha` (0-1):
    // each pixel is set where the text is more opaque than what `dst` has there. Pixels outside are clipped.
    // Gives the width drawn (what Measure gives); 0 when nothing could be drawn.
    int Draw(std::string_view text, int pixelSize, FontWeight weight, uint32_t rgb, float alpha,
             SDL_Surface* dst, int x, int y);
    // Distance between the baselines of two lines; at least 1.
    int LineSkip(int pixelSize, FontWeight weight);

    // Prepares the fonts ahead of the first page, a small step per call (one call a frame): opens the main
    // faces, then draws the common characters, a few at a time, at the sizes the pages use most, so that
    // they are in the piece cache before a page needs them. False once everything is warm.
    bool WarmStep();

    // Pieces rasterised so far (the piece cache's misses that drew), and the cache's size now.
    uint64_t piecesDrawn() const { return _piecesDrawn; }
    size_t pieceBytes() const { return _pieceBytes; }
    static constexpr size_t kPieceCacheBytes = size_t{4} << 20;

    // Faces opened so far, each counted once however many of its sizes are open.
    int facesOpened() const { return _facesOpened; }
    // The size a face is first opened at when no size is asked (to look up its characters).
    static constexpr int kProbeSize = 16;
    // Sizes of one face kept open at most.
    static constexpr size_t kSizesPerFace = 3;
    // Fonts open now, all faces and sizes.
    size_t fontsOpen() const;

    // The face of the collection that draws Simplified Chinese.
    static constexpr long kSimplifiedChineseFace = 2;

  private:
    struct Face {
        // Tried in this order; true: the file is drawn emboldened (a regular face standing in for bold).
        std::vector<std::pair<std::filesystem::path, bool>> files;
        long index = 0;
        bool tried = false;
        TTF_Font* font = nullptr;  // the size asked for last
        int size = 0;              // its pixel size
        bool fixedSize = false;    // a bitmap font (colour emoji): drawn at its size, then scaled
        // The sizes open, `font` among them, and the file they read from.
        struct Open {
            TTF_Font* font;
            int size;
            uint64_t used;
        };
        std::vector<Open> sizes;
        std::shared_ptr<FontFile> file;
        bool emboldened = false;
    };
    // A stretch of text drawn with one face.
    struct Run {
        std::string_view text;
        Face* face;
    };

    // A piece of a run, as the cache keeps it: its advance, and once drawn its coverage (w x h bytes).
    struct PieceKey {
        const Face* face;
        int size;
        std::string text;
        friend bool operator==(const PieceKey&, const PieceKey&) = default;
    };
    struct PieceHash {
        size_t operator()(const PieceKey& k) const;
    };
    struct Piece;
    using PieceMap = std::unordered_map<PieceKey, Piece, PieceHash>;
    struct Piece {
        int width = 0;
        bool drawn = false;
        int w = 0, h = 0;
        std::vector<uint8_t> coverage;
        std::list<PieceMap::iterator>::iterator recent;  // its place in `_recentPieces`
    };

    // Opens the face at `pixelSize` the first time it is asked for; false when it cannot be opened.
    bool Open(Face& face, int pixelSize = kProbeSize);
    // Another font of the face's file, at `pixelSize`; null when it cannot be opened.
    TTF_Font* OpenSize(const Face& face, int pixelSize);
    Face* Sized(Face& face, int pixelSize);
    Face* Main(FontWeight weight, int pixelSize);
    // `text` split into runs by the first face of the chain that has each character.
    std::vector<Run> Runs(std::string_view text, FontWeight weight, int pixelSize);
    bool Has(Face& face, uint32_t codepoint);
    double Scale(const Face& face, int pixelSize) const;
    int RunWidth(const Run& run, int pixelSize);
    // The cached piece `text` of `face` at `pixelSize`, measured, and drawn too when `draw`; null when the
    // face cannot be sized. Valid until the next call.
    const Piece* PieceOf(Face& face, int pixelSize, std::string_view text, bool draw);
    void Trim();
    static constexpr size_t kPieceOverhead = 96;  // bytes a piece takes beside its text and coverage
    // Calls `f` with each piece of `text`, in order.
    template <class F>
    static void ForEachPiece(std::string_view text, F&& f);
    void SetUpFace(Face& face, const char* file, const char* systemFolder, long index);

    std::filesystem::path _folder;
    Face _regular, _bold, _emoji, _symbols, _symbolsBold;
    bool _ttfReady = false;
    bool _reported = false;
    int _facesOpened = 0;
    uint64_t _uses = 0;
    int _warmStep = 0;
    PieceMap _pieces;
    std::list<PieceMap::iterator> _recentPieces;  // most recently used first
    size_t _pieceBytes = 0;
    uint64_t _piecesDrawn = 0;
};

}  // namespace platform
