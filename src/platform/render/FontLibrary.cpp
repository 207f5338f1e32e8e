/*
 * Measures and draws UTF-8 text with a main font in two weights and fallback fonts for emoji and
 * symbols. Runs splits text by the face that can show each character, and ForEachPiece splits a
 * run into words, spaces and single characters, whose widths and coverage PieceOf caches by face,
 * size and text. Measure and Draw both advance by those same widths, so they agree on where text
 * ends. A face keeps several sizes open, and Sized makes the wanted one current before its font is
 * used. WarmStep fills the piece cache ahead of time, one small step per call.
 */
#include "platform/render/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/render/FontFile.h"
#include "platform/render/TextLayout.h"
#include "platform/text/Utf8.h"

namespace platform {
namespace {

// The system folders come second: SetUpFace lists the library's own folder first.
const char* kCjkFolder = "/usr/share/fonts/opentype/noto";
const char* kEmojiFolder = "/usr/share/fonts/truetype/noto";
const char* kSymbolFolder = "/usr/share/fonts/truetype/dejavu";
// The largest size opened; larger requests are clamped to it, not refused.
constexpr int kMaxPixelSize = 1000;

// Colour emoji bitmaps are 1.17 em tall (136 x 128 pixels at 109 pixels per em): drawn at that height for
// the text's pixel size, they sit on the line as the font's designers meant.
constexpr double kEmojiHeightPerEm = 128.0 / 109.0;

// The characters of the first pages, the progress screen and the dialogs every scene can open, drawn while
// the splash shows at the sizes those pages use most, so that they are in the piece cache before a page
// needs them.
const char* kCommonText =
    "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz B KB MB GB "
    ".,:;!?%/()-+*#@…，。：；！？、（）“”《》"
    "登录注册手机号验证码密码获取发送重新忘记用户协议隐私政策我已阅读并同意确定取消退出软件设置窗口全屏模式"
    "正在下载第个文件总进度连接服务器加载失败请输入训练首页我的开始返回儿童视觉飞机大战清晰度文字选择连线"
    "斜视自测远视量化版本昵称头像意见反馈修改注销账号提示已过期成功错误网络发现资源有更新总计需要课程名称"
    "信息中解压等待耐心无法到检查后试填空排序敏锐";

// Characters that change or connect to the one before them. Runs keeps them in that character's
// run and ForEachPiece in its piece, since drawn alone they would lose their effect.
bool Joins(uint32_t cp) {
    return cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}

// Takes over `surface`: the result is either the same surface or a converted copy with the
// original freed, so the caller frees only what is returned. Null passes through, and a failed
// conversion gives null.
SDL_Surface* ToArgb(SDL_Surface* surface) {
    if (!surface || surface->format->format == SDL_PIXELFORMAT_ARGB8888) return surface;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    return argb;
}

// `src` shrunk (or grown) to `width` x `height` by averaging the source pixels each target pixel covers,
// weighted by their opacity, so that a large emoji bitmap keeps its edges smooth at text size.
SDL_Surface* Resample(SDL_Surface* src, int width, int height) {
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!dst) return nullptr;
    // Source pixels per target pixel: 136 pixels shrunk to 34 gives 4, so target column 1 averages
    // source columns 4 to 7.
    double sx = static_cast<double>(src->w) / width, sy = static_cast<double>(src->h) / height;
    for (int y = 0; y < height; ++y) {
        // At least one source row, even when growing, where the two bounds can round to the same
        // row.
        int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
        for (int x = 0; x < width; ++x) {
            int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
            uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
            for (int yy = y0; yy < std::min(y1, src->h); ++yy) {
                auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                              yy * src->pitch);
                for (int xx = x0; xx < std::min(x1, src->w); ++xx) {
                    uint32_t p = row[xx];
                    uint32_t pa = p >> 24;
                    // Colour is weighted by alpha so that transparent pixels do not darken an
                    // edge: one opaque red pixel beside one transparent pixel gives alpha 255 / 2
                    // = 127 with red still at 255.
                    a += pa;
                    r += ((p >> 16) & 0xff) * pa;
                    g += ((p >> 8) & 0xff) * pa;
                    b += (p & 0xff) * pa;
                    ++n;
                }
            }
            // A fully transparent area has no colour to average, and the divisions by `a` below
            // would be by zero.
            if (n == 0 || a == 0) {
                out[x] = 0;
                continue;
            }
            out[x] = static_cast<uint32_t>((a / n) << 24 | (r / a) << 16 | (g / a) << 8 | (b / a));
        }
    }
    return dst;
}

// Copies `src`, its alpha times `opacity` (0-255), into `dst` at (x, y) where it is more opaque than what
// is there.
void CopyOver(SDL_Surface* src, SDL_Surface* dst, int x, int y, uint8_t opacity) {
    for (int row = 0; row < src->h; ++row) {
        int dy = y + row;
        if (dy < 0 || dy >= dst->h) continue;
        auto* s =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) + row * src->pitch);
        auto* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch);
        for (int col = 0; col < src->w; ++col) {
            int dx = x + col;
            if (dx < 0 || dx >= dst->w) continue;
            // Adding 127 rounds to the nearest value: alpha 200 at opacity 128 is (25600 + 127) /
            // 255 = 100.
            const uint32_t a = opacity == 255 ? s[col] >> 24 : ((s[col] >> 24) * opacity + 127) / 255;
            if (a > (d[dx] >> 24)) d[dx] = (a << 24) | (s[col] & 0x00ffffff);
        }
    }
}

// Draws a piece's coverage, times `opacity` (0-255), into `dst` at (x, y) in `rgb`, where it is more opaque
// than what is there: pieces and runs touch, and a plain blend would let one's transparent border cut into
// its neighbour.
void CoverOver(const uint8_t* coverage, int w, int h, SDL_Surface* dst, int x, int y, uint32_t rgb,
               uint8_t opacity) {
    // Clipped once here so that the loops need no bounds tests: a piece 10 wide at x = -3 starts
    // from its column 3. A piece wholly outside leaves an empty range.
    const int x0 = std::max(0, -x), x1 = std::min(w, dst->w - x);
    const int y0 = std::max(0, -y), y1 = std::min(h, dst->h - y);
    // The alpha byte comes from the coverage, so whatever the caller has in the top byte must not
    // mix into it.
    rgb &= 0x00ffffff;
    for (int row = y0; row < y1; ++row) {
        const uint8_t* s = coverage + static_cast<size_t>(row) * w;
        auto* d =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (y + row) * dst->pitch) + x;
        // Written without branches so that the compiler can draw several pixels at a time.
        if (opacity == 255) {
            for (int col = x0; col < x1; ++col) {
                const uint32_t a = s[col], p = d[col];
                d[col] = a > (p >> 24) ? (a << 24) | rgb : p;
            }
        } else {
            for (int col = x0; col < x1; ++col) {
                const uint32_t a = (s[col] * uint32_t{opacity} + 127) / 255, p = d[col];
                d[col] = a > (p >> 24) ? (a << 24) | rgb : p;
            }
        }
    }
}

}  // namespace

FontLibrary::FontLibrary(std::filesystem::path folder)
    : _folder(folder.empty() ? Application::StreamingAssetsPath() / "Fonts" : std::move(folder)) {
    // SDL_ttf counts its users: each library initialises and quits it once.
    _ttfReady = TTF_Init() == 0;
    if (!_ttfReady) Log::Error(std::string("SDL_ttf: ") + TTF_GetError());
    SetUpFace(_regular, "NotoSansCJK-Regular.ttc", kCjkFolder, kSimplifiedChineseFace);
    // The bold list ends up with four candidates in order: the bold file in the library's folder,
    // then in the system's, then the regular file from each, emboldened. The regular list must be
    // set up before it is copied.
    SetUpFace(_bold, "NotoSansCJK-Bold.ttc", kCjkFolder, kSimplifiedChineseFace);
    // No bold file: the regular one drawn emboldened.
    for (const auto& entry : _regular.files)
        _bold.files.emplace_back(entry.first, true);
    SetUpFace(_emoji, "NotoColorEmoji.ttf", kEmojiFolder, 0);
    SetUpFace(_symbols, "DejaVuSans.ttf", kSymbolFolder, 0);
    SetUpFace(_symbolsBold, "DejaVuSans-Bold.ttf", kSymbolFolder, 0);
}

// Every open font is in some face's `sizes`, the current one included, so this loop closes each
// once. It must come before TTF_Quit, which takes down the library the fonts belong to.
FontLibrary::~FontLibrary() {
    for (Face* face : {&_regular, &_bold, &_emoji, &_symbols, &_symbolsBold})
        for (const Face::Open& open : face->sizes)
            TTF_CloseFont(open.font);
    if (_ttfReady) TTF_Quit();
}

size_t FontLibrary::fontsOpen() const {
    size_t n = 0;
    for (const Face* face : {&_regular, &_bold, &_emoji, &_symbols, &_symbolsBold})
        n += face->sizes.size();
    return n;
}

// Only records where to look; no file is touched until Open. `index` picks one font inside a
// collection file.
void FontLibrary::SetUpFace(Face& face, const char* file, const char* systemFolder, long index) {
    face.files = {{_folder / file, false}, {std::filesystem::path(systemFolder) / file, false}};
    face.index = index;
}

// Opens the first candidate that works, once per face. Later calls return the first outcome
// whatever size they ask for, so a missing font is not searched for again on each character;
// changing size is Sized's work.
bool FontLibrary::Open(Face& face, int pixelSize) {
    if (face.tried) return face.font != nullptr;
    face.tried = true;
    if (!_ttfReady) return false;
    for (const auto& [file, embolden] : face.files) {
        auto opened = FontFile::Open(file);
        SDL_RWops* rw = FontFile::NewStream(opened);
        if (!rw) continue;
        // The 1 hands the stream to SDL_ttf, which closes it with the font and also when opening
        // fails, so the failure path below has nothing to release.
        face.font = TTF_OpenFontIndexRW(rw, 1, pixelSize, face.index);
        if (!face.font) continue;
        // A bitmap font (the colour emoji) keeps the height of its one strike whatever size is asked.
        face.fixedSize = TTF_FontHeight(face.font) > pixelSize * 4;
        face.size = pixelSize;
        if (embolden) TTF_SetFontStyle(face.font, TTF_STYLE_BOLD);
        face.sizes.push_back({face.font, pixelSize, ++_uses});
        // Kept so that OpenSize can open further sizes over the same block cache.
        face.file = std::move(opened);
        face.emboldened = embolden;
        ++_facesOpened;
        return true;
    }
    return false;
}

// Another size of a face that Open has already opened. The bold style belongs to the font object,
// not to the file, so it is set again for each size.
TTF_Font* FontLibrary::OpenSize(const Face& face, int pixelSize) {
    SDL_RWops* rw = FontFile::NewStream(face.file);
    if (!rw) return nullptr;
    TTF_Font* font = TTF_OpenFontIndexRW(rw, 1, pixelSize, face.index);
    if (font && face.emboldened) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return font;
}

// Makes `pixelSize` the face's current size and returns the address of `face` itself, or null if
// the face cannot be opened. The face has one current font, so a later call for another size
// changes `face.font` under anyone still holding the pointer.
FontLibrary::Face* FontLibrary::Sized(Face& face, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    if (!Open(face, pixelSize)) return nullptr;
    // No use stamp is needed here: the current size was stamped when it became current, so it is
    // already the newest of its face. A fixed-size face has only its one font.
    if (face.fixedSize || face.size == pixelSize) return &face;
    auto lru = face.sizes.begin();
    for (auto it = face.sizes.begin(); it != face.sizes.end(); ++it) {
        if (it->size == pixelSize) {
            it->used = ++_uses;
            face.font = it->font;
            face.size = pixelSize;
            return &face;
        }
        // The search for a matching size also finds the one used longest ago, in case none
        // matches.
        if (it->used < lru->used) lru = it;
    }
    if (face.sizes.size() < kSizesPerFace) {
        // If the font cannot be opened, control falls through to resizing one that is already
        // open.
        if (TTF_Font* font = OpenSize(face, pixelSize)) {
            face.sizes.push_back({font, pixelSize, ++_uses});
            face.font = font;
            face.size = pixelSize;
            return &face;
        }
    }
    // As many sizes open as are kept (or no more can be opened): the one used longest ago changes size.
    if (TTF_SetFontSize(lru->font, pixelSize) == 0) lru->size = pixelSize;
    lru->used = ++_uses;
    face.font = lru->font;
    face.size = lru->size;
    return &face;
}

FontLibrary::Face* FontLibrary::Main(FontWeight weight, int pixelSize) {
    Face* face = Sized(weight == FontWeight::Bold ? _bold : _regular, pixelSize);
    // Reported once only, since text is drawn every frame and would fill the log.
    if (!face && !_reported) {
        _reported = true;
        Log::Error("no font to draw text with: " + _regular.files.front().first.string() + ": " +
                   (_ttfReady ? std::string(TTF_GetError()) : std::string("SDL_ttf not ready")));
    }
    return face;
}

// The font remains the library's: the caller must not close it, and a later request for another
// size may resize it.
TTF_Font* FontLibrary::Get(int pixelSize, FontWeight weight) {
    Face* face = Main(weight, pixelSize);
    return face ? face->font : nullptr;
}

// At least 1, even with no font, so that lines laid out with it always move down.
int FontLibrary::LineSkip(int pixelSize, FontWeight weight) {
    Face* face = Main(weight, pixelSize);
    return face ? std::max(1, TTF_FontLineSkip(face->font)) : 1;
}

// Opens the face on first need, so the emoji and symbol fonts cost nothing until a character calls
// for them. Whether a glyph exists does not depend on the size that is current.
bool FontLibrary::Has(Face& face, uint32_t codepoint) {
    return Open(face) && TTF_GlyphIsProvided32(face.font, codepoint) != 0;
}

// The runs come in text order and hold views into `text`, which must outlive them. Empty when the
// main face cannot be opened.
std::vector<FontLibrary::Run> FontLibrary::Runs(std::string_view text, FontWeight weight, int pixelSize) {
    std::vector<Run> runs;
    Face* main = Main(weight, pixelSize);
    if (!main) return runs;
    size_t i = 0;
    uint32_t previous = 0;
    while (i < text.size()) {
        Utf8::Char c = Utf8::Decode(text, i);
        uint32_t cp = c.codePoint;
        size_t length = c.length;
        // One character of lookahead, because the selector that asks for an emoji follows the
        // character it applies to. For U+2764 U+FE0F the first goes to the emoji face if it has
        // the glyph, and the selector then joins that run.
        uint32_t next = i + length < text.size() ? Utf8::Decode(text, i + length).codePoint : 0;
        Face* face = main;
        if (!runs.empty() && (Joins(cp) || (previous == 0x200D && runs.back().face == &_emoji))) {
            // Joiners, variation selectors and skin tones belong to the emoji before them.
            face = runs.back().face;
        } else if (next == 0xFE0F && Has(_emoji, cp)) {
            face = &_emoji;  // asked for as an emoji
        } else if (cp >= 0x80 && !Has(*main, cp)) {
            // Reached only for non-ASCII characters the main face lacks. Bold text tries the bold
            // symbols before the regular ones; if no face has the character it stays with the main
            // one.
            if (Has(_emoji, cp))
                face = &_emoji;
            else if (weight == FontWeight::Bold && Has(_symbolsBold, cp))
                face = &_symbolsBold;
            else if (Has(_symbols, cp))
                face = &_symbols;
        }
        // Neighbours with the same face become one run. The view is widened within `text` by its
        // offset, so nothing is copied.
        if (!runs.empty() && runs.back().face == face)
            runs.back().text =
                text.substr(runs.back().text.data() - text.data(), runs.back().text.size() + length);
        else
            runs.push_back({text.substr(i, length), face});
        previous = cp;
        i += length;
    }
    return runs;
}

// The factor from a fixed bitmap height to the text's size. For a font height of 128 at size 30 it
// is 30 * (128 / 109) / 128, about 0.275, which draws about 35 pixels tall. Scalable faces are
// already at the right size and give 1.
double FontLibrary::Scale(const Face& face, int pixelSize) const {
    if (!face.fixedSize) return 1.0;
    int height = TTF_FontHeight(face.font);
    return height > 0 ? pixelSize * kEmojiHeightPerEm / height : 1.0;
}

namespace {

// Letters group into words (a word keeps its kerning); every other character is a piece of its own, so that
// numbers, which change from one frame to the next, draw from cached digits.
bool InWord(uint32_t cp) {
    // The apostrophe and hyphen count as letters, so "don't" stays one piece.
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '\'' || cp == '-';
    return !TextLayout::BreaksAnywhere(cp) && !(cp >= 0x2000 && cp <= 0x2BFF);  // not CJK, nor symbols
}

}  // namespace

// Calls `f` with consecutive views that together make up the whole text. "Hi  12" gives "Hi  ",
// "1" and "2"; "ab cd" gives "ab " and "cd", because once a word's spaces have begun a letter
// starts a new piece.
template <class F>
void FontLibrary::ForEachPiece(std::string_view text, F&& f) {
    // A piece is a word with the spaces after it, a run of spaces, or one other character; joiners and
    // variation selectors stay with the character before them.
    enum class Kind { Word, Spaces, Single };
    Kind kind = Kind::Single;
    bool trailing = false;  // a word's spaces have begun
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const Utf8::Char c = Utf8::Decode(text, i);
        // At least one byte, so that the loop moves on whatever the decoder reports.
        const size_t length = std::max<size_t>(1, c.length);
        const uint32_t cp = c.codePoint;
        const bool space = cp == ' ';
        if (i > start && !Joins(cp)) {
            const bool extends =
                kind == Kind::Word ? space || (!trailing && InWord(cp)) : kind == Kind::Spaces && space;
            if (!extends) {
                f(text.substr(start, i - start));
                start = i;
            }
        }
        // The first character of a piece decides its kind; those after it can only extend the
        // piece or end it.
        if (i == start) {
            kind = InWord(cp) ? Kind::Word : space ? Kind::Spaces : Kind::Single;
            trailing = false;
        } else if (space) {
            trailing = true;
        }
        i += length;
    }
    // A piece is handed over when the next one starts, so the last is still waiting here.
    if (start < text.size()) f(text.substr(start));
}

// The advance of a run. It has to match how Draw moves its pen: the sum of the piece widths for
// scalable faces, and the scaled width of the whole run for a fixed-size one.
int FontLibrary::RunWidth(const Run& run, int pixelSize) {
    Face* face = Sized(*run.face, pixelSize);
    if (!face) return 0;
    if (face->fixedSize) {
        // SDL_ttf wants a terminated string, which a view into longer text is not.
        std::string z(run.text);
        int w = 0, h = 0;
        if (TTF_SizeUTF8(face->font, z.c_str(), &w, &h) != 0) return 0;
        return static_cast<int>(std::lround(w * Scale(*face, pixelSize)));
    }
    int width = 0;
    ForEachPiece(run.text, [&](std::string_view piece) {
        // Asks for the width only, so measuring text does not render it.
        if (const Piece* p = PieceOf(*run.face, pixelSize, piece, false)) width += p->width;
    });
    return width;
}

// Face and size are mixed in with the text because the same word has a separate piece for each;
// the shifts make the order of the parts count.
size_t FontLibrary::PieceHash::operator()(const PieceKey& k) const {
    size_t h = std::hash<std::string>{}(k.text);
    h ^= std::hash<const void*>{}(k.face) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<int>{}(k.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// Finds or creates a piece and moves it to the front of the recent list; `draw` also asks for its
// coverage. The pointer is for immediate use, since a later call may trim the piece away. Null
// only when the face has no font.
const FontLibrary::Piece* FontLibrary::PieceOf(Face& face, int pixelSize, std::string_view text, bool draw) {
    PieceKey key{&face, pixelSize, std::string(text)};
    auto it = _pieces.find(key);
    if (it == _pieces.end()) {
        Face* sized = Sized(face, pixelSize);
        if (!sized) return nullptr;
        int w = 0, h = 0;
        // A text that cannot be measured is cached with width 0, so it is not tried again on each
        // use.
        if (TTF_SizeUTF8(sized->font, key.text.c_str(), &w, &h) != 0) w = 0;
        // Trim subtracts the same overhead and text size, plus the coverage added below; the three
        // must stay in step or the total drifts.
        _pieceBytes += kPieceOverhead + key.text.size();
        it = _pieces.emplace(std::move(key), Piece{}).first;
        it->second.width = w;
        _recentPieces.push_front(it);
        it->second.recent = _recentPieces.begin();
    } else if (it->second.recent != _recentPieces.begin()) {
        // Splicing moves the list node without copying it, so the iterator stored in `recent`
        // stays valid.
        _recentPieces.splice(_recentPieces.begin(), _recentPieces, it->second.recent);
    }
    Piece& piece = it->second;
    if (draw && !piece.drawn) {
        // Set before rendering, so a piece that fails to render is not attempted again while it is
        // cached.
        piece.drawn = true;
        // Needed again here: a piece found in the cache skipped the call above, and the face may
        // now be at another size.
        Face* sized = Sized(face, pixelSize);
        // Rendered in white because only the alpha is kept. CoverOver supplies the colour, so one
        // cached piece serves text of every colour.
        SDL_Surface* drawn = sized ? ToArgb(TTF_RenderUTF8_Blended(sized->font, it->first.text.c_str(),
                                                                   SDL_Color{255, 255, 255, 255}))
                                   : nullptr;
        if (drawn) {
            ++_piecesDrawn;
            piece.w = drawn->w;
            piece.h = drawn->h;
            piece.coverage.resize(static_cast<size_t>(drawn->w) * drawn->h);
            for (int y = 0; y < drawn->h; ++y) {
                auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(drawn->pixels) +
                                                              y * drawn->pitch);
                uint8_t* out = piece.coverage.data() + static_cast<size_t>(y) * drawn->w;
                for (int x = 0; x < drawn->w; ++x)
                    out[x] = static_cast<uint8_t>(row[x] >> 24);
            }
            _pieceBytes += piece.coverage.size();
            SDL_FreeSurface(drawn);
        }
    }
    Trim();
    return &piece;
}

void FontLibrary::Trim() {
    // The piece just used (the first) stays, however large it is.
    while (_pieceBytes > kPieceCacheBytes && _recentPieces.size() > 1) {
        // The back of the list is the piece used longest ago. Its sizes are read before the erase,
        // which destroys them.
        auto it = _recentPieces.back();
        _pieceBytes -= kPieceOverhead + it->first.text.size() + it->second.coverage.size();
        _recentPieces.pop_back();
        _pieces.erase(it);
    }
}

int FontLibrary::Measure(std::string_view text, int pixelSize, FontWeight weight) {
    if (text.empty()) return 0;
    // Clamped here as well as in Sized, because the piece keys and Scale use this value directly
    // and must see the size that is really opened.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    int width = 0;
    for (const Run& run : Runs(text, weight, pixelSize))
        width += RunWidth(run, pixelSize);
    return width;
}

// The caller owns the surface and frees it. Null for empty text, for text with no width, or when
// no font or surface can be had.
SDL_Surface* FontLibrary::Render(std::string_view text, int pixelSize, FontWeight weight, uint32_t rgb) {
    if (text.empty()) return nullptr;
    Face* main = Main(weight, std::clamp(pixelSize, 1, kMaxPixelSize));
    if (!main) return nullptr;
    // The height is the main face's alone, so a fallback glyph that reaches beyond it is clipped.
    const int width = Measure(text, pixelSize, weight), height = TTF_FontHeight(main->font);
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Alpha 0 but the text's own colour, so transparent pixels around the letters do not hold
    // black. Any coverage above 0 then replaces them in Draw.
    SDL_FillRect(out, nullptr, rgb & 0x00ffffff);
    Draw(text, pixelSize, weight, rgb, 1.0f, out, 0, 0);
    return out;
}

// Draws from the top left of the line at (x, y) and returns how far the pen moved, which includes
// parts clipped by `dst`. Other surface formats return 0, since the copying loops write 32-bit
// ARGB pixels directly.
int FontLibrary::Draw(std::string_view text, int pixelSize, FontWeight weight, uint32_t rgb, float alpha,
                      SDL_Surface* dst, int x, int y) {
    if (text.empty() || !dst || dst->format->format != SDL_PIXELFORMAT_ARGB8888) return 0;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto runs = Runs(text, weight, pixelSize);
    if (runs.empty()) return 0;
    const int start = x;
    Face* main = Main(weight, pixelSize);
    const int ascent = TTF_FontAscent(main->font);
    // From 0-1 to 0-255, rounded: 0.5 becomes 128.
    const uint8_t opacity = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
    for (const Run& run : runs) {
        Face* face = Sized(*run.face, pixelSize);
        if (!face) continue;
        if (!face->fixedSize) {
            // Puts every face on the main face's baseline: with a main ascent of 35 and a fallback
            // ascent of 28, the fallback starts 7 pixels lower.
            const int top = y + ascent - TTF_FontAscent(face->font);
            ForEachPiece(run.text, [&](std::string_view piece) {
                const Piece* p = PieceOf(*face, pixelSize, piece, true);
                if (!p) return;
                CoverOver(p->coverage.data(), p->w, p->h, dst, x, top, rgb, opacity);
                // Moves by the measured width, not by the width of the rendered bitmap, to stay in
                // step with RunWidth.
                x += p->width;
            });
            continue;
        }
        // Fixed-size runs are rendered whole on each call, outside the piece cache, and scaled to
        // the width that Measure counted.
        const int width = RunWidth(run, pixelSize);
        std::string z(run.text);
        SDL_Color color{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                        static_cast<uint8_t>(rgb), 255};
        SDL_Surface* drawn = ToArgb(TTF_RenderUTF8_Blended(face->font, z.c_str(), color));
        const double scale = Scale(*face, pixelSize);
        if (drawn && scale != 1.0) {
            int h = std::max(1, static_cast<int>(std::lround(drawn->h * scale)));
            // Resample leaves its source alone, so the original is freed here. If it fails,
            // nothing is drawn but the pen still moves by `width`.
            SDL_Surface* scaled = Resample(drawn, std::max(1, width), h);
            SDL_FreeSurface(drawn);
            drawn = scaled;
        }
        if (drawn) {
            // The ascent is scaled too, so the shrunken bitmap rests on the same baseline as the
            // text around it.
            CopyOver(drawn, dst, x,
                     y + ascent - static_cast<int>(std::lround(TTF_FontAscent(face->font) * scale)), opacity);
            SDL_FreeSurface(drawn);
        }
        x += width;
    }
    return x - start;
}

// Call repeatedly until it returns false; each call does one step and returns whether more remain.
// Further calls after the last do nothing.
bool FontLibrary::WarmStep() {
    // A face, or a few common characters at one size, per step: well under a millisecond each, inside a
    // splash frame. The sizes are the ones the first pages draw most (the progress screen's status line and
    // course name, the login page's fields and buttons).
    static constexpr std::pair<int, FontWeight> kWarm[] = {{30, FontWeight::Regular},
                                                           {26, FontWeight::Regular},
                                                           {32, FontWeight::Regular},
                                                           {30, FontWeight::Bold}};
    static constexpr size_t kCharsPerStep = 24;
    // Built on the first call and kept. The views point into a string literal, which lives as long
    // as the program.
    static const std::vector<std::string_view> chunks = [] {
        std::vector<std::string_view> out;
        std::string_view all = kCommonText;
        size_t start = 0, i = 0, n = 0;
        while (i < all.size()) {
            // Moves by whole characters, so no chunk begins or ends inside a UTF-8 sequence.
            i += std::max<size_t>(1, Utf8::Decode(all, i).length);
            if (++n == kCharsPerStep || i >= all.size()) {
                out.push_back(all.substr(start, i - start));
                start = i;
                n = 0;
            }
        }
        return out;
    }();
    // Two steps open the faces, then each size goes through all the chunks. With 10 chunks there
    // would be 42 steps, and step 13 would give 11 / 10 = 1 and 11 % 10 = 1: the second chunk at
    // size 26.
    const size_t steps = 2 + std::size(kWarm) * chunks.size();
    const size_t step = static_cast<size_t>(_warmStep);
    if (step >= steps) return false;
    if (step < 2) {
        Main(step == 0 ? FontWeight::Regular : FontWeight::Bold, 30);
    } else {
        const auto& [size, weight] = kWarm[(step - 2) / chunks.size()];
        // The picture is thrown away; what matters is the pieces it leaves in the cache. They hold
        // no colour, so the 0 passed here serves later text of any colour.
        SDL_FreeSurface(Render(chunks[(step - 2) % chunks.size()], size, weight, 0));
    }
    ++_warmStep;
    return static_cast<size_t>(_warmStep) < steps;
}

}  // namespace platform
