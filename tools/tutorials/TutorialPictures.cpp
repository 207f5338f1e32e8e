// Draws, at build time, each training's tutorial picture (a JPEG of 1536 x 1024, shown at 768 wide on the
// training tab) and the slides of its tutorial video (PNG, 640 x 360), from the texts in a small table:
//
//     tervane_tutorial_pictures <picture folder> <slide folder> <regular font.ttc> <bold font.ttc>
//
// writes <picture folder>/<training>.jpg and <slide folder>/<training>_<n>.png (n from 1), and prints one
// line per slide, "<training>\t<n>\t<narration>", for the video step to speak.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFontFace = 2;  // Simplified Chinese face of the Noto Sans CJK collection

// `title` and `line` are drawn; `narration` is only printed, by `main`.
struct Slide {
    const char* title;
    const char* line;
    const char* narration;
};

// `name` is the picture's heading, the stem of every file name and the first printed column, so it
// must be valid in a file name and hold no tab. The first slide is the greeting, which
// `DrawPicture` leaves out.
struct Training {
    const char* name;
    unsigned top, bottom;  // sky colours
    std::vector<Slide> slides;
};

const std::vector<Training>& Trainings() {
    static const std::vector<Training> table = {
        {"飞机大战",
         0x4a8fe0,
         0x9fd0f7,
         {{"飞机大战", "训练教程", "欢迎来到飞机大战训练。"},
          {"第一步", "请佩戴好红蓝眼镜", "请先佩戴好红蓝眼镜。"},
          {"第二步", "按住屏幕移动飞机", "按住屏幕移动飞机，躲开敌机，击落它们。"},
          {"坚持训练", "双眼配合更默契", "每天坚持训练，让两只眼睛配合得更好。"}}},
        {"敏锐度训练",
         0x8a7fe0,
         0xf2b5d4,
         {{"敏锐度训练", "训练教程", "欢迎来到敏锐度训练。"},
          {"第一步", "图片会变大变小", "屏幕上的图片会一会儿变大，一会儿变小。"},
          {"第二步", "集中注意力看清楚", "请集中注意力，看清每一张图片。"},
          {"坚持训练", "眼睛越来越灵敏", "每天坚持训练，眼睛会越来越灵敏。"}}},
        {"选择填空",
         0x49b48a,
         0xc8ecd4,
         {{"选择填空", "训练教程", "欢迎来到选择填空训练。"},
          {"第一步", "请佩戴好红绿眼镜", "请先佩戴好红绿眼镜。"},
          {"第二步", "选出正确的字", "从下面的字里选出正确的一个，填进句子的空格。"},
          {"坚持训练", "看得又快又准", "每天坚持训练，看得又快又准。"}}},
    };
    return table;
}

// Gives 0 to 255, not 0 to 1: 0x4a8fe0 with shift 8 is 0x8f, or 143.
float Channel(unsigned rgb, int shift) {
    return static_cast<float>((rgb >> shift) & 0xff);
}

// A vertical blend of the two sky colours with a few soft light bubbles.
void Sky(SDL_Surface* s, unsigned top, unsigned bottom) {
    const float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
    // Centre x is a fraction of the width, centre y and radius are fractions of the height, so the
    // bubbles stay round whatever the surface's shape. On 640 x 360 the first is at (64, 306) with
    // radius 57.6.
    const float bubbles[][3] = {
        {0.1f, 0.85f, 0.16f}, {0.22f, 0.1f, 0.09f}, {0.86f, 0.16f, 0.13f}, {0.7f, 0.92f, 0.07f}};
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        const float t = static_cast<float>(y) / (h - 1);
        for (int x = 0; x < s->w; ++x) {
            float c[3];
            for (int k = 0; k < 3; ++k) {
                // Shifts 16, 8 and 0 take red, green and blue, the order SDL_MapRGB wants them in.
                int shift = 16 - 8 * k;
                c[k] = Channel(top, shift) + (Channel(bottom, shift) - Channel(top, shift)) * t;
            }
            for (const auto& b : bubbles) {
                float d = std::hypot(x + 0.5f - b[0] * w, y + 0.5f - b[1] * h) - b[2] * h;
                // The edge fades over one pixel and the inside stops at 0.16, which takes a
                // channel from 100 to 40.8 + 84 = 124.8.
                float a = std::clamp(0.5f - d, 0.0f, 1.0f) * 0.16f;
                for (float& v : c)
                    v = 255 * a + v * (1 - a);
            }
            row[x] = SDL_MapRGB(s->format, static_cast<Uint8>(c[0]), static_cast<Uint8>(c[1]),
                                static_cast<Uint8>(c[2]));
        }
    }
    SDL_UnlockSurface(s);
}

// `centreY` is the middle of the text, not its top. Text wider than the surface is cut at both
// sides. The surface must be unlocked, as `Sky` leaves it. Failure is silent here; `main` prints
// it.
bool Centred(SDL_Surface* s, TTF_Font* font, const char* text, int centreY) {
    SDL_Surface* label = TTF_RenderUTF8_Blended(font, text, SDL_Color{0xff, 0xff, 0xff, 0xff});
    if (!label) return false;
    SDL_Rect where{(s->w - label->w) / 2, centreY - label->h / 2, label->w, label->h};
    SDL_SetSurfaceBlendMode(label, SDL_BLENDMODE_BLEND);
    bool ok = SDL_BlitSurface(label, nullptr, s, &where) == 0;
    SDL_FreeSurface(label);
    return ok;
}

// Owns its fonts and closes them; null is allowed, for a font that failed to open or is not
// needed. Pass it by reference: a copy would close the same fonts again.
struct Fonts {
    TTF_Font* big = nullptr;
    TTF_Font* small = nullptr;
    ~Fonts() {
        if (big) TTF_CloseFont(big);
        if (small) TTF_CloseFont(small);
    }
};

bool DrawSlide(const Training& t, const Slide& slide, const std::string& file, Fonts& fonts) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_RGB888);
    if (!s) return false;
    Sky(s, t.top, t.bottom);
    // The chain stops at the first failure, so a slide without its text is never saved; the
    // surface is freed either way.
    bool ok = Centred(s, fonts.big, slide.title, 140) && Centred(s, fonts.small, slide.line, 230) &&
              IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool DrawPicture(const Training& t, const std::string& file, Fonts& big, Fonts& small) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1536, 1024, 32, SDL_PIXELFORMAT_RGB888);
    if (!s) return false;
    Sky(s, t.top, t.bottom);
    bool ok = Centred(s, big.big, t.name, 260) && Centred(s, big.small, "训练教程", 400);
    // Starts at 1 to skip the greeting. With four slides the three lines sit at y 560, 690 and
    // 820; a sixth slide would be centred at 1080, below the surface's 1024 rows.
    for (size_t i = 1; ok && i < t.slides.size(); ++i) {
        std::string line = std::string(t.slides[i].title) + "：" + t.slides[i].line;
        ok = Centred(s, small.small, line.c_str(), 560 + static_cast<int>(i - 1) * 130);
    }
    ok = ok && IMG_SaveJPG(s, file.c_str(), 85) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <picture folder> <slide folder> <regular font.ttc> <bold font.ttc>\n",
                     argv[0]);
        return 2;
    }
    std::filesystem::path pictures = argv[1], slides = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(pictures, ec);
    std::filesystem::create_directories(slides, ec);
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "cannot start the font renderer: %s\n", TTF_GetError());
        return 1;
    }
    int status = 0;
    {
        // The inner block makes the destructors close the fonts before TTF_Quit runs.
        Fonts slideFonts{TTF_OpenFontIndex(argv[4], 64, kFontFace),
                         TTF_OpenFontIndex(argv[3], 36, kFontFace)};
        Fonts pictureBig{TTF_OpenFontIndex(argv[4], 160, kFontFace),
                         TTF_OpenFontIndex(argv[3], 84, kFontFace)};
        // `DrawPicture` uses only the small font of this pair, so `big` stays null.
        Fonts pictureSmall{nullptr, TTF_OpenFontIndex(argv[3], 64, kFontFace)};
        if (!slideFonts.big || !slideFonts.small || !pictureBig.big || !pictureBig.small ||
            !pictureSmall.small) {
            std::fprintf(stderr, "cannot open the fonts %s, %s: %s\n", argv[3], argv[4], TTF_GetError());
            status = 1;
        }
        // After a font failure the list is empty, so nothing is drawn with a null font.
        for (const Training& t : status == 0 ? Trainings() : std::vector<Training>{}) {
            std::string picture = (pictures / (std::string(t.name) + ".jpg")).string();
            if (!DrawPicture(t, picture, pictureBig, pictureSmall)) {
                std::fprintf(stderr, "cannot write %s: %s\n", picture.c_str(), IMG_GetError());
                status = 1;
                // A failed picture ends the whole loop, whereas a failed slide below ends only its
                // own training's slides.
                break;
            }
            for (size_t i = 0; i < t.slides.size(); ++i) {
                std::string file =
                    (slides / (std::string(t.name) + "_" + std::to_string(i + 1) + ".png")).string();
                if (!DrawSlide(t, t.slides[i], file, slideFonts)) {
                    std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), IMG_GetError());
                    status = 1;
                    break;
                }
                // Printed only after the slide is saved, so each line has its file. Errors go to
                // stderr, which keeps stdout to these lines.
                std::printf("%s\t%zu\t%s\n", t.name, i + 1, t.slides[i].narration);
            }
        }
    }
    TTF_Quit();
    return status;
}
