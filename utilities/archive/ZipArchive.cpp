// SPDX-License-Identifier: GPL-3.0-or-later
// See ZipArchive.h.
#include "ZipArchive.h"

#include <zip.h>

#include <fstream>
#include <memory>
#include <set>

namespace ostrel::archive {

namespace {

namespace fs = std::filesystem;

struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

values::Error zipError(const fs::path& archive, const std::string& what, const char* reason)
{
    return values::Error{values::ERR_PATH_ACCESS, what + " " + archive.string() + ": " + (reason ? reason : "failed")};
}

ZipHandle openArchive(const fs::path& archive, int flags, std::string& reason)
{
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), flags, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        reason = zip_error_strerror(&error);
        zip_error_fini(&error);
    }
    return ZipHandle(zip);
}

/// The base name, numbered before its extension until the archive does not hold it yet.
std::string freeEntryName(const fs::path& file, std::set<std::string>& taken)
{
    const std::string name = file.filename().string();
    if (taken.insert(name).second)
        return name;
    const std::string stem = file.stem().string();
    const std::string ext = file.extension().string();
    for (int n = 1;; ++n) {
        std::string numbered = stem + "~" + std::to_string(n) + ext;
        if (taken.insert(numbered).second)
            return numbered;
    }
}

struct ProgressState {
    const ZipProgress* progress;
    bool aborted = false;
};

}  // namespace

values::Result<void> addToArchive(const fs::path& archive, std::vector<ZipMember>& members, const ZipProgress& progress)
{
    std::string reason;
    ZipHandle zip = openArchive(archive, ZIP_CREATE, reason);
    if (!zip)
        return zipError(archive, "Cannot open", reason.c_str());
    std::set<std::string> taken;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t n = 0; n < count; ++n)
        if (const char* name = zip_get_name(zip.get(), zip_uint64_t(n), 0))
            taken.insert(name);
    for (ZipMember& member : members) {
        zip_source_t* source = zip_source_file(zip.get(), member.file.c_str(), 0, -1);  // to the end
        if (!source)
            return zipError(archive, "Cannot read " + member.file.string() + " for", zip_strerror(zip.get()));
        member.entry = freeEntryName(member.file, taken);
        const zip_int64_t index = zip_file_add(zip.get(), member.entry.c_str(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            return zipError(archive, "Cannot add " + member.file.string() + " to", zip_strerror(zip.get()));
        }
        // Keep the log's own time in the entry, so an extracted log shows when it was written.
        std::error_code ec;
        const auto written = fs::last_write_time(member.file, ec);
        if (!ec) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::file_clock::to_sys(written).time_since_epoch());
            (void)zip_file_set_mtime(zip.get(), zip_uint64_t(index), time_t(seconds.count()), 0);
        }
    }
    ProgressState state{&progress};
    if (progress) {
        zip_register_progress_callback_with_state(
            zip.get(), 0.01,
            [](zip_t*, double done, void* ud) {
                auto* s = static_cast<ProgressState*>(ud);
                if (!(*s->progress)(int(done * 100)))
                    s->aborted = true;
            },
            nullptr, &state);
        zip_register_cancel_callback_with_state(
            zip.get(), [](zip_t*, void* ud) { return static_cast<ProgressState*>(ud)->aborted ? 1 : 0; }, nullptr,
            &state);
    }
    if (zip_close(zip.get()) != 0) {
        if (state.aborted)
            return values::Error{ERR_ZIP_ABORTED, "Archiving aborted: " + archive.string()};
        return zipError(archive, "Cannot write", zip_strerror(zip.get()));  // the handle still owns it
    }
    (void)zip.release();  // closed
    return {};
}

values::Result<std::string> readEntry(const fs::path& archive, const std::string& entry)
{
    std::string reason;
    ZipHandle zip = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS, reason);
    if (!zip)
        return zipError(archive, "Cannot open", reason.c_str());
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip.get(), entry.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return zipError(archive, "No entry " + entry + " in", zip_strerror(zip.get()));
    zip_file_t* file = zip_fopen(zip.get(), entry.c_str(), 0);
    if (!file)
        return zipError(archive, "Cannot open " + entry + " in", zip_strerror(zip.get()));
    std::string bytes(size_t(st.size), '\0');
    // libzip checks the entry's CRC when the whole entry has been read.
    const zip_int64_t got = zip_fread(file, bytes.data(), st.size);
    char extra;
    const zip_int64_t tail = zip_fread(file, &extra, 1);
    const bool ok = got == zip_int64_t(st.size) && tail == 0;
    zip_fclose(file);
    if (!ok)
        return zipError(archive, "Cannot read " + entry + " back from", "checksum or length differs");
    return bytes;
}

bool entryEquals(const fs::path& archive, const std::string& entry, const fs::path& file)
{
    std::string reason;
    ZipHandle zip = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS, reason);
    if (!zip)
        return false;
    zip_file_t* stored = zip_fopen(zip.get(), entry.c_str(), 0);
    if (!stored)
        return false;
    std::ifstream onDisk(file, std::ios::binary);
    // Logs can be large: both sides are compared a block at a time. libzip checks the entry's CRC
    // when its last byte has been read.
    constexpr size_t BLOCK = 1 << 16;
    std::string a(BLOCK, '\0'), b(BLOCK, '\0');
    bool same = bool(onDisk);
    while (same) {
        const zip_int64_t got = zip_fread(stored, a.data(), BLOCK);
        onDisk.read(b.data(), std::streamsize(BLOCK));
        const std::streamsize read = onDisk.gcount();
        if (got < 0 || got != read || a.compare(0, size_t(got), b, 0, size_t(read)) != 0)
            same = false;
        else if (got == 0)
            break;
    }
    zip_fclose(stored);
    return same;
}

std::vector<std::string> entryNames(const fs::path& archive)
{
    std::vector<std::string> names;
    std::string reason;
    ZipHandle zip = openArchive(archive, ZIP_RDONLY, reason);
    if (!zip)
        return names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t n = 0; n < count; ++n)
        if (const char* name = zip_get_name(zip.get(), zip_uint64_t(n), 0))
            names.emplace_back(name);
    return names;
}

}  // namespace ostrel::archive
