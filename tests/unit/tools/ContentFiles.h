// Reading what the content generators wrote into the packages: whole files, PNG
// pictures as RGBA pixels and PCM WAV sounds.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace content_files {

inline std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[static_cast<size_t>((y * w + x) * 4)]; }
};

// The picture as RGBA rows without padding; empty (and a failure) when it does
// not load.
inline Pixels Decode(const std::filesystem::path& file) {
    Pixels out;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    EXPECT_NE(loaded, nullptr) << file << ": " << IMG_GetError();
    if (!loaded) return out;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    out.w = s->w;
    out.h = s->h;
    out.rgba.resize(static_cast<size_t>(s->w * s->h * 4));
    for (int y = 0; y < s->h; ++y)
        std::copy_n(static_cast<uint8_t*>(s->pixels) + y * s->pitch, s->w * 4,
                    &out.rgba[static_cast<size_t>(y * s->w * 4)]);
    SDL_FreeSurface(s);
    return out;
}

struct Wav {
    int rate = 0, channels = 0, bits = 0;
    std::vector<float> samples;  // 16-bit samples scaled to -1..1, channels interleaved
    // The plainest layout: the data follows a 44-byte header directly and runs to
    // the end of the file.
    bool bare = false;
    float seconds() const {
        return rate && channels ? static_cast<float>(samples.size()) / static_cast<float>(rate * channels)
                                : 0;
    }
};

// Walks the RIFF chunks, so that a writer's extra chunks (a LIST of tags, say)
// are skipped. A file that is no WAV at all is a failure and gives an empty
// Wav.
inline Wav ReadWav(const std::filesystem::path& file) {
    std::string b = Read(file);
    Wav w;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << file << " is no WAV file";
        return w;
    }
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = u32(at + 4);
        if (b.compare(at, 4, "fmt ") == 0 && at + 24 <= b.size()) {
            w.channels = u16(at + 10);
            w.rate = static_cast<int>(u32(at + 12));
            w.bits = u16(at + 22);
        } else if (b.compare(at, 4, "data") == 0) {
            size_t from = at + 8, n = std::min<size_t>(size, b.size() - from) / 2;
            for (size_t i = 0; i < n; ++i)
                w.samples.push_back(static_cast<int16_t>(u16(from + 2 * i)) / 32768.0f);
            w.bare = from == 44 && from + size == b.size();
        }
        at += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return w;
}

}  // namespace content_files
