/*
 * Builds the archive with libzip in a growable memory buffer, then reads the finished bytes back
 * out of that buffer. Time stamp, compression level and file mode are set explicitly for each
 * entry, so nothing about the source files except name and content reaches the archive. Failures
 * leave through one lambda that fills `error` when the caller gave one.
 */
#include "DeterministicZip.h"

#include <zip.h>

#include <cstdio>
#include <memory>

namespace {

// 2020-01-01 00:00:00 in MS-DOS form, set directly so the local time zone plays no part.
constexpr zip_uint16_t kDosTime = 0;
// Years count from 1980 in the top bits, then month, then day: (40 << 9) | (1 << 5) | 1 = 0x5021.
constexpr zip_uint16_t kDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;

// Copies the text before zip_error_fini, which may free the string it points to.
std::string ZipErrorText(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

}  // namespace

std::optional<std::string> DeterministicZip::Build(const std::map<std::string, std::string>& entries,
                                                   std::string* error) {
    auto fail = [&](const std::string& message) -> std::optional<std::string> {
        if (error) *error = message;
        return std::nullopt;
    };
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!buffer) return fail("cannot create a zip buffer: " + ZipErrorText(&zerr));
    // NOTE: the buffer outlives the archive handle so its bytes can be read after zip_close.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, &zip_source_free);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
    if (!archive) return fail("cannot open a zip archive: " + ZipErrorText(&zerr));
    // The archive takes over one reference and zip_close drops it; this second one belongs to
    // `keep`.
    zip_source_keep(buffer);
    for (auto& [name, content] : entries) {
        // The 0 means libzip neither copies nor frees the content, so `entries` must stay
        // unchanged until zip_close has read it.
        zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
        zip_int64_t index = data ? zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // Only a successful zip_file_add takes ownership of the source.
            if (data) zip_source_free(data);
            // Read the message first: zip_discard frees the archive that holds it.
            std::string text = zip_strerror(archive);
            zip_discard(archive);
            return fail("cannot add '" + name + "': " + text);
        }
        auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_dostime(archive, i, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0) {
            std::string text = zip_strerror(archive);
            zip_discard(archive);
            return fail("cannot set the attributes of '" + name + "': " + text);
        }
    }
    if (zip_close(archive) != 0) {
        std::string text = zip_strerror(archive);
        zip_discard(archive);
        return fail("cannot write the zip archive: " + text);
    }
    if (zip_source_open(buffer) != 0) return fail("cannot read the zip archive back");
    zip_source_seek(buffer, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    // A failed tell gives -1, which leaves `bytes` empty and `read` 0, so the comparison below
    // reports the failure.
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    zip_int64_t read = bytes.empty() ? 0 : zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (read != size) return fail("cannot read the zip archive back");
    return bytes;
}
