// SPDX-License-Identifier: GPL-3.0-or-later
// See ArchiveExtract.h.
#include "ArchiveExtract.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace ostrel::rebuild {

namespace fs = std::filesystem;

namespace {

// Walks the entries of a zip in index order and writes the acceptable ones into a single flat
// folder. An entry has to pass the checks on its name, on links and on an existing target before
// its bytes are copied. One that fails a check, or whose copy fails, leaves a line in the problems
// and the loop goes on; one without a base name is skipped silently. Only an archive that cannot
// be opened, or a progress callback that returns false, ends the run early and marks the result
// broken.
struct ZipCloser {
    // Discarded rather than closed: the archive is opened for reading only, so there are no
    // changes to write back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

/// The entry's base name, or empty when it names no plain file of its own (a folder, "..").
std::string baseName(const std::string& entry)
{
    // Both separators count, as in climbsOut(): logs\a.log gives a.log, while logs/ has nothing
    // after its last separator and gives an empty name.
    const size_t slash = entry.find_last_of("/\\");
    std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    return name;
}

/// An absolute name or one that climbs with "..": written by no archiver of logs, only by a
/// hostile or broken one.
bool climbsOut(const std::string& entry)
{
    // The colon test catches drive names such as C:\a.log, where index 1 holds the colon.
    if (entry.starts_with('/') || entry.starts_with('\\') || (entry.size() > 1 && entry[1] == ':'))
        return true;
    size_t start = 0;
    // Each part between separators is compared whole, so a/../b is refused at its second part
    // while a..b passes. After a trailing separator start equals the size, which substr still
    // accepts and answers with an empty part.
    while (start <= entry.size()) {
        const size_t end = entry.find_first_of("/\\", start);
        const std::string part = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

/// Unix file types kept in the entry's external attributes: a link is not extracted.
bool isLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as no link; writeEntry() then stores the entry's bytes
    // in a regular file.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // The upper 16 bits hold the Unix mode, and the mask keeps its file type: 0120777 gives
    // 0120000, a symbolic link, while 0100644 gives 0100000, a regular file.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
}

/// Copies the entry into a new file; false (and the file removed) on any failure.
bool writeEntry(zip_t* archive, zip_uint64_t index, const fs::path& target, std::string& why)
{
    // Opened before the target is created, so an entry that cannot be opened leaves no empty file
    // behind.
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        why = zip_strerror(archive);
        return false;
    }
    // O_EXCL: never over a file that is there, also one that appeared meanwhile.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0640);
    // Returns without the removal below, since the file in the way may be one that was there
    // before.
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
        if (got < 0) {
            why = zip_file_strerror(entry.get());
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // write() may take less than it was given: of 65536 bytes read, 40000 written leaves 25536
        // for the next turn. An interrupted call is simply repeated.
        for (zip_int64_t done = 0; done < got;) {
            const ssize_t wrote = ::write(fd, buffer + done, size_t(got - done));
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                why = std::strerror(errno);
                ok = false;
                break;
            }
            done += wrote;
        }
        if (!ok)
            break;
    }
    // Closing comes first in the condition so that it happens after a failed copy too; its own
    // error counts only when no earlier reason is held in why.
    if (::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::error_code code;
        fs::remove(target, code);
    }
    return ok;
}

}  // namespace

ExtractResult extractArchive(const fs::path& archive, const fs::path& into, const ExtractProgress& progress)
{
    ExtractResult result;
    int error = 0;
    // ZIP_CHECKCONS adds consistency checks at opening, so an archive that contradicts itself
    // fails here, before a file is written.
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        result.problems.push_back(archive.string() + " cannot be read: " + zip_error_strerror(&details));
        zip_error_fini(&details);
        result.broken = true;
        return result;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(zip.get(), zip_uint64_t(i), 0);
        const std::string entry = rawName ? rawName : "";
        const std::string name = baseName(entry);
        if (name.empty())
            continue;  // a folder entry
        if (climbsOut(entry)) {
            result.problems.push_back(
                "The entry \"" + entry + "\" of " + archive.string() + " points outside its folder; passed over");
            continue;
        }
        // Only a note: the entry still goes on to be extracted under its base name.
        if (name != entry)
            result.problems.push_back(
                "The entry \"" + entry + "\" of " + archive.string() + " names a folder; it is read as " + name);
        if (isLink(zip.get(), zip_uint64_t(i))) {
            result.problems.push_back("The entry \"" + entry + "\" of " + archive.string() + " is a link; passed over");
            continue;
        }
        const fs::path target = into / name;
        std::error_code code;
        // symlink_status does not follow links, so a dangling link also counts as existing. Two
        // entries with one base name meet here too: after a.log, logs/a.log is passed over.
        if (fs::exists(fs::symlink_status(target, code))) {
            result.problems.push_back("The entry \"" + entry + "\" of " + archive.string() +
                " is not extracted: " + target.string() + " exists");
            continue;
        }
        // The percent counts entries already dealt with, not bytes: before the fourth of four
        // entries it is 3 * 100 / 4 = 75. On an abort the files written so far stay in the result
        // for the caller to remove.
        if (progress && !progress(name, int((i * 100) / std::max<zip_int64_t>(count, 1)))) {
            result.broken = true;
            return result;
        }
        std::string why;
        if (!writeEntry(zip.get(), zip_uint64_t(i), target, why)) {
            result.problems.push_back(
                "The entry \"" + entry + "\" of " + archive.string() + " cannot be extracted: " + why);
            continue;
        }
        result.files.push_back(target);
    }
    // The closing call has an empty name, and its answer is ignored because nothing is left to
    // abort.
    if (progress)
        (void)progress({}, 100);
    return result;
}

}  // namespace ostrel::rebuild
