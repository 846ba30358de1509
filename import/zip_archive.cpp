// See zip_archive.h: libzip over a buffer.
#include "import/zip_archive.h"

#include <zip.h>

// libzip reads the caller's buffer in place and is not asked to free it (the 0), so data must stay
// valid for as long as this archive is open.
ZipArchive::ZipArchive(const uint8_t* data, size_t size)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        // When the open fails the source still belongs to the caller and is freed here; on success
        // zip_close in the destructor frees it with the archive.
        if (!archive_) zip_source_free(source);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive()
{
    if (archive_) zip_close(archive_);
}

long long ZipArchive::Count() const
{
    // An archive that did not open reports 0 entries, and Find reports -1, so callers need not
    // check open() first.
    return archive_ ? zip_get_num_entries(archive_, 0) : 0;
}

std::string ZipArchive::Name(long long index) const
{
    const char* name = archive_ ? zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0) : nullptr;
    return name ? name : "";
}

long long ZipArchive::Find(const char* name) const
{
    return archive_ ? zip_name_locate(archive_, name, 0) : -1;
}

bool ZipArchive::Read(long long index, size_t limit, std::string& out) const
{
    zip_file_t* f = archive_ && index >= 0 ? zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0) : nullptr;
    if (!f) return false;
    out.clear();
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) {
        // The limit is checked before each chunk is appended; with limit 100000 the second
        // 65536-byte chunk would make 131072 and the read fails, leaving the first chunk in out.
        if (out.size() + static_cast<size_t>(n) > limit) {
            zip_fclose(f);
            return false;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    zip_fclose(f);
    // zip_fread returns a negative count on damaged data, which ends the loop with n < 0 and so
    // gives false.
    return n == 0;
}
