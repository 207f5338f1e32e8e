#pragma once
// Small valid files of the kinds a web request decodes: a PNG, MPEG audio and an asset archive.
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace platform::test {

// A width x height PNG of one colour.
inline std::string Png(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 40, 120, 200, 255));
    std::string buffer(64 * 1024, '\0');
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    IMG_SavePNG_RW(surface, rw, 0);
    buffer.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return buffer;
}

// A few silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono).
inline std::string Mp3() {
    std::string out;
    for (int i = 0; i < 20; ++i) {
        std::string frame(417, '\0');
        frame[0] = static_cast<char>(0xFF);
        frame[1] = static_cast<char>(0xFB);
        frame[2] = static_cast<char>(0x90);
        frame[3] = static_cast<char>(0xC4);
        out += frame;
    }
    return out;
}

// An asset archive of the named entries.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    static int counter = 0;
    auto file = std::filesystem::temp_directory_path() /
                ("tervane-web-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".zip");
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, bytes] : entries)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), ZIP_FL_ENC_UTF_8);
    zip_close(z);
    std::ifstream in(file, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    std::filesystem::remove(file);
    return out.str();
}

}  // namespace platform::test
