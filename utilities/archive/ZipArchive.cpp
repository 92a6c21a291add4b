// SPDX-License-Identifier: GPL-3.0-or-later
// See ZipArchive.h.
#include "ZipArchive.h"

#include "platform/PosixFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>

namespace ostrel::archive {

namespace {

namespace fs = std::filesystem;

// Adds log files to a ZIP archive through libzip and reads the archive back for checking. Adding
// recovers the archive, opens every input, then opens the archive and queues each file under a
// free entry name; zip_close then compresses and writes the data. The readers open the archive
// again, read-only, so they see what a finished session left. addToArchive and readEntry return an
// error with libzip's reason, while entryMatches answers false and entryNames an empty list.
struct ZipCloser {
    // Discarding, unlike zip_close, writes nothing, so an early return drops the queued additions.
    // A handle that zip_close has already freed must be released first.
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

values::Error zipError(const fs::path& archive, const std::string& what, const char* reason)
{
    return values::Error{values::ERR_PATH_ACCESS, what + " " + archive.string() + ": " + (reason ? reason : "failed")};
}

// A failed open gives an empty handle and fills reason; a successful one leaves reason alone. The
// text is copied before zip_error_fini frees the error's storage.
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
    // insert both tests and reserves the name, so a later member of the same session cannot get it
    // either. With ex0101.log and ex0101~1.log taken, the loop below fails at n = 1 and returns
    // ex0101~2.log.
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

// Joins two libzip callbacks: the progress one returns nothing, so it can only record a refusal
// here, and the cancel one turns the flag into a stop.
struct ProgressState {
    const ZipProgress* progress;
    bool aborted = false;
};

/// The file, opened now so a file that cannot be read is named before the archive is touched.
values::Result<FILE*> openMember(const fs::path& file)
{
    FILE* opened = std::fopen(file.c_str(), "rbe");
    if (!opened)
        return platform::fileError(ERR_ZIP_UNREADABLE, file, "Cannot read", errno);
    return opened;
}

}  // namespace

values::Result<void> addToArchive(
    const fs::path& archive, std::vector<ZipMember>& members, const ZipProgress& progress, const ZipSteps& steps)
{
    if (auto recovered = recoverArchive(archive); !recovered)
        return recovered.error();
    std::vector<std::unique_ptr<FILE, int (*)(FILE*)>> files;
    // One member that cannot be opened ends the session before any entry is queued; the vector
    // closes the files opened so far.
    for (const ZipMember& member : members) {
        auto opened = openMember(member.file);
        if (!opened)
            return opened.error();
        files.emplace_back(*opened, &std::fclose);
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = archiveFileSource(archive, steps, &error);
    zip_t* opened = source ? zip_open_from_source(source, ZIP_CREATE, &error) : nullptr;
    if (!opened) {
        // After a failed open the source still belongs to the caller; after a successful one the
        // archive owns it. The message is built before zip_error_fini, which frees the text.
        if (source)
            zip_source_free(source);
        const values::Error failed = zipError(archive, "Cannot open", zip_error_strerror(&error));
        zip_error_fini(&error);
        return failed;
    }
    zip_error_fini(&error);
    ZipHandle zip(opened);
    std::set<std::string> taken;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t n = 0; n < count; ++n)
        if (const char* name = zip_get_name(zip.get(), zip_uint64_t(n), 0))
            taken.insert(name);
    for (size_t m = 0; m < members.size(); ++m) {
        ZipMember& member = members[m];
        zip_source_t* data = zip_source_filep(zip.get(), files[m].get(), 0, -1);  // to the end
        if (!data)
            return zipError(archive, "Cannot read " + member.file.string() + " for", zip_strerror(zip.get()));
        (void)files[m].release();  // the source closes it
        // The name is set while the addition is only queued, so it refers to a stored entry only
        // when this function returns success.
        member.entry = freeEntryName(member.file, taken);
        const zip_int64_t index = zip_file_add(zip.get(), member.entry.c_str(), data, 0);
        // Until zip_file_add succeeds the source is still ours to free, and freeing it also closes
        // the log file.
        if (index < 0) {
            zip_source_free(data);
            return zipError(archive, "Cannot add " + member.file.string() + " to", zip_strerror(zip.get()));
        }
        (void)zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, DEFLATE_LEVEL);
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
    // An empty function must not be called, so without one no callbacks are registered. libzip
    // reports a fraction, so 0.25 becomes 25 percent. state must stay alive through zip_close,
    // which makes the calls.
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
    // A failed close leaves the handle open, so its error text can still be read before the
    // destructor discards it. A successful close frees it, and a second free would follow without
    // the release.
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
    // Asking for one more byte must yield 0: this proves that the entry ends at its recorded size
    // and takes the read to the end, where a checksum mismatch shows as an error.
    char extra;
    const zip_int64_t tail = zip_fread(file, &extra, 1);
    const bool ok = got == zip_int64_t(st.size) && tail == 0;
    zip_fclose(file);
    if (!ok)
        return zipError(archive, "Cannot read " + entry + " back from", "checksum or length differs");
    return bytes;
}

bool entryMatches(const fs::path& archive, const std::string& entry, const fs::path& file)
{
    std::string reason;
    ZipHandle zip = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS, reason);
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks the fields it could fill in valid, so a missing size or CRC counts as no match
    // instead of comparing an unset value.
    if (!zip || zip_stat(zip.get(), entry.c_str(), 0, &st) != 0 ||
        (st.valid & (ZIP_STAT_SIZE | ZIP_STAT_CRC)) != (ZIP_STAT_SIZE | ZIP_STAT_CRC))
        return false;
    const platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    // Logs can be large: read a block at a time.
    std::vector<unsigned char> block(1 << 20);
    // Each block continues the running CRC, so the block size does not affect the result. An empty
    // file ends with size 0 and CRC 0, which matches an empty entry.
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        crc = crc32(crc, block.data(), uInt(n));
        size += uint64_t(n);
    }
    return size == st.size && crc == st.crc;
}

std::vector<std::string> entryNames(const fs::path& archive)
{
    std::vector<std::string> names;
    std::string reason;
    // An archive that is missing or does not open gives the same empty list as one without
    // entries.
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
