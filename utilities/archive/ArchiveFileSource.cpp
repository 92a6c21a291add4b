// SPDX-License-Identifier: GPL-3.0-or-later
// See ArchiveFileSource.h. libzip drives the source through its commands: OPEN/READ/SEEK/STAT
// read the old archive; BEGIN_WRITE starts a whole new file (temporary, renamed at COMMIT_WRITE);
// BEGIN_WRITE_CLONING(offset) keeps the archive's first `offset` bytes and writes after them in
// place (undo file first); ROLLBACK_WRITE undoes either.
#include "ArchiveFileSource.h"

#include "platform/AtomicFile.h"
#include "platform/PosixFile.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::archive {

namespace {

namespace fs = std::filesystem;
using platform::FileDescriptor;

// Gives libzip a source whose writes can be undone. archiveFileSource() wraps a Source, and
// libzip's commands arrive at call(), which passes them to the begin, write, commit and rollback
// steps. An in-place session saves its undo record before it touches the archive, a whole one
// works on a temporary file, and closeWrite() ends both. An undo file still on disk marks an
// unfinished in-place session, which recoverArchive() takes back before the archive is used again.
constexpr std::string_view UNDO_MAGIC = "OSTREL-ARCHIVE-UNDO 1\n";

// Reads exactly length bytes or fails. pread may return fewer bytes than asked or be interrupted
// by a signal, hence the loop; reaching the end of the file early counts as failure.
bool readAt(int fd, void* data, size_t length, uint64_t offset)
{
    auto* bytes = static_cast<char*>(data);
    while (length > 0) {
        const ssize_t n = ::pread(fd, bytes, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

// The same loop for writing. A write of no bytes sets no errno of its own, so it is given as a
// full disk and the callers have a reason to report.
bool writeAt(int fd, const void* data, size_t length, uint64_t offset)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, bytes, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        length -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

/// The undo record: where the kept part ends, the old length, and the old bytes after the kept part.
struct Undo {
    // The first byte the session may overwrite; the bytes before it stay as they are.
    uint64_t offset = 0;
    uint64_t length = 0;
    // Holds exactly length - offset bytes, which parseUndo() checks.
    std::string tail;
};

// The tail is raw bytes and may hold newlines, so it comes last, after the two numbers on lines of
// their own. With offset 900 and length 1000 it is 100 bytes long.
std::string undoText(const Undo& undo)
{
    return std::string(UNDO_MAGIC) + std::to_string(undo.offset) + "\n" + std::to_string(undo.length) + "\n" +
        undo.tail;
}

std::optional<Undo> parseUndo(std::string_view text)
{
    if (text.substr(0, UNDO_MAGIC.size()) != UNDO_MAGIC)
        return std::nullopt;
    text.remove_prefix(UNDO_MAGIC.size());
    Undo undo;
    // Each number must fill its line: from_chars has to stop exactly at the newline, so "90x" is
    // refused.
    for (uint64_t* number : {&undo.offset, &undo.length}) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos ||
            std::from_chars(text.data(), text.data() + end, *number).ptr != text.data() + end)
            return std::nullopt;
        text.remove_prefix(end + 1);
    }
    // The undo file is written atomically, so a tail of another length is not one of ours.
    if (undo.length < undo.offset || text.size() != undo.length - undo.offset)
        return std::nullopt;
    undo.tail = std::string(text);
    return undo;
}

/// Puts the old bytes back and the old length, and flushes the archive.
values::Result<void> restore(const fs::path& archive, int fd, const Undo& undo)
{
    // The bytes go back first, then the length, then the flush, and only after that may the undo
    // file be dropped. Running it twice gives the same archive, so a restore that was itself cut
    // short can be repeated from the same record.
    if (!writeAt(fd, undo.tail.data(), undo.tail.size(), undo.offset) || ::ftruncate(fd, off_t(undo.length)) != 0 ||
        ::fsync(fd) != 0)
        return platform::fileError(values::ERR_DEVICE_IO, archive, "Cannot undo the unfinished session of", errno);
    return {};
}

/// Removes the undo file once what it guarded is on disk; the folder is flushed so the removal is too.
values::Result<void> dropUndo(const fs::path& archive)
{
    const fs::path undo = undoFileOf(archive);
    // A file already gone counts as removed. The call must come after the archive is flushed,
    // since nothing can be undone once the record is away.
    if (::unlink(undo.c_str()) != 0 && errno != ENOENT)
        return platform::fileError(values::ERR_PATH_ACCESS, undo, "Cannot remove", errno);
    return platform::syncFolder(archive.parent_path());
}

// The state of one libzip source. Reading and writing have separate descriptors and positions, so
// libzip can copy from the old archive while it writes the new one. At most one write session is
// open at a time.
class Source {
public:
    Source(fs::path archive, ZipSteps steps) : m_archive(std::move(archive)), m_steps(std::move(steps))
    {
        zip_error_init(&m_error);
    }
    ~Source()
    {
        // A session neither committed nor rolled back is undone here; after either of those this
        // does nothing.
        closeWrite(true);
        zip_error_fini(&m_error);
    }

    zip_int64_t call(void* data, zip_uint64_t len, zip_source_cmd_t cmd);

private:
    enum class Writing { No, Whole, InPlace };

    // Keeps the error for ZIP_SOURCE_ERROR, by which libzip fetches it, and returns the -1 that
    // every failing command answers with.
    zip_int64_t fail(int zipCode, int err = 0)
    {
        zip_error_set(&m_error, zipCode, err);
        return -1;
    }
    void step(ZipStep what, const fs::path& path) const
    {
        if (m_steps)
            m_steps(what, path);
    }
    zip_int64_t stat(void* data, zip_uint64_t len);
    zip_int64_t beginWhole();
    zip_int64_t beginInPlace(uint64_t offset);
    zip_int64_t write(const void* data, zip_uint64_t len);
    zip_int64_t commit();
    zip_int64_t rollback();
    void closeWrite(bool discard);

    fs::path m_archive;
    ZipSteps m_steps;
    zip_error_t m_error;
    int m_read = -1;
    uint64_t m_readPos = 0;
    int m_write = -1;
    Writing m_writing = Writing::No;
    std::string m_temp;  // the new file of a whole rewrite
    Undo m_undo;         // the old bytes of an in-place session
    uint64_t m_writePos = 0;
    // The end of the furthest write, which becomes the archive's length at commit in place.
    uint64_t m_writeEnd = 0;
};

zip_int64_t Source::stat(void* data, zip_uint64_t len)
{
    auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &m_error);
    if (!st)
        return -1;
    struct stat info {};
    // With the archive open, the descriptor is asked rather than the name, so the size belongs to
    // the file being read.
    const int got = m_read >= 0 ? ::fstat(m_read, &info) : ::stat(m_archive.c_str(), &info);
    if (got != 0)
        return fail(ZIP_ER_READ, errno);  // ENOENT: libzip starts a new archive
    zip_stat_init(st);
    st->size = zip_uint64_t(info.st_size);
    st->mtime = info.st_mtime;
    st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(*st);
}

zip_int64_t Source::beginWhole()
{
    // The temporary file lies in the archive's own folder because rename cannot cross file
    // systems. mkstemp writes the chosen name back into m_temp.
    m_temp = m_archive.string() + ".XXXXXX";
    m_write = ::mkstemp(m_temp.data());
    if (m_write < 0)
        return fail(ZIP_ER_TMPOPEN, errno);
    // mkstemp creates the file for its owner alone, so the old archive's permission bits are
    // carried over, or 0644 for a new archive.
    struct stat old {};
    ::fchmod(m_write, ::stat(m_archive.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    m_writing = Writing::Whole;
    m_writePos = m_writeEnd = 0;
    return 0;
}

zip_int64_t Source::beginInPlace(uint64_t offset)
{
    struct stat info {};
    // The old bytes are read through m_read, so the archive must be open, and it must be at least
    // as long as the part to keep.
    if (m_read < 0 || ::fstat(m_read, &info) != 0 || uint64_t(info.st_size) < offset)
        return fail(ZIP_ER_INTERNAL);
    // For an archive of 1000 bytes and an offset of 900, this makes room for the 100 bytes from
    // 900 on. They also stay in memory, so a rollback need not read the undo file.
    m_undo = Undo{offset, uint64_t(info.st_size), std::string(size_t(uint64_t(info.st_size) - offset), '\0')};
    if (!readAt(m_read, m_undo.tail.data(), m_undo.tail.size(), offset))
        return fail(ZIP_ER_READ, errno);
    // Nothing is overwritten before the old bytes are safe on disk.
    if (auto saved = platform::writeFileAtomically(undoFileOf(m_archive), undoText(m_undo), 0600); !saved)
        return fail(ZIP_ER_WRITE, EIO);
    step(ZipStep::UndoSaved, undoFileOf(m_archive));
    // Opened without O_TRUNC, since the first offset bytes must survive.
    m_write = ::open(m_archive.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_write < 0) {
        // errno is kept before dropUndo(), whose own calls may change it. The archive is still
        // untouched, so the record has nothing to guard.
        const int err = errno;
        (void)dropUndo(m_archive);
        return fail(ZIP_ER_OPEN, err);
    }
    m_writing = Writing::InPlace;
    m_writePos = m_writeEnd = offset;
    return 0;
}

zip_int64_t Source::write(const void* data, zip_uint64_t len)
{
    if (!writeAt(m_write, data, size_t(len), m_writePos))
        return fail(ZIP_ER_WRITE, errno);
    m_writePos += len;
    // A seek back must not shorten the archive: 50 bytes written at 900 and then 4 at 910 leave
    // the position at 914 but the end at 950.
    m_writeEnd = std::max(m_writeEnd, m_writePos);
    return zip_int64_t(len);
}

zip_int64_t Source::commit()
{
    // The new end can lie before the old one: if the old archive had 1000 bytes and the writes end
    // at 960, the last 40 old bytes are cut off.
    if (m_writing == Writing::InPlace && ::ftruncate(m_write, off_t(m_writeEnd)) != 0)
        return fail(ZIP_ER_WRITE, errno);
    // Flushed before the rename, or a power cut could leave the archive's name on a file whose
    // bytes never reached the disk. Failures up to the rename leave m_writing set, so a rollback
    // can still undo the session.
    if (::fsync(m_write) != 0)
        return fail(ZIP_ER_WRITE, errno);
    step(ZipStep::ArchiveSynced, m_archive);
    if (m_writing == Writing::Whole && ::rename(m_temp.c_str(), m_archive.c_str()) != 0)
        return fail(ZIP_ER_RENAME, errno);
    // closeWrite() resets m_writing, and the kind of session is needed after it.
    const Writing was = m_writing;
    closeWrite(false);
    // In place, removing the undo file is what makes the session final: a crash before it is
    // undone by the next recoverArchive(). For a whole rewrite, the folder flush makes the rename
    // last.
    auto synced = was == Writing::InPlace ? dropUndo(m_archive) : platform::syncFolder(m_archive.parent_path());
    if (!synced)
        return fail(ZIP_ER_WRITE, EIO);  // the entries are written; the caller keeps the logs all the same
    step(ZipStep::FolderSynced, m_archive.parent_path());
    return 0;
}

zip_int64_t Source::rollback()
{
    closeWrite(true);
    return 0;
}

// Ends the write session, if there is one. With discard the old archive stays or comes back;
// without it the written bytes stand. The restore uses m_write, so the descriptor is closed last.
void Source::closeWrite(bool discard)
{
    if (m_writing == Writing::No)
        return;
    if (discard && m_writing == Writing::Whole)
        ::unlink(m_temp.c_str());
    // A failed undo keeps the undo file: the next session (recoverArchive) tries again.
    if (discard && m_writing == Writing::InPlace && restore(m_archive, m_write, m_undo))
        (void)dropUndo(m_archive);
    if (m_write >= 0)
        ::close(m_write);
    m_write = -1;
    m_writing = Writing::No;
    m_undo = {};
}

// Answers each libzip command with -1 for a failure, and otherwise with 0, a byte count, a
// position or the command bitmap.
zip_int64_t Source::call(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        m_read = ::open(m_archive.c_str(), O_RDONLY | O_CLOEXEC);
        m_readPos = 0;
        return m_read < 0 ? fail(ZIP_ER_OPEN, errno) : 0;
    case ZIP_SOURCE_READ: {
        // Reads at m_readPos, apart from the descriptor's own offset. A result of 0 is the end of
        // the file and passes on as such.
        const ssize_t n = ::pread(m_read, data, size_t(len), off_t(m_readPos));
        if (n < 0)
            return fail(ZIP_ER_READ, errno);
        m_readPos += uint64_t(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        if (m_read >= 0)
            ::close(m_read);
        // With -1 here, a later STAT goes by the archive's name again.
        m_read = -1;
        return 0;
    case ZIP_SOURCE_STAT:
        return stat(data, len);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&m_error, data, len);
    case ZIP_SOURCE_FREE:
        // libzip owns the object and sends this last; no member may be touched after it.
        delete this;
        return 0;
    case ZIP_SOURCE_SEEK: {
        struct stat info {};
        if (::fstat(m_read, &info) != 0)
            return fail(ZIP_ER_SEEK, errno);
        // The helper works out the target from the seek request and refuses one outside the file,
        // with m_error already filled in.
        const zip_int64_t pos =
            zip_source_seek_compute_offset(m_readPos, zip_uint64_t(info.st_size), data, len, &m_error);
        if (pos < 0)
            return -1;
        m_readPos = uint64_t(pos);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(m_readPos);
    case ZIP_SOURCE_BEGIN_WRITE:
        return beginWhole();
    case ZIP_SOURCE_BEGIN_WRITE_CLONING:
        // For this command len is the number of bytes to keep, not the size of a buffer.
        return beginInPlace(len);
    case ZIP_SOURCE_WRITE:
        return write(data, len);
    case ZIP_SOURCE_SEEK_WRITE: {
        // Measured against the end of what was written, not the file's size, which in place may
        // still count old bytes.
        const zip_int64_t pos = zip_source_seek_compute_offset(m_writePos, m_writeEnd, data, len, &m_error);
        if (pos < 0)
            return -1;
        m_writePos = uint64_t(pos);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return zip_int64_t(m_writePos);
    case ZIP_SOURCE_COMMIT_WRITE:
        return commit();
    case ZIP_SOURCE_ROLLBACK_WRITE:
        return rollback();
    case ZIP_SOURCE_REMOVE:
        // An archive that is not there counts as removed.
        return ::unlink(m_archive.c_str()) == 0 || errno == ENOENT ? 0 : fail(ZIP_ER_REMOVE, errno);
    case ZIP_SOURCE_SUPPORTS:
        // libzip goes by this bitmap when it chooses what to ask for, so it must agree with the
        // cases above; without BEGIN_WRITE_CLONING it would not append in place. The -1 ends the
        // argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_BEGIN_WRITE_CLONING, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
    default:
        return fail(ZIP_ER_OPNOTSUPP);
    }
}

}  // namespace

fs::path undoFileOf(const fs::path& archive) { return fs::path(archive.string() + ".undo"); }

// Must run before a source is opened on the archive, whose directory may be half overwritten. The
// undo file goes only after the restore has been flushed, so a failure on the way leaves it for
// another try.
values::Result<bool> recoverArchive(const fs::path& archive)
{
    const fs::path undoFile = undoFileOf(archive);
    auto text = platform::readWholeFile(undoFile);
    if (!text)
        return text.error();
    // No undo file, so no session was left unfinished.
    if (!*text)
        return false;
    const auto undo = parseUndo(**text);
    if (!undo)
        return values::Error{values::ERR_PATH_ACCESS,
            undoFile.string() + " is not an undo record of " + archive.filename().string() +
                "; check the archive with unzip -t and remove it"};
    // Opened without O_CREAT: a missing archive is an error, not an empty file to restore into.
    const FileDescriptor fd(::open(archive.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
        return platform::fileError(values::ERR_PATH_ACCESS, archive, "Cannot open", errno);
    // The kept part was never written by the session; an archive shorter than it is not the one
    // the undo record was made for.
    if (uint64_t(info.st_size) < undo->offset)
        return values::Error{values::ERR_PATH_ACCESS,
            archive.string() + " is shorter than its undo record " + undoFile.string() +
                " expects; check it with unzip -t"};
    if (auto restored = restore(archive, fd.get(), *undo); !restored)
        return restored.error();
    if (auto dropped = dropUndo(archive); !dropped)
        return dropped.error();
    return true;
}

zip_source_t* archiveFileSource(const fs::path& archive, ZipSteps steps, zip_error_t* error)
{
    auto* source = new Source(archive, std::move(steps));
    zip_source_t* zs =
        zip_source_function_create([](void* ud, void* data, zip_uint64_t len,
                                       zip_source_cmd_t cmd) { return static_cast<Source*>(ud)->call(data, len, cmd); },
            source, error);
    // Without a libzip source no FREE command will ever come, so the object is deleted here.
    if (!zs)
        delete source;
    return zs;
}

}  // namespace ostrel::archive
