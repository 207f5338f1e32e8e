/*
 * Builds a zip in memory from named files, saves it, turns bytes into base64 text and unpacks such
 * a zip again. Write gets its data from Bytes, while Base64 and Read each take finished bytes from
 * the caller. Failure in Bytes shows as an empty string and in Read as an empty list, so neither
 * returns a partial result.
 */
#include "platform/diagnostics/SupportArchive.h"

#include <sodium.h>
#include <zip.h>

#include <memory>

#include "platform/io/Files.h"

namespace platform {

std::string SupportArchive::Bytes(const std::vector<ExportFile>& files) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer) return {};
    // Kept past zip_close, which would otherwise free it, so the finished bytes can be read back.
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, zip_source_free);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    if (!archive) return {};
    for (const ExportFile& f : files) {
        // The last argument 0 leaves ownership with the caller: libzip only points at f.bytes and
        // reads it during zip_close, so `files` must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, f.bytes.data(), f.bytes.size(), 0);
        // A successful add hands `data` to the archive; after a failed one it is still ours to
        // free. With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry.
        if (!data || zip_file_add(archive, f.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (data) zip_source_free(data);
            zip_discard(archive);
            return {};
        }
    }
    // The entries are read and compressed here, not in the loop above. A failed close leaves the
    // archive open, hence the discard.
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        return {};
    }
    if (zip_source_open(buffer) < 0) return {};
    std::string bytes;
    char chunk[1 << 14];
    zip_int64_t n;
    while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(n));
    zip_source_close(buffer);
    // Zero marks the end and a negative count an error, in which case the bytes gathered so far
    // are dropped.
    return n < 0 ? std::string{} : bytes;
}

std::string SupportArchive::Write(const std::filesystem::path& file, const std::vector<ExportFile>& files) {
    std::string bytes = Bytes(files);
    if (bytes.empty()) return "压缩失败";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string why;
    Files::WriteOptions options;
    options.mode = 0600;
    if (Files::Write(file, bytes, options, &why) != Files::WriteResult::Written) return why;
    return {};
}

std::string SupportArchive::Base64(const std::string& bytes) {
    constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
    // The encoded length counts a terminating NUL: 3 bytes give 4 characters plus 1, so 5 here and
    // 4 after the resize.
    std::string out(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), kVariant);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::vector<ExportFile> SupportArchive::Read(const std::string& bytes) {
    std::vector<ExportFile> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) return out;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, nullptr);
    if (!archive) {
        // The archive takes over the source only when opening succeeds; from then on zip_close
        // releases it.
        zip_source_free(source);
        return out;
    }
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!f || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) < 0) {
            if (f) zip_fclose(f);
            out.clear();
            break;
        }
        std::string data(static_cast<size_t>(st.size), '\0');
        zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        // A short or failed read (-1) empties the whole list, so callers get every entry or none.
        if (got != static_cast<zip_int64_t>(data.size())) {
            out.clear();
            break;
        }
        out.push_back({st.name, std::move(data)});
    }
    zip_close(archive);
    return out;
}

}  // namespace platform
