// SPDX-License-Identifier: GPL-3.0-or-later
// See RebuildFolder.h.
#include "RebuildFolder.h"

#include "core/visits/VisitTables.h"
#include "tablestore/TableFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace ostrel::rebuild {

namespace fs = std::filesystem;

namespace {

// The system's own message follows the caller's text, so the caller's text has to name the path
// concerned.
values::Error ioError(const std::string& what, const std::error_code& code)
{
    return {values::ERR_PATH_ACCESS, what + ": " + code.message()};
}

/// Makes a rename or a new file durable: the folder's entry reaches the disk.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is passed over: callers get no result from this
    // step.
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

bool syncFile(const fs::path& file)
{
    // A read-only descriptor is enough, because fsync flushes the file's data whichever descriptor
    // wrote it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The result is kept before the descriptor is closed, so the close runs on success and failure
    // alike.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

RebuildFolder::RebuildFolder(fs::path dataFolder) : m_data(std::move(dataFolder)) {}

// commit() and swapTables() walk this same list, as does the wizard's check for tables in use, so
// a table added here is synced, swapped and checked without further change.
std::vector<std::string> RebuildFolder::tableFiles()
{
    namespace tables = core::VisitTables;
    std::vector<std::string> names;
    for (const auto* table : {&tables::Visits, &tables::Visitor, &tables::Referrers, &tables::Exceptions,
             &tables::Pages, &tables::Downloads, &tables::DaySum})
        names.push_back(std::string(table->TableName) + ".DBF");
    return names;
}

// Has to run before begin(), which empties the folder and would take a finished but unswapped set
// of tables with it.
values::Result<std::string> RebuildFolder::recover()
{
    std::error_code code;
    if (!fs::exists(folder(), code))
        return std::string();
    if (fs::exists(folder() / READY_MARKER, code)) {
        // A failed swap returns before the folder is removed, so the marker and the tables not yet
        // moved stay for another attempt.
        if (auto swapped = swapTables(); !swapped)
            return swapped.error();
        fs::remove_all(folder(), code);
        return std::string("The tables of an interrupted rebuild were put in place");
    }
    fs::remove_all(folder(), code);
    if (code)
        return ioError(
            "The partial tables of an interrupted rebuild cannot be removed from " + folder().string(), code);
    return std::string("The partial tables of an interrupted rebuild were removed");
}

values::Result<void> RebuildFolder::begin()
{
    std::error_code code;
    fs::remove_all(folder(), code);
    // create_directory returns false without setting an error when the folder already exists, so
    // EEXIST is supplied to give the message a cause.
    if (!fs::create_directory(folder(), code) || code)
        return ioError("The folder " + folder().string() + " cannot be made",
            code ? code : std::error_code(EEXIST, std::generic_category()));
    // The address table is only read: the new tables' folder finds it under its own name.
    const fs::path ipcc = tablestore::TableFiles::resolve((m_data / "IPCC.DBF").string());
    // The link's target is relative ("../" and the file's real name), so it is followed from
    // inside the folder and survives a move of the data folder. An error here is not reported:
    // begin() still succeeds without the link.
    if (fs::exists(ipcc, code))
        fs::create_symlink(fs::path("..") / fs::path(ipcc).filename(), folder() / "IPCC.DBF", code);
    return {};
}

values::Result<void> RebuildFolder::commit()
{
    // Every table must be on disk before the marker exists; otherwise a power loss could leave a
    // marker that vouches for incomplete tables. A table that is missing fails here too, since it
    // cannot be opened.
    for (const std::string& name : tableFiles())
        if (!syncFile(folder() / name))
            return values::Error{values::ERR_DEVICE_IO, "The new table " + name + " cannot be written to disk"};
    syncFolder(folder());
    {
        std::ofstream marker(folder() / READY_MARKER, std::ios::trunc);
        marker << "swap\n";
        // Closing flushes the stream's buffer, so a full disk may only show now; the stream is
        // therefore tested after the close.
        marker.close();
        if (!marker)
            return values::Error{
                values::ERR_DEVICE_IO, "The rebuild's marker cannot be written in " + folder().string()};
    }
    if (!syncFile(folder() / READY_MARKER))
        return values::Error{values::ERR_DEVICE_IO, "The rebuild's marker cannot be written to disk"};
    // The marker's folder entry must be durable before the first rename, or a crash between
    // renames could leave mixed tables with nothing to say that the swap must go on.
    syncFolder(folder());
    if (auto swapped = swapTables(); !swapped)
        return swapped;
    std::error_code code;
    fs::remove_all(folder(), code);
    return {};
}

// Can be repeated after an interruption: a table already moved is no longer in the folder and is
// skipped, and the rest are handled as in the first pass.
values::Result<void> RebuildFolder::swapTables()
{
    for (const std::string& name : tableFiles()) {
        const fs::path fresh = folder() / name;
        std::error_code code;
        if (!fs::exists(fresh, code))
            continue;  // put in place before an interruption
        // The old table's name as it stands in the folder, whatever its case.
        const fs::path old = tablestore::TableFiles::resolve((m_data / name).string());
        // The old table's journals would otherwise be read as the new one's.
        for (const std::string& journal :
            {tablestore::TableFiles::walFile(old.string()), tablestore::TableFiles::shmFile(old.string())}) {
            // Removing a journal that does not exist sets no error, so only a real failure stops
            // the swap.
            fs::remove(journal, code);
            if (code)
                return ioError("The journal " + journal + " cannot be removed", code);
        }
        // The rename replaces the old file in one step, so its name refers to either the old table
        // or the new one.
        fs::rename(fresh, old, code);
        if (code)
            return ioError("The new table " + name + " cannot be put in place", code);
    }
    // The renames are made durable before the callers remove the folder and its marker.
    syncFolder(m_data);
    return {};
}

void RebuildFolder::discard()
{
    // A folder that does not exist counts as success, and other errors are dropped.
    std::error_code code;
    fs::remove_all(folder(), code);
}

}  // namespace ostrel::rebuild
