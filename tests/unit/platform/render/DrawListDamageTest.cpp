// Drawing a list again only where it differs from the last one must leave exactly the pixels that drawing
// it whole leaves. Each frame of a sequence is drawn both ways on one software target (so both use the same
// textures) and every pixel is compared.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"

using namespace platform;

namespace {

// The target has 19200 pixels, small enough to compare in full for every frame.
constexpr int kW = 160, kH = 120;

// One command as a test describes it; built into a list through DrawList's own calls, clips included.
struct Cmd {
    // Cover becomes an opaque fill of the whole target in Build, which ignores its dst and its
    // alpha.
    enum Kind { Fill, Copy, Cover } kind = Fill;
    PixelRect dst;
    Color color{1, 1, 1, 1};
    int texture = 0;
    // Left empty, the whole texture is drawn.
    std::optional<PixelRect> src;
    float angle = 0;
    Flip flip = Flip::None;
    Blend blend = Blend::Alpha;
    // Applies to this command alone: Build pushes it just before the command and pops it right
    // after.
    std::optional<PixelRect> clip;
};

Cmd FillCmd(PixelRect dst, Color color) {
    Cmd c;
    c.dst = dst;
    c.color = color;
    return c;
}

Cmd CoverCmd(Color color) {
    Cmd c;
    c.kind = Cmd::Cover;
    c.color = color;
    return c;
}

Cmd CopyCmd(PixelRect dst, Color tint, int texture, float angle = 0, Flip flip = Flip::None,
            Blend blend = Blend::Alpha) {
    Cmd c;
    c.kind = Cmd::Copy;
    c.dst = dst;
    c.color = tint;
    c.texture = texture;
    c.angle = angle;
    c.flip = flip;
    c.blend = blend;
    return c;
}

struct Frame {
    Color clear{0.1f, 0.2f, 0.3f, 1};
    // When false, the list starts without a clear, so the previous frame can show through wherever
    // nothing is drawn.
    bool cleared = true;
    std::vector<Cmd> cmds;
};

class DrawListDamageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        // The software renderer draws into the surface's own memory, so the test needs no window
        // and can read the pixels directly.
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        // Pictures with soft and hard alpha edges, of several sizes.
        textures.push_back(MakeTexture(24, 16, 1));
        textures.push_back(MakeTexture(9, 9, 2));
        textures.push_back(MakeTexture(32, 32, 3));
        textures.push_back(MakeTexture(5, 40, 4));
    }
    void TearDown() override {
        // Textures go first because they belong to the renderer, and the surface goes last because
        // the renderer draws into it.
        for (SDL_Texture* t : textures)
            SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }

    // Builds a repeatable ARGB picture: the same size and seed give the same pixels, and another
    // seed gives a different picture of the same size.
    static std::vector<uint32_t> Pattern(int w, int h, int seed) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Opacity rises from left to right: at width 24, column 0 gets 0 and column 23
                // gets 255. The max avoids dividing by zero at width 1.
                uint32_t a = static_cast<uint32_t>((x * 255) / std::max(1, w - 1));
                if ((x + y + seed) % 7 == 0) a = 0;
                // Runs after the rule for transparent pixels, so a pixel that meets both ends up
                // opaque.
                if ((x * y + seed) % 5 == 0) a = 255;
                uint32_t r = static_cast<uint32_t>((x * 37 + seed * 50) & 0xff);
                uint32_t g = static_cast<uint32_t>((y * 53 + seed * 20) & 0xff);
                uint32_t b = static_cast<uint32_t>((x * y * 7 + seed * 90) & 0xff);
                px[static_cast<size_t>(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
            }
        return px;
    }
    SDL_Texture* MakeTexture(int w, int h, int seed) {
        auto px = Pattern(w, h, seed);
        // The surface borrows the pixel vector without copying it. The texture made from it has
        // its own copy, so both can go when this function returns.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
        return t;
    }

    // Commands name textures by index and are resolved to pointers here, so two frames using one
    // index yield the same pointer even if its pixels changed in between.
    DrawList Build(const Frame& f) {
        DrawList list;
        if (f.cleared) list.Clear(f.clear);
        for (const Cmd& c : f.cmds) {
            if (c.clip) list.PushClip(*c.clip);
            switch (c.kind) {
                case Cmd::Fill:
                    list.Fill(c.dst, c.color);
                    break;
                case Cmd::Cover:
                    list.Fill({0, 0, kW, kH}, {c.color.r, c.color.g, c.color.b, 1});
                    break;
                case Cmd::Copy:
                    list.Copy(textures[c.texture], c.src ? &*c.src : nullptr, c.dst, c.color, c.angle, c.flip,
                              c.blend);
                    break;
            }
            if (c.clip) list.PopClip();
        }
        return list;
    }

    std::vector<uint32_t> Pixels() {
        // SDL may queue draw calls; without the flush the surface could still lack the latest
        // ones.
        SDL_RenderFlush(renderer);
        std::vector<uint32_t> out(static_cast<size_t>(kW) * kH);
        // Copied row by row because the surface's pitch may be larger than the 640 bytes that a
        // row of pixels takes.
        for (int y = 0; y < kH; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * kW],
                        static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, kW * 4);
        return out;
    }

    // Draws `next` in part over the target (which shows `last` drawn whole), then whole, and compares.
    // Returns the damage found.
    Damage DrawBothWays(const DrawList& last, const DrawList& next, const TextureChanges& changed,
                        const std::string& where) {
        Damage damage = DrawList::Difference(last, next, kW, kH, changed);
        // With whole damage there are no two ways to compare, but the frame is still drawn,
        // because the next call expects the target to show it.
        if (damage.whole) {
            next.Execute(renderer, kW, kH);
            return damage;
        }
        // The partial drawing must come first, while the target still holds the last frame; after
        // a whole drawing, areas missed by the damage would go unnoticed.
        next.Execute(renderer, kW, kH, damage.areas);
        auto inPart = Pixels();
        // Besides giving the reference, this leaves the target correct for the next frame, so one
        // mismatch does not spread to later ones.
        next.Execute(renderer, kW, kH);
        auto whole = Pixels();
        for (size_t i = 0; i < whole.size(); ++i) {
            if (inPart[i] != whole[i]) {
                // Reports just the first differing pixel, since one wrong area could differ in
                // thousands.
                ADD_FAILURE() << where << ": pixel (" << i % kW << ", " << i / kW << ") is " << std::hex
                              << inPart[i] << " drawn in part, " << whole[i] << " drawn whole";
                break;
            }
        }
        return damage;
    }

    // Draws each frame after the one before it; `between` runs before frame i is drawn (from the second on).
    int RunFrames(const std::vector<Frame>& frames, const std::string& name,
                  const std::function<void(size_t, TextureChanges&)>& between = nullptr) {
        DrawList last = Build(frames[0]);
        // Puts the first frame on the target, as DrawBothWays requires.
        last.Execute(renderer, kW, kH);
        int partial = 0;
        for (size_t i = 1; i < frames.size(); ++i) {
            TextureChanges changed;
            // Runs while the target shows the last frame. It may alter a texture's pixels, but
            // must note that in `changed`, since the lists hold the same pointer before and after.
            if (between) between(i, changed);
            DrawList next = Build(frames[i]);
            Damage d = DrawBothWays(last, next, changed, name + ", frame " + std::to_string(i));
            // Counts frames that drew something in part; whole redraws and frames without damage
            // do not count.
            if (!d.whole && !d.areas.empty()) ++partial;
            last = std::move(next);
        }
        return partial;
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> textures;
};

// A screen like the app's: a page, cards, a picture stretched over part of it, labels, a bar.
Frame Screen() {
    // Tests change these commands by index, from 0 for the top strip to 7 for the additive part,
    // so adding or reordering one alters what they test.
    Frame f;
    f.clear = {0.95f, 0.97f, 0.99f, 1};
    f.cmds.push_back(FillCmd({0, 0, kW, 30}, {0.2f, 0.5f, 0.8f, 1}));
    f.cmds.push_back(CopyCmd({10, 35, 60, 50}, {1, 1, 1, 1}, 2));  // stretched
    f.cmds.push_back(FillCmd({20, 40, 100, 40}, {1, 1, 1, 0.6f}));
    f.cmds.push_back(CopyCmd({30, 50, 24, 16}, {1, 1, 1, 1}, 0));  // a label
    f.cmds.push_back(FillCmd({10, 100, 140, 8}, {0.85f, 0.9f, 0.95f, 1}));
    f.cmds.push_back(FillCmd({10, 100, 40, 8}, {0.1f, 0.4f, 0.7f, 1}));  // the bar's fill
    f.cmds.push_back(CopyCmd({100, 8, 9, 9}, {1, 1, 1, 0.8f}, 1, 30.0f));
    Cmd part = CopyCmd({120, 60, 9, 9}, {1, 0.5f, 0.5f, 1}, 1, 0, Flip::None, Blend::Additive);
    part.src = PixelRect{0, 0, 5, 5};  // stretched
    f.cmds.push_back(part);
    return f;
}

TEST_F(DrawListDamageTest, ChangesDrawnInPartGiveTheSamePixelsAsDrawnWhole) {
    struct Case {
        const char* name;
        // Gets a fresh Screen each time, so changes do not add up: frame i differs from the base
        // by the amount for i alone.
        std::function<void(Frame&, int)> change;  // frame number from 1
    };
    const Case cases[] = {
        {"a label's text changes", [](Frame& f, int i) { f.cmds[3].texture = i % 2 ? 3 : 0; }},
        {"a label moves", [](Frame& f, int i) { f.cmds[3].dst.x += 7 * i; }},
        {"the bar grows", [](Frame& f, int i) { f.cmds[5].dst.w += 13 * i; }},
        {"a tint and its opacity change",
         [](Frame& f, int i) {
             // Opacity runs 0.3, 0.6, 0.9 and 1.2, so the last frame goes past full opacity.
             f.cmds[3].color = {0.5f, 1, 0.2f, 0.3f * i};
         }},
        {"a turned copy turns and flips",
         [](Frame& f, int i) {
             f.cmds[6].angle = 30.0f + 41.5f * i;
             f.cmds[6].flip = static_cast<Flip>(i % 4);
         }},
        {"a stretched picture is reached by a change beside it",
         [](Frame& f, int i) { f.cmds[2].dst.w = 30 + 20 * i; }},
        {"a stretched picture changes size", [](Frame& f, int i) { f.cmds[1].dst.h = 50 - 9 * i; }},
        {"a flipped stretched copy appears",
         [](Frame& f, int i) {
             f.cmds.push_back(CopyCmd({60 + i, 20, 50, 22}, {1, 1, 1, 0.7f}, 0, 0, Flip::Horizontal));
         }},
        {"commands are added and removed",
         [](Frame& f, int i) {
             // Odd frames lose a command and gain one while even frames only gain one, so the
             // lists differ in length and later commands shift position.
             if (i % 2) f.cmds.erase(f.cmds.begin() + 2);
             f.cmds.insert(f.cmds.begin() + 4, FillCmd({5 * i, 60, 30, 30}, {0.9f, 0.1f, 0.1f, 0.5f}));
         }},
        {"two overlapping translucent commands swap",
         [](Frame& f, int i) {
             if (i % 2) std::swap(f.cmds[2], f.cmds[3]);
         }},
        {"a clipped copy moves inside its clip",
         [](Frame& f, int i) {
             Cmd c = CopyCmd({80 + 5 * i, 70 + 3 * i, 32, 32}, {1, 1, 1, 1}, 2);
             // The clip stays put while the copy moves by 5 and 3 pixels a frame, so part of the
             // copy is cut off and must not appear outside the clip.
             c.clip = PixelRect{85, 75, 30, 25};
             f.cmds.push_back(c);
         }},
        {"a clip changes around an unchanged copy",
         [](Frame& f, int i) {
             // The copy's own place and texture stay equal; a comparison that ignored clips would
             // find no change.
             f.cmds[3].clip = PixelRect{32 + 3 * i, 52, 10, 10 + i};
         }},
        {"a full-screen cover appears and goes",
         [](Frame& f, int i) {
             // Present in odd frames and gone in even ones, so both hiding the commands beneath
             // and bringing them back are tested.
             if (i % 2) f.cmds.insert(f.cmds.begin() + 4, CoverCmd({0.3f, 0.3f, 0.3f, 1}));
         }},
        {"the clear colour changes",
         [](Frame& f, int i) {
             f.clear = {0.1f * i, 0.2f, 0.3f, 1};
         }},
        {"an additive copy goes",
         [](Frame& f, int i) {
             // An additive copy has brightened what lies beneath, so removing it requires drawing
             // those commands again.
             if (i % 2) f.cmds.pop_back();
         }},
    };
    for (const Case& c : cases) {
        std::vector<Frame> frames{Screen()};
        for (int i = 1; i <= 4; ++i) {
            Frame f = Screen();
            c.change(f, i);
            frames.push_back(f);
        }
        RunFrames(frames, c.name);
    }
}

// Random screens that change a little each frame: every kind of command, clipped or not, in any order.
TEST_F(DrawListDamageTest, ARandomWalkOfChangesDrawnInPartMatchesEveryFrame) {
    // The fixed seed repeats the same sequence, so a failing frame can be reproduced.
    std::mt19937 rng(21);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto colour = [&] {
        const float alphas[] = {1, 1, 0.5f, 0.15f};
        return Color{pick(0, 255) / 255.0f, pick(0, 255) / 255.0f, pick(0, 255) / 255.0f, alphas[pick(0, 3)]};
    };
    auto random = [&]() {
        Cmd c;
        // Two commands in three are copies.
        c.kind = pick(0, 2) ? Cmd::Copy : Cmd::Fill;
        c.color = colour();
        c.texture = pick(0, 3);
        int w = pick(1, 60), h = pick(1, 50);
        if (c.kind == Cmd::Copy && pick(0, 1)) {
            // Must match the texture sizes made in SetUp, in the same order. Half of the copies
            // take this natural size and so are not stretched.
            int sizes[][2] = {{24, 16}, {9, 9}, {32, 32}, {5, 40}};
            w = sizes[c.texture][0];
            h = sizes[c.texture][1];
            if (pick(0, 2) == 0) {
                // The part stays inside the texture: at width 9 it starts at 0 to 4 and is 4 wide,
                // so it ends at 8 or before.
                c.src = PixelRect{pick(0, w / 2), pick(0, h / 2), std::max(1, w / 2), std::max(1, h / 2)};
                w = c.src->w;
                h = c.src->h;
            }
        }
        // Commands may start up to 20 pixels outside the left or top edge and run past the right
        // or bottom one, which tests cutting at the borders.
        c.dst = {pick(-20, kW - 5), pick(-20, kH - 5), w, h};
        const float angles[] = {0, 0, 0, 0, 15, 90, 137.5f, 270};
        c.angle = angles[pick(0, 7)];
        c.flip = pick(0, 4) ? Flip::None : static_cast<Flip>(pick(1, 3));
        c.blend = pick(0, 3) ? Blend::Alpha : Blend::Additive;
        // One command in four is clipped. The clip's width or height may be 0, which hides the
        // command altogether.
        if (pick(0, 3) == 0)
            c.clip = PixelRect{pick(-10, kW - 10), pick(-10, kH - 10), pick(0, 80), pick(0, 60)};
        return c;
    };
    std::vector<Frame> frames;
    Frame f;
    for (int i = 0; i < 25; ++i)
        f.cmds.push_back(random());
    frames.push_back(f);
    for (int frame = 0; frame < 300; ++frame) {
        // Zero changes is a valid draw and gives a frame equal to the last.
        int changes = pick(0, 3);
        for (int k = 0; k < changes; ++k) {
            // Picks an existing command, or 0 when the list is empty. An insertion works at 0 even
            // then; the other edits check first.
            size_t at =
                f.cmds.empty() ? 0 : static_cast<size_t>(pick(0, static_cast<int>(f.cmds.size()) - 1));
            switch (pick(0, 9)) {
                case 0:
                    f.cmds.insert(f.cmds.begin() + static_cast<long>(at), random());
                    break;
                case 1:
                    if (!f.cmds.empty()) f.cmds.erase(f.cmds.begin() + static_cast<long>(at));
                    break;
                case 2:
                    if (at + 1 < f.cmds.size()) std::swap(f.cmds[at], f.cmds[at + 1]);
                    break;
                case 3:
                    if (!f.cmds.empty()) f.cmds[at].color = colour();
                    break;
                case 4:
                    if (!f.cmds.empty()) f.cmds[at].dst.x += pick(-6, 6), f.cmds[at].dst.y += pick(-6, 6);
                    break;
                case 5:
                    if (!f.cmds.empty()) f.cmds[at] = random();
                    break;
                case 6:
                    if (!f.cmds.empty()) f.cmds[at].angle += static_cast<float>(pick(0, 45));
                    break;
                case 7:
                    // Kept rare, because a cover hides all the commands below it and would leave
                    // little to compare.
                    if (pick(0, 5) == 0)
                        f.cmds.insert(f.cmds.begin() + static_cast<long>(at), CoverCmd(colour()));
                    break;
                case 8:
                    // Rare as well, since a new clear colour forces a whole redraw. Alpha is set
                    // back to 1 because colour() may return a translucent one.
                    if (pick(0, 9) == 0) f.clear = colour(), f.clear.a = 1;
                    break;
                default:
                    if (!f.cmds.empty()) f.cmds[at].dst.w = std::max(1, f.cmds[at].dst.w + pick(-5, 5));
                    break;
            }
        }
        frames.push_back(f);
    }
    // Now and then one picture gets new pixels while every command stays the same.
    int partial = RunFrames(frames, "random walk", [&](size_t i, TextureChanges& changed) {
        // Acts on frames 17, 34 and so on up to 289.
        if (i % 17 != 0) return;
        auto px = Pattern(24, 16, static_cast<int>(i));
        SDL_UpdateTexture(textures[0], nullptr, px.data(), 24 * 4);
        // Without this note an unchanged list would show no damage, and the partial drawing would
        // keep the old picture.
        changed.Note(textures[0]);
    });
    // Guards against a pass in which each frame was redrawn whole or had no damage, so that
    // nothing was really compared.
    EXPECT_GT(partial, 0) << "some frames are drawn in part";
}

TEST_F(DrawListDamageTest, TheDamageIsWhereTheChangeIs) {
    Frame before = Screen();
    Frame after = before;
    after.cmds[5].dst.w = 70;  // the bar
    DrawList a = Build(before);
    Damage d = DrawList::Difference(a, Build(after), kW, kH, {});
    ASSERT_FALSE(d.whole);
    ASSERT_EQ(d.areas.size(), 1u);
    // The area joins the old and new bar, 40 and 70 wide, and does not cover just the 30 columns
    // added.
    EXPECT_EQ(d.areas[0], (PixelRect{10, 100, 70, 8}));

    // The label at (30, 50) lies on the stretched picture at (10, 35, 60, 50): the old and the new place of
    // the label, grown to all of the picture.
    after = before;
    after.cmds[3].texture = 3;
    after.cmds[3].dst = {30, 50, 5, 40};
    d = DrawList::Difference(a, Build(after), kW, kH, {});
    ASSERT_EQ(d.areas.size(), 1u);
    // The picture spans rows 35 to 85 and the new label rows 50 to 90, so the union is rows 35 to
    // 90, a height of 55, over the picture's columns 10 to 70.
    EXPECT_EQ(d.areas[0], (PixelRect{10, 35, 60, 55}));

    // The same list: nothing; the same list with a texture that changed: wherever it is drawn.
    EXPECT_TRUE(DrawList::Difference(a, a, kW, kH, {}).areas.empty());
    EXPECT_FALSE(DrawList::Difference(a, a, kW, kH, {}).whole);
    TextureChanges changed;
    changed.Note(textures[1]);
    d = DrawList::Difference(a, a, kW, kH, changed);
    ASSERT_FALSE(d.whole);
    ASSERT_FALSE(d.areas.empty());
    int64_t area = 0;
    for (const PixelRect& r : d.areas)
        area += int64_t{r.w} * r.h;
    // The limit is 2400 pixels, so redrawing large parts of the screen for two small copies would
    // fail.
    EXPECT_LT(area, kW * kH / 8);
    for (const DrawCommand& c : a.commands()) {
        if (c.texture != textures[1]) continue;
        PixelRect b = DrawList::Bounds(c, kW, kH);
        bool held = false;
        // One area must hold the copy's full bounds by itself; several areas covering it together
        // do not count.
        for (const PixelRect& r : d.areas)
            held = held || (r.x <= b.x && r.y <= b.y && r.x + r.w >= b.x + b.w && r.y + r.h >= b.y + b.h);
        EXPECT_TRUE(held) << "a copy of the changed texture at " << c.dst.x << "," << c.dst.y;
    }

    // Under a full-screen cover nothing shows, whatever changes there.
    Frame covered = before;
    // At index 6 the cover hides commands 0 to 5, while the last two are still drawn over it.
    covered.cmds.insert(covered.cmds.begin() + 6, CoverCmd({0.3f, 0.3f, 0.3f, 1}));
    Frame coveredAfter = covered;
    coveredAfter.cmds[3].dst.x += 20;
    // Removing the first command also shifts the cover's index, so hidden commands must be ruled
    // out even when the lists no longer line up.
    coveredAfter.cmds.erase(coveredAfter.cmds.begin());
    d = DrawList::Difference(Build(covered), Build(coveredAfter), kW, kH, {});
    EXPECT_FALSE(d.whole);
    EXPECT_TRUE(d.areas.empty());

    // Whole: a new clear colour, too many changed textures, and a list that does not hide the last frame.
    after = before;
    after.clear = {0, 0, 0, 1};
    EXPECT_TRUE(DrawList::Difference(Build(before), Build(after), kW, kH, {}).whole);
    // The loop notes one texture more than kMax. The addresses are made up and merely serve as
    // distinct values; no texture stands behind them.
    TextureChanges many;
    for (size_t i = 0; i <= TextureChanges::kMax; ++i)
        many.Note(reinterpret_cast<SDL_Texture*>(0x1000 + 16 * i));
    EXPECT_TRUE(many.all());
    EXPECT_TRUE(DrawList::Difference(a, a, kW, kH, many).whole);
    Frame open = before;
    // Without a clear the first command covers just the top 30 rows, so the last frame could show
    // through and a partial drawing cannot be relied on.
    open.cleared = false;
    Frame openAfter = open;
    openAfter.cmds[5].dst.w = 60;
    EXPECT_TRUE(DrawList::Difference(Build(open), Build(openAfter), kW, kH, {}).whole);
}

}  // namespace
