// Opening an asset archive from memory with its CRC checked, then reading every entry: the path a
// downloaded content package takes before its assets are decoded.
#include <benchmark/benchmark.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/ArchiveFile.h"
#include "platform/assets/MemoryStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stand-ins for real content: incompressible "images" stored as they are, and text-like data deflated to
// roughly a third, about 4 MB of archive in all.
Bytes Content(size_t size, uint32_t seed, uint32_t distinct) {
    Bytes bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>((seed >> 24) % distinct);
    }
    return bytes;
}

struct Fixture {
    std::vector<Bytes> entries;
    Bytes zip;
    uint32_t crc = 0;
};

const Fixture& MakeFixture() {
    static const Fixture fixture = [] {
        Fixture f;
        for (uint32_t i = 0; i < 4; ++i)
            f.entries.push_back(Content(640 << 10, i + 1, 256));
        for (uint32_t i = 0; i < 4; ++i)
            f.entries.push_back(Content(1 << 20, i + 11, 4));

        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_t* zip = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
        if (!zip) {
            std::fprintf(stderr, "cannot create the archive: %s\n", zip_error_strerror(&error));
            std::abort();
        }
        // Keep the buffer alive past zip_close, which is when the archive bytes land in it.
        zip_source_keep(buffer);
        for (size_t i = 0; i < f.entries.size(); ++i) {
            const Bytes& e = f.entries[i];
            std::string name = "content/asset" + std::to_string(i) + (i < 4 ? ".png" : ".json");
            zip_int64_t index =
                zip_file_add(zip, name.c_str(), zip_source_buffer(zip, e.data(), e.size(), 0), 0);
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     i < 4 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        }
        zip_stat_t st;
        if (zip_close(zip) != 0 || zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0) {
            std::fprintf(stderr, "cannot finish the archive\n");
            std::abort();
        }
        f.zip.resize(st.size);
        if (zip_source_read(buffer, f.zip.data(), f.zip.size()) != static_cast<zip_int64_t>(f.zip.size())) {
            std::fprintf(stderr, "cannot read the archive back\n");
            std::abort();
        }
        zip_source_close(buffer);
        zip_source_free(buffer);
        zip_error_fini(&error);
        f.crc = static_cast<uint32_t>(crc32_z(0, f.zip.data(), f.zip.size()));
        return f;
    }();
    return fixture;
}

void OpenAndReadAll(benchmark::State& state) {
    const Fixture& fixture = MakeFixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto stream = std::make_unique<platform::MemoryStream>(fixture.zip);
        state.ResumeTiming();

        std::string error;
        auto archive = platform::ArchiveFile::OpenStream(std::move(stream), fixture.crc, 64 << 10, &error);
        bool ok = archive != nullptr;
        for (const auto& name : ok ? archive->Names() : std::vector<std::string>{}) {
            auto bytes = archive->Read(name, &error);
            if (!bytes) {
                ok = false;
                break;
            }
            benchmark::DoNotOptimize(bytes->data());
        }
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    // Archive bytes taken in per second; each of them is read once for the CRC and once more for its entry.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.zip.size()));
    state.counters["archive_bytes"] = static_cast<double>(fixture.zip.size());
}

BENCHMARK(OpenAndReadAll)->Unit(benchmark::kMillisecond);

}  // namespace
