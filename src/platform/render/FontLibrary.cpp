#include "platform/render/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/text/Utf8.h"

namespace platform {
namespace {

const char* kCjkFolder = "/usr/share/fonts/opentype/noto";
const char* kEmojiFolder = "/usr/share/fonts/truetype/noto";
const char* kSymbolFolder = "/usr/share/fonts/truetype/dejavu";
constexpr int kMaxPixelSize = 1000;

// Colour emoji bitmaps are 1.17 em tall (136 x 128 pixels at 109 pixels per em): drawn at that height for
// the text's pixel size, they sit on the line as the font's designers meant.
constexpr double kEmojiHeightPerEm = 128.0 / 109.0;

// The characters of the first pages and of the dialogs every scene can open, drawn once while the splash
// shows so that their glyph data is read from the font files before a page needs it.
const char* kCommonText =
    "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz "
    ".,:;!?%/()-+*#@…，。：；！？、（）“”《》"
    "登录注册手机号验证码密码获取发送重新忘记用户协议隐私政策我已阅读并同意确定取消退出软件设置窗口全屏模式"
    "正在下载第个文件总进度连接服务器加载失败请输入训练首页我的开始返回儿童视觉飞机大战清晰度文字选择连线"
    "斜视自测远视量化版本昵称头像意见反馈修改注销账号提示已过期成功错误网络";

bool Joins(uint32_t cp) {
    return cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}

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
    double sx = static_cast<double>(src->w) / width, sy = static_cast<double>(src->h) / height;
    for (int y = 0; y < height; ++y) {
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
                    a += pa;
                    r += ((p >> 16) & 0xff) * pa;
                    g += ((p >> 8) & 0xff) * pa;
                    b += (p & 0xff) * pa;
                    ++n;
                }
            }
            if (n == 0 || a == 0) {
                out[x] = 0;
                continue;
            }
            out[x] = static_cast<uint32_t>((a / n) << 24 | (r / a) << 16 | (g / a) << 8 | (b / a));
        }
    }
    return dst;
}

// Copies `src` into `dst` at (x, y) where it is more opaque than what is there.
void CopyOver(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    for (int row = 0; row < src->h; ++row) {
        int dy = y + row;
        if (dy < 0 || dy >= dst->h) continue;
        auto* s =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) + row * src->pitch);
        auto* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch);
        for (int col = 0; col < src->w; ++col) {
            int dx = x + col;
            if (dx < 0 || dx >= dst->w) continue;
            if ((s[col] >> 24) > (d[dx] >> 24)) d[dx] = s[col];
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
    SetUpFace(_bold, "NotoSansCJK-Bold.ttc", kCjkFolder, kSimplifiedChineseFace);
    // No bold file: the regular one drawn emboldened.
    for (const auto& entry : _regular.files)
        _bold.files.emplace_back(entry.first, true);
    SetUpFace(_emoji, "NotoColorEmoji.ttf", kEmojiFolder, 0);
    SetUpFace(_symbols, "DejaVuSans.ttf", kSymbolFolder, 0);
    SetUpFace(_symbolsBold, "DejaVuSans-Bold.ttf", kSymbolFolder, 0);
}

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

void FontLibrary::SetUpFace(Face& face, const char* file, const char* systemFolder, long index) {
    face.files = {{_folder / file, false}, {std::filesystem::path(systemFolder) / file, false}};
    face.index = index;
}

bool FontLibrary::Open(Face& face, int pixelSize) {
    if (face.tried) return face.font != nullptr;
    face.tried = true;
    if (!_ttfReady) return false;
    for (const auto& [file, embolden] : face.files) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        // Read through a file stream rather than mapped: the face reads only its tables and the glyphs it
        // draws, where a mapping of the 20 MB collection faults in (and keeps) whole runs of pages around
        // each glyph, about three times the memory.
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        if (!rw) continue;
        face.font = TTF_OpenFontIndexRW(rw, 1, pixelSize, face.index);
        if (!face.font) continue;
        // A bitmap font (the colour emoji) keeps the height of its one strike whatever size is asked.
        face.fixedSize = TTF_FontHeight(face.font) > pixelSize * 4;
        face.size = pixelSize;
        if (embolden) TTF_SetFontStyle(face.font, TTF_STYLE_BOLD);
        face.sizes.push_back({face.font, pixelSize, ++_uses});
        face.openedFile = file;
        face.emboldened = embolden;
        ++_facesOpened;
        return true;
    }
    return false;
}

TTF_Font* FontLibrary::OpenSize(const Face& face, int pixelSize) {
    SDL_RWops* rw = SDL_RWFromFile(face.openedFile.c_str(), "rb");
    if (!rw) return nullptr;
    TTF_Font* font = TTF_OpenFontIndexRW(rw, 1, pixelSize, face.index);
    if (font && face.emboldened) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return font;
}

FontLibrary::Face* FontLibrary::Sized(Face& face, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    if (!Open(face, pixelSize)) return nullptr;
    if (face.fixedSize || face.size == pixelSize) return &face;
    auto lru = face.sizes.begin();
    for (auto it = face.sizes.begin(); it != face.sizes.end(); ++it) {
        if (it->size == pixelSize) {
            it->used = ++_uses;
            face.font = it->font;
            face.size = pixelSize;
            return &face;
        }
        if (it->used < lru->used) lru = it;
    }
    if (face.sizes.size() < kSizesPerFace) {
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
    if (!face && !_reported) {
        _reported = true;
        Log::Error("no font to draw text with: " + _regular.files.front().first.string() + ": " +
                   (_ttfReady ? std::string(TTF_GetError()) : std::string("SDL_ttf not ready")));
    }
    return face;
}

TTF_Font* FontLibrary::Get(int pixelSize, FontWeight weight) {
    Face* face = Main(weight, pixelSize);
    return face ? face->font : nullptr;
}

int FontLibrary::LineSkip(int pixelSize, FontWeight weight) {
    Face* face = Main(weight, pixelSize);
    return face ? std::max(1, TTF_FontLineSkip(face->font)) : 1;
}

bool FontLibrary::Has(Face& face, uint32_t codepoint) {
    return Open(face) && TTF_GlyphIsProvided32(face.font, codepoint) != 0;
}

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
        uint32_t next = i + length < text.size() ? Utf8::Decode(text, i + length).codePoint : 0;
        Face* face = main;
        if (!runs.empty() && (Joins(cp) || (previous == 0x200D && runs.back().face == &_emoji))) {
            // Joiners, variation selectors and skin tones belong to the emoji before them.
            face = runs.back().face;
        } else if (next == 0xFE0F && Has(_emoji, cp)) {
            face = &_emoji;  // asked for as an emoji
        } else if (cp >= 0x80 && !Has(*main, cp)) {
            if (Has(_emoji, cp))
                face = &_emoji;
            else if (weight == FontWeight::Bold && Has(_symbolsBold, cp))
                face = &_symbolsBold;
            else if (Has(_symbols, cp))
                face = &_symbols;
        }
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

double FontLibrary::Scale(const Face& face, int pixelSize) const {
    if (!face.fixedSize) return 1.0;
    int height = TTF_FontHeight(face.font);
    return height > 0 ? pixelSize * kEmojiHeightPerEm / height : 1.0;
}

int FontLibrary::RunWidth(const Run& run, int pixelSize) {
    Face* face = Sized(*run.face, pixelSize);
    if (!face) return 0;
    std::string z(run.text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(face->font, z.c_str(), &w, &h) != 0) return 0;
    return face->fixedSize ? static_cast<int>(std::lround(w * Scale(*face, pixelSize))) : w;
}

int FontLibrary::Measure(std::string_view text, int pixelSize, FontWeight weight) {
    if (text.empty()) return 0;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    int width = 0;
    for (const Run& run : Runs(text, weight, pixelSize))
        width += RunWidth(run, pixelSize);
    return width;
}

SDL_Surface* FontLibrary::Render(std::string_view text, int pixelSize, FontWeight weight, uint32_t rgb) {
    if (text.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    SDL_Color color{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                    static_cast<uint8_t>(rgb), 255};
    auto runs = Runs(text, weight, pixelSize);
    if (runs.empty()) return nullptr;
    if (runs.size() == 1 && !runs[0].face->fixedSize) {
        Face* face = Sized(*runs[0].face, pixelSize);
        std::string z(runs[0].text);
        return face ? ToArgb(TTF_RenderUTF8_Blended(face->font, z.c_str(), color)) : nullptr;
    }
    Face* main = Main(weight, pixelSize);
    int height = TTF_FontHeight(main->font), ascent = TTF_FontAscent(main->font);
    std::vector<int> widths;
    int width = 0;
    for (const Run& run : runs)
        width += widths.emplace_back(RunWidth(run, pixelSize));
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, rgb & 0x00ffffff);
    int x = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        Face* face = Sized(*runs[r].face, pixelSize);
        std::string z(runs[r].text);
        SDL_Surface* drawn = face ? ToArgb(TTF_RenderUTF8_Blended(face->font, z.c_str(), color)) : nullptr;
        if (drawn) {
            double scale = Scale(*face, pixelSize);
            int runAscent = TTF_FontAscent(face->font);
            if (scale != 1.0) {
                int h = std::max(1, static_cast<int>(std::lround(drawn->h * scale)));
                SDL_Surface* scaled = Resample(drawn, std::max(1, widths[r]), h);
                SDL_FreeSurface(drawn);
                drawn = scaled;
            }
            if (drawn) {
                int y = ascent - static_cast<int>(std::lround(runAscent * scale));
                CopyOver(drawn, out, x, y);
                SDL_FreeSurface(drawn);
            }
        }
        x += widths[r];
    }
    return out;
}

bool FontLibrary::WarmStep() {
    // One face, size or drawing per step: each is a millisecond or a few, well inside a splash frame. The
    // sizes are those the pages use most, each opened ahead of the page that first draws it.
    static constexpr int kWarmSizes[] = {26, 36};
    constexpr int kSizes = static_cast<int>(std::size(kWarmSizes));
    const int step = _warmStep;
    if (step == 0) {
        Main(FontWeight::Regular, 30);
    } else if (step == 1) {
        Main(FontWeight::Bold, 30);
    } else if (step == 2) {
        SDL_FreeSurface(Render(kCommonText, 30, FontWeight::Regular, 0));
    } else if (step == 3) {
        SDL_FreeSurface(Render(kCommonText, 30, FontWeight::Bold, 0));
    } else if (step < 4 + 2 * kSizes) {
        const int i = step - 4;
        Main(i % 2 ? FontWeight::Bold : FontWeight::Regular, kWarmSizes[i / 2]);
    } else {
        return false;
    }
    ++_warmStep;
    return _warmStep < 4 + 2 * kSizes;
}
}  // namespace platform
