// SPDX-License-Identifier: GPL-3.0-or-later
// Read positions saved with the table commits they cover; see ScanCheckpoint.h.
#include "ScanCheckpoint.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace ostrel::core {

namespace {

constexpr std::string_view HEADER = "Ostrel read positions 1";

std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return parts;
        start = tab + 1;
    }
}

std::optional<int64_t> number(std::string_view text)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool sameLog(const ReadPosition& a, const ReadPosition& b) { return a.site == b.site && a.folder == b.folder; }

using HackRaises = std::vector<VisitDatabase::HackRaise>;

/// The raises still in doubt at these positions: a site that may hold them partly stored, and
/// lines of theirs not yet read again past the saved position.
HackRaises stillInDoubt(const HackRaises& raises, const std::vector<ReadPosition>& at)
{
    HackRaises out;
    for (const VisitDatabase::HackRaise& raise : raises)
        if (std::any_of(at.begin(), at.end(), [&](const ReadPosition& e) {
                return e.site == raise.site && e.uncertainTo > 0 && (raise.to == 0 || e.pos < raise.to);
            }))
            out.push_back(raise);
    return out;
}

/// A commit's raises, each with the end of the lines the commit holds of its site.
HackRaises heldUpTo(HackRaises raises, const std::vector<ReadPosition>& reached)
{
    for (VisitDatabase::HackRaise& raise : raises)
        for (const ReadPosition& e : reached)
            if (e.site == raise.site)
                raise.to = std::max(raise.to, e.pos);
    return raises;
}

/// The site record's or cluster folder's fields that a position describes.
struct PositionFields {
    std::string* file;
    int64_t* pos;
    int64_t* posDay;
    values::Date* readDateTime;
    std::string* fields;
};

void apply(const ReadPosition& from, PositionFields to)
{
    *to.file = from.file;
    *to.pos = from.pos;
    *to.posDay = from.posDay;
    *to.readDateTime = from.readDateTime;
    *to.fields = from.fields;
}

}  // namespace

uint64_t ScanCheckpoint::Slot::hash(std::string_view text)
{
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::optional<ScanCheckpoint::Slot::Text> ScanCheckpoint::Slot::read() const
{
    auto whole = platform::readWholeFile(path);
    if (!whole || !*whole)
        return std::nullopt;
    const std::string& text = **whole;
    const size_t end = text.find('\n');
    if (end == std::string::npos || end <= HEADER.size() || !std::string_view(text).starts_with(HEADER))
        return std::nullopt;
    const auto parts = splitTabs(std::string_view(text).substr(HEADER.size() + 1, end - HEADER.size() - 1));
    const auto sequence = parts.size() == 3 ? number(parts[0]) : std::nullopt;
    const auto length = sequence ? number(parts[1]) : std::nullopt;
    if (!length || end + 1 + size_t(*length) > text.size())
        return std::nullopt;
    std::string body = text.substr(end + 1, size_t(*length));
    if (std::to_string(hash(body)) != parts[2])
        return std::nullopt;  // cut short by a crash: the other file tells
    return Text{uint64_t(*sequence), std::move(body)};
}

bool ScanCheckpoint::Slot::write(uint64_t sequence, const std::string& body)
{
    std::string text = std::string(HEADER) + '\t' + std::to_string(sequence) + '\t' + std::to_string(body.size()) +
        '\t' + std::to_string(hash(body)) + '\n' + body;
    // Blanks over what a longer text of this run left, and room kept ahead (allocated while there
    // is some, beyond the file's end), so a full disk never refuses the next write: it writes into
    // blocks the file already has. Not synced, as the tables' commits are not: a position is never
    // more durable than its records.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const size_t used = text.size();
    text.resize(std::max(used, written), ' ');
    bool ok = allocate(fd, text.size());
    ok = ok && ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
    ok = ::close(fd) == 0 && ok;
    if (ok)
        written = used;
    return ok;
}

bool ScanCheckpoint::Slot::allocate(int fd, size_t size)
{
    if (size <= size_t(allocated))
        return true;
    constexpr off_t ROOM = 16 * 1024;
    const off_t room = std::max<off_t>(ROOM, off_t(size) * 2);
    // A file system that cannot allocate ahead writes as it can.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, room) != 0 && errno != EOPNOTSUPP)
        return false;
    allocated = room;
    return true;
}

bool ScanCheckpoint::Slot::reserve()
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = allocate(fd, 1);
    return ::close(fd) == 0 && ok;
}

ScanCheckpoint::ScanCheckpoint(
    SiteTable& sites, VisitDatabase& database, ProgramLog& log, std::filesystem::path dataFolder)
    : m_sites(sites), m_database(database),
      m_log(log), m_settledSlot{dataFolder / FILE_NAME}, m_committingSlot{dataFolder / COMMITTING_FILE_NAME}
{}

std::vector<ReadPosition> ScanCheckpoint::live() const
{
    std::vector<ReadPosition> out;
    for (int32_t n = 1; n <= m_sites.SiteCount(); ++n) {
        const SiteRecord& site = m_sites.site(n);
        if (site.Deleted || site.Name.empty())
            continue;
        const auto fromSite = [&](std::string folder) {
            return ReadPosition{site.Name, std::move(folder), site.LastLogFile, site.LastReadPos, site.LastReadPosDay,
                site.LastReadDateTime, site.LastFields, site.Cluster ? 0 : site.UncertainTo};
        };
        if (!site.Cluster) {
            // While the day is read again up to where the last run stopped, the position saved
            // stays there: a crash in the middle must not make those lines new again.
            const ReadPosition* before = site.ResumePos > 0 ? saved(site) : nullptr;
            out.push_back(before ? *before : fromSite(""));
            continue;
        }
        for (const ClusterRecord& folder : m_sites.ClusterFolders) {
            if (folder.Site != n || folder.Deleted)
                continue;
            // The folder being scanned keeps its state in the site record until its scan ends.
            if (site.Folder == folder.ClusterFolder)
                out.push_back(fromSite(folder.ClusterFolder));
            else
                out.push_back({site.Name, folder.ClusterFolder, folder.ClusterLastLogFile, folder.ClusterLastReadPos,
                    folder.ClusterLastReadPosDay, folder.ClusterLastReadDateTime, folder.ClusterLastFields, 0});
        }
    }
    return out;
}

const ReadPosition* ScanCheckpoint::saved(const SiteRecord& site) const
{
    for (const ReadPosition& entry : m_saved)
        if (entry.site == site.Name && (!site.Cluster || entry.folder == site.Folder))
            return &entry;
    return nullptr;
}

std::string ScanCheckpoint::body(
    const std::vector<ReadPosition>& entries, const char* state, const std::vector<VisitDatabase::HackRaise>& raises)
{
    std::string text = "state=";
    text += state;
    text += '\n';
    for (const ReadPosition& e : entries) {
        text += escaped(e.site) + '\t' + escaped(e.folder) + '\t' + escaped(e.file) + '\t' + std::to_string(e.pos) +
            '\t' + std::to_string(e.posDay) + '\t' + e.readDateTime.toIsoString() + '\t' + escaped(e.fields) + '\t' +
            std::to_string(e.uncertainTo) + '\n';
    }
    for (const VisitDatabase::HackRaise& raise : raises)
        text += "hack\t" + escaped(raise.site) + '\t' + escaped(raise.address) + '\t' + std::to_string(raise.count) +
            '\t' + std::to_string(raise.to) + '\n';
    return text;
}

bool ScanCheckpoint::write(
    const std::vector<ReadPosition>& entries, const char* state, const std::vector<VisitDatabase::HackRaise>& raises)
{
    // The settled positions and those being committed go to files of their own: a write cut short
    // (by a crash in its middle) leaves the other one to be read, and either says where the
    // records stand.
    const bool committing = std::string_view(state) == "committing";
    Slot& slot = committing ? m_committingSlot : m_settledSlot;
    const std::string text = body(entries, state, raises);
    const bool ok = slot.write(++m_sequence, text);
    if (!ok && !m_fileFailing)
        m_log.WriteProgramLog("The read positions cannot be saved in " + slot.path.string() +
            "; after a crash the logs are read again from the positions saved before");
    m_fileFailing = !ok;
    return ok;
}

bool ScanCheckpoint::load()
{
    std::optional<Slot::Text> read = m_settledSlot.read();
    if (auto other = m_committingSlot.read(); other && (!read || other->sequence > read->sequence))
        read = std::move(other);
    bool recovering = false;
    if (read) {
        m_sequence = read->sequence;
        const std::string& text = read->body;
        size_t at = 0;
        const auto nextLine = [&]() -> std::optional<std::string_view> {
            if (at >= text.size())
                return std::nullopt;
            const size_t end = text.find('\n', at);
            if (end == std::string::npos)
                return std::nullopt;  // a line cut short is no line
            std::string_view line(text.data() + at, end - at);
            at = end + 1;
            return line;
        };
        const auto state = nextLine();
        if (!state || !state->starts_with("state=")) {
            m_log.WriteProgramLog(m_settledSlot.path.string() + " is not a file of read positions; it is not used");
        } else if (*state != "state=stopped") {
            recovering = true;
            std::vector<VisitDatabase::HackRaise> raises;
            while (const auto line = nextLine()) {
                const auto parts = splitTabs(*line);
                if ((parts.size() == 4 || parts.size() == 5) && parts[0] == "hack") {
                    const auto count = number(parts[3]);
                    const auto to = parts.size() == 5 ? number(parts[4]) : std::optional<int64_t>(0);
                    if (count && to)
                        raises.push_back({unescaped(parts[1]), unescaped(parts[2]), int32_t(*count), *to});
                    continue;
                }
                const auto pos = parts.size() == 8 ? number(parts[3]) : std::nullopt;
                const auto posDay = pos ? number(parts[4]) : std::nullopt;
                const auto uncertain = posDay ? number(parts[7]) : std::nullopt;
                const auto when = uncertain ? values::Date::parseIso(std::string(parts[5])) : std::nullopt;
                if (!when) {
                    m_log.WriteProgramLog("A bad line of " + m_settledSlot.path.string() + " is skipped");
                    continue;
                }
                const ReadPosition entry{unescaped(parts[0]), unescaped(parts[1]), unescaped(parts[2]), *pos, *posDay,
                    *when, unescaped(parts[6]), *uncertain};
                for (int32_t n = 1; n <= m_sites.SiteCount(); ++n) {
                    SiteRecord& site = m_sites.site(n);
                    if (site.Deleted || site.Name != entry.site || site.Cluster != !entry.folder.empty())
                        continue;
                    if (!site.Cluster) {
                        apply(entry,
                            {&site.LastLogFile, &site.LastReadPos, &site.LastReadPosDay, &site.LastReadDateTime,
                                &site.LastFields});
                        site.HasFieldsLine = !site.LastFields.empty();
                        site.UncertainTo = entry.uncertainTo;
                    }
                    for (ClusterRecord& folder : m_sites.ClusterFolders) {
                        if (folder.Site != n || folder.Deleted || folder.ClusterFolder != entry.folder)
                            continue;
                        apply(entry,
                            {&folder.ClusterLastLogFile, &folder.ClusterLastReadPos, &folder.ClusterLastReadPosDay,
                                &folder.ClusterLastReadDateTime, &folder.ClusterLastFields});
                        folder.HasFieldsLine = !folder.ClusterLastFields.empty();
                    }
                }
            }
            m_database.setRaisesInDoubt(std::move(raises));
            for (SiteRecord& site : m_sites.Sites)
                site.RecoverDay = true;
            m_log.WriteProgramLog("The previous run ended before it had stored all it read: each site reads its "
                                  "day again from the positions saved with the tables");
        }
    }
    m_saved = live();
    // Another crash before the day is read again leaves the same lines in doubt.
    (void)write(m_saved, "running", inDoubt(m_saved));
    // The first checkpoint may come when the disk is already full: its file has its room now.
    if (!m_committingSlot.reserve())
        m_log.WriteProgramLog("No room for " + m_committingSlot.path.string() + ": " + std::strerror(errno));
    m_last = std::chrono::steady_clock::now();
    return recovering;
}

void ScanCheckpoint::beginScan()
{
    if (m_holding)
        return;
    m_database.holdCommits(true);
    m_holding = true;
}

void ScanCheckpoint::beginCatchUp()
{
    if (!m_holding || m_catchingUp)
        return;
    m_database.beginCatchUp();
    m_catchingUp = true;
}

bool ScanCheckpoint::lineHandled(bool catchingUp)
{
    if (!catchingUp)
        endCatchUp();
    if (std::chrono::steady_clock::now() - m_last < (catchingUp ? CATCH_UP_INTERVAL : INTERVAL))
        return true;
    return checkpoint();
}

bool ScanCheckpoint::endScan()
{
    endCatchUp();
    const bool stored = checkpoint();
    m_database.holdCommits(false);
    m_holding = false;
    return stored;
}

bool ScanCheckpoint::close()
{
    const bool stored = checkpoint();
    // A day stopped before its re-read reached the stored lines has counts that are not whole,
    // and one stopped before it passed the lines a crash left in doubt would take them as new:
    // the next start reads it again, as after a crash.
    const bool rereading = std::any_of(m_sites.Sites.begin(), m_sites.Sites.end(),
        [](const SiteRecord& s) { return s.ResumePos > 0 || (!s.Cluster && s.UncertainTo > 0); });
    if (rereading) {
        restore();
        m_log.WriteProgramLog("Stopped while a day was read again: the next start reads it again");
    }
    if (stored && !rereading)
        (void)write(m_saved, "stopped");
    return stored && !rereading;
}

void ScanCheckpoint::dropActions()
{
    if (const size_t dropped = m_database.dropActions(); dropped > 0)
        m_log.WriteProgramLog(std::to_string(dropped) +
            " exception actions are not carried out now: their lines were not stored and raise them "
            "again when they are read again");
}

bool ScanCheckpoint::checkpoint()
{
    m_last = std::chrono::steady_clock::now();
    if (m_refusing) {
        // What is in memory went past the stored lines: reading goes on only from them (readOn).
        dropActions();
        restore();
        return false;
    }
    std::vector<ReadPosition> reached = live();
    const HackRaises raises = heldUpTo(m_database.hackRaises(), reached);
    const bool moved = reached != m_saved || !raises.empty();
    if (moved) {
        // Until every table has committed, the lines up to `reached` may be stored in some of them.
        std::vector<ReadPosition> storing;
        for (const ReadPosition& now : reached) {
            ReadPosition entry = now;
            entry.pos = entry.posDay = 0;
            for (const ReadPosition& before : m_saved)
                if (sameLog(before, now))
                    entry = before;
            entry.uncertainTo = std::max({entry.uncertainTo, now.uncertainTo, now.pos});
            storing.push_back(std::move(entry));
        }
        // The raises of earlier commits a crash cut short stay in doubt with this one's.
        if (!write(storing, "committing", inDoubt(storing, raises))) {
            // Records committed now would pass the saved positions with nothing to say so after
            // a crash: reading stops at the last stored line, as when the tables refuse writes.
            // The tables still hold those lines' records uncommitted, and commit them with the
            // next checkpoint that can save its positions: the lines are read again as ones a
            // commit may have stored.
            for (ReadPosition& entry : m_saved)
                for (const ReadPosition& now : storing)
                    if (sameLog(entry, now))
                        entry.uncertainTo = now.uncertainTo;
            refuse(raises);
            return false;
        }
        m_saved = std::move(storing);
    }
    // For the lines read again after a refusal.
    HackRaises committing = moved ? raises : HackRaises{};
    if (m_database.FlushDatabase() != 0) {
        if (!m_refusalSpell)
            m_log.WriteProgramLog("The tables refuse writes: every site stops reading at its last line whose "
                                  "records are stored, and reads on from there when they take writes again");
        refuse(std::move(committing));
        return false;
    }
    if (moved) {
        m_saved = std::move(reached);
        (void)write(m_saved, "running", inDoubt(m_saved));
        m_refusalSpell = false;
        m_readOnLogged = false;
    }
    m_database.releaseActions();
    return true;
}

void ScanCheckpoint::endCatchUp()
{
    if (!m_catchingUp)
        return;
    m_catchingUp = false;
    m_database.endCatchUp();
}

std::vector<VisitDatabase::HackRaise> ScanCheckpoint::inDoubt(
    const std::vector<ReadPosition>& at, const std::vector<VisitDatabase::HackRaise>& more) const
{
    HackRaises doubt = stillInDoubt(m_database.raisesInDoubt(), at);
    doubt.insert(doubt.end(), more.begin(), more.end());
    return doubt;
}

void ScanCheckpoint::refuse(std::vector<VisitDatabase::HackRaise> raises)
{
    m_refusing = true;
    m_refusalSpell = true;
    m_refusedRaises = std::move(raises);
    dropActions();
    restore();
}

bool ScanCheckpoint::roomAgain() const
{
    if (!m_refusing)
        return true;
    // An unnamed file: a crash in the middle leaves nothing behind.
    const int fd = ::open(m_settledSlot.path.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR;  // no such files here: the next commit tells
    const int rc = ::fallocate(fd, 0, 0, PROBE_BYTES);
    const bool room = rc == 0 || errno == EOPNOTSUPP;
    ::close(fd);
    return room;
}

void ScanCheckpoint::readOn()
{
    if (!m_refusing)
        return;
    m_refusing = false;
    m_database.setRaisesInDoubt(inDoubt(m_saved, std::exchange(m_refusedRaises, {})));
    for (SiteRecord& site : m_sites.Sites)
        site.RecoverDay = true;
    m_last = std::chrono::steady_clock::now();
    if (!m_readOnLogged)
        m_log.WriteProgramLog("The data folder takes writes again: every site reads its day again up to its last "
                              "line whose records are stored, and reads on from there");
    m_readOnLogged = true;
}

void ScanCheckpoint::restore()
{
    for (const ReadPosition& entry : m_saved) {
        for (int32_t n = 1; n <= m_sites.SiteCount(); ++n) {
            SiteRecord& site = m_sites.site(n);
            if (site.Deleted || site.Name != entry.site)
                continue;
            if (!site.Cluster || site.Folder == entry.folder) {
                apply(entry,
                    {&site.LastLogFile, &site.LastReadPos, &site.LastReadPosDay, &site.LastReadDateTime,
                        &site.LastFields});
                site.UncertainTo = std::max(site.UncertainTo, entry.uncertainTo);
            }
            for (ClusterRecord& folder : m_sites.ClusterFolders)
                if (folder.Site == n && !folder.Deleted && folder.ClusterFolder == entry.folder)
                    apply(entry,
                        {&folder.ClusterLastLogFile, &folder.ClusterLastReadPos, &folder.ClusterLastReadPosDay,
                            &folder.ClusterLastReadDateTime, &folder.ClusterLastFields});
        }
    }
}

}  // namespace ostrel::core
