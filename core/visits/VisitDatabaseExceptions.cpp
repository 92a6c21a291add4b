// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitDatabase.h. Exceptions: the text of an exception, its Exceptions record, the actions of
// its type (e-mail, event log, SMS, network message, program), the counters and the row of the
// main window's exception grid. The actions leave through the context's seams (the notification
// sender, the event log, the launcher and the opener); nothing here knows sockets, mail or Qt.
#include "VisitDatabase.h"

#include "platform/Paths.h"
#include "platform/ProgramOrDocument.h"
#include "tablestore/EngineError.h"
#include "values/FixedText.h"
#include "values/Saturating.h"
#include "values/VbConversions.h"

#include <exception>

namespace ostrel::core {

namespace {

constexpr std::string_view ADD_EXCEPTION_LABEL = "f.AddException";
constexpr std::string_view RUN_THIS_LABEL = "f.runThis";

/// Runs one step of an exception; an unexpected failure is reported and the next step goes on.
template <class Step>
void guarded(ErrorReporter& errors, Step&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        errors.ReportError(ADD_EXCEPTION_LABEL, false, {values::ERR_INTERNAL, e.what()});
    }
}

/// The type's description with its value filled in: every "[value]", then the first other
/// bracketed word ("[lastpage]", "[servername]", ...); then the address and the visit.
std::string exceptionText(
    std::string_view description, const std::string& valueText, std::string_view addressText, int32_t visitNo)
{
    std::string text = values::replaceAll(description, "[value]", valueText);
    if (const size_t open = text.find('['); open != std::string::npos) {
        if (const size_t close = text.find(']', open); close != std::string::npos)
            text.replace(open, close - open + 1, valueText);
    }
    if (!addressText.empty())
        text += " DNS: " + std::string(addressText);
    if (visitNo > 0)
        text += " Visit No:" + values::Str(visitNo);
    return text;
}

}  // namespace

bool VisitDatabase::AddException(int32_t site, int16_t number, values::Date time, std::optional<values::Variant> value,
    std::string_view addressText, int32_t visitNo)
{
    const int32_t typeIndex = FindExceptionType(m_context.exTypes, number);
    if (typeIndex == 0 || !m_context.exTypes[size_t(typeIndex - 1)].Raise)
        return false;
    const ExType& type = m_context.exTypes[size_t(typeIndex - 1)];
    if (site > m_context.sites.SiteCount()) {
        m_context.errors.ReportError(ADD_EXCEPTION_LABEL, false, values::subscriptError());
        return false;
    }
    SiteRecord* record = site > 0 ? &m_context.sites.site(site) : nullptr;

    if (time.isZero())
        time = m_context.clock.now();
    const std::string valueText = (value ? *value : type.Value).toString();
    const std::string text = exceptionText(type.Description, valueText, addressText, visitNo);
    const std::string prefix = record ? record->Name + ": " : "";
    const std::string numberText = std::to_string(number);
    const std::string eventText = prefix + "[" + numberText + "] " + text;

    // Lines an earlier run already handled are re-read after a restart: shown, never acted on.
    // Lines it was storing when it ended (a crash, a full disk) may be in the table or not: such
    // an exception is stored, and acted on, only when the table does not hold it yet.
    const bool stored = (!record || record->ResumePos == 0) &&
        !(record && m_databaseOpen && record->UncertainTo > 0 && record->LastReadPos <= record->UncertainTo &&
            exceptionStored(record->Name, time, number, addressText, std::to_string(visitNo), valueText));
    const bool mailAllowed = !record || !record->EmailNoExceptions;
    if (stored && !m_databaseOpen) {
        // Nothing can be recorded: one report, and the failure is what the caller reads.
        LastTableResult = tablestore::E4_PARAMETER;  // the store's status for a table not open
        m_context.errors.ReportError(
            ADD_EXCEPTION_LABEL, false, {values::ERR_INTERNAL, "The visit database is not open"});
    } else if (stored) {
        guarded(m_context.errors, [&] {
            TBEXP.Clear();
            setFields(TBEXP,
                {
                    {"Site", record ? record->Name : ""},
                    {"ExDate", time.dateOnly()},
                    {"ExTime", VisitTables::timeText(time)},
                    {"Number", number},
                    {"IP", std::string(addressText)},
                    {"VisitNo", std::to_string(visitNo)},  // plain digits, unlike the other tables' "00000"
                    {"Value", valueText},
                });
            LastTableResult = checked(TBEXP, TBEXP.Insert(), "f.AddException");
        });
        rememberStoredException(
            record ? record->Name : "", time, number, addressText, std::to_string(visitNo), valueText);
    }

    if (stored && (!record || record->LiveHits)) {
        // A scan's actions wait until its checkpoint has stored their line (releaseActions).
        auto act = [this, type, site, time, mailAllowed, eventText, prefix, numberText, valueText,
                       shortText = "[" + prefix + "] " + text, addressText = std::string(addressText)] {
            if (type.Email && mailAllowed) {
                guarded(m_context.errors, [&] {
                    const std::string mailText = eventText + " @ " + values::GeneralDate(time);
                    m_context.notifications.SendEmail(mailText, site, type.EmailAddress);
                });
            }
            if (type.EventLog)
                guarded(m_context.errors, [&] { WriteEventLog(eventText, type.EventLevel); });
            if (type.SMS && mailAllowed)
                guarded(
                    m_context.errors, [&] { (void)m_context.notifications.SendSMSMessage(type.SMSNumber, shortText); });
            if (type.NetMsg)
                guarded(m_context.errors, [&] { m_context.notifications.SendNETMessage(type.NetDNS, shortText); });
            if (type.RunProgram) {
                guarded(m_context.errors, [&] {
                    runThis(type.Run,
                        {{std::string(EXCEPTION_VARIABLES[0]), std::string(addressText)},
                            {std::string(EXCEPTION_VARIABLES[1]), numberText},
                            {std::string(EXCEPTION_VARIABLES[2]), valueText},
                            {std::string(EXCEPTION_VARIABLES[3]), prefix}});
                });
            }
        };
        if (m_holdingActions)
            m_heldActions.push_back(std::move(act));
        else
            act();
    }

    m_context.counters.countException();
    if (record) {
        values::raiseCounter(record->TotalExceptions);
        values::raiseCounter(record->DayExceptions);
    }

    guarded(m_context.errors, [&] {
        Grid& grid = m_context.grids.exGrid;
        DrawingOff drawingOff(grid);
        const int row = grid.addRow();
        grid.setText(row, SITE_NUMBER_COL, std::to_string(site));
        grid.setText(row, SITE_NAME_COL, prefix);
        grid.setText(row, EXCEPTION_COL_COUNT,
            std::to_string(record ? record->TotalExceptions : m_context.counters.AllExceptionsToday));
        grid.setText(row, EXCEPTION_COL_NUMBER, numberText);
        grid.setText(row, EXCEPTION_COL_TIME, values::GeneralDate(time));
        grid.setText(row, EXCEPTION_COL_DETAILS, text);
        // The grid shows the selected site's exceptions and those of no site.
        const int32_t selected = m_context.state.CurrentSite;
        grid.setRowHidden(row, !(selected == 0 || selected == site || !record));
    });
    return true;
}

void VisitDatabase::WriteEventLog(std::string_view text, int16_t level)
{
    using platform::EventLevel;
    const EventLevel eventLevel = level == 1 ? EventLevel::Error
        : level == 2                         ? EventLevel::Warning
                                             : EventLevel::Information;
    // The event log is a courtesy: whatever goes wrong there, the exception goes on.
    try {
        m_context.eventLog.write(text, eventLevel);
    } catch (...) {}
}

void VisitDatabase::runThis(std::string_view path, const std::vector<std::pair<std::string, std::string>>& environment)
{
    const values::Result<void> outcome = platform::runProgramOrDocument(
        m_context.launcher, m_context.opener, platform::Paths::fromEnvironment().programFolder, path, environment);
    // A type naming no file runs nothing, quietly; a start or open that fails is reported.
    if (!outcome && outcome.error().code != values::ERR_FILE_NOT_FOUND)
        m_context.errors.ReportError(RUN_THIS_LABEL, false, outcome.error());
}

namespace {

/// One exception's fields as the table holds them, in one text.
std::string storedExceptionKey(std::string_view timeText, int64_t number, std::string_view address,
    std::string_view visitNo, std::string_view value)
{
    std::string key;
    // Named: a temporary in the braced list would be gone before the loop reads it.
    const std::string numberText = std::to_string(number);
    for (std::string_view part : {timeText, std::string_view(numberText), address, visitNo, value}) {
        key += part;
        key += '\x1f';
    }
    return key;
}

/// A text as a field of that width holds it: a longer one was cut to the width when stored.
std::string_view held(std::string_view text, size_t width) { return values::trimRight(values::cutBytes(text, width)); }

}  // namespace

void VisitDatabase::rememberStoredException(std::string_view site, values::Date time, int16_t number,
    std::string_view address, std::string_view visitNo, std::string_view value)
{
    if (!m_storedExceptions)
        return;
    if (m_storedExceptions->site != held(site, VisitTables::SITE_WIDTH) || m_storedExceptions->day != time.dateOnly())
        return;
    m_storedExceptions->keys.insert(storedExceptionKey(VisitTables::timeText(time), number,
        held(address, VisitTables::IP_WIDTH), visitNo, held(value, VisitTables::EXCEPTION_VALUE_WIDTH)));
}

bool VisitDatabase::exceptionStored(std::string_view site, values::Date time, int16_t number, std::string_view address,
    std::string_view visitNo, std::string_view value)
{
    const values::Date day = time.dateOnly();
    const std::string timeText = VisitTables::timeText(time);
    // Compared as the fields hold them.
    site = held(site, VisitTables::SITE_WIDTH);
    address = held(address, VisitTables::IP_WIDTH);
    value = held(value, VisitTables::EXCEPTION_VALUE_WIDTH);
    const std::string key = storedExceptionKey(timeText, number, address, visitNo, value);
    if (m_storedExceptions && m_storedExceptions->site == site && m_storedExceptions->day == day)
        return m_storedExceptions->keys.contains(key);
    if (!TBEXP.SetCurrentIndex(VisitTables::EXCEPTIONS_DAY_TAG))
        return false;
    StoredExceptions stored{std::string(site), day, {}};
    // The site's exceptions of the day, in the order they were stored.
    for (int32_t status = TBEXP.GetEqual(VisitTables::siteKey(site) + values::Format(day, "yyyymmdd")); status == 0;
         status = TBEXP.SkipRecords(1)) {
        const auto storedDate = TBEXP.FieldValue("ExDate").toDate();
        if (values::trimRight(TBEXP.FieldValue("Site").toString()) != site || !storedDate ||
            storedDate->dateOnly() != day)
            break;
        stored.keys.insert(storedExceptionKey(values::trimRight(TBEXP.FieldValue("ExTime").toString()),
            TBEXP.FieldValue("Number").toLong().valueOr(-1), values::trimRight(TBEXP.FieldValue("IP").toString()),
            values::trimRight(TBEXP.FieldValue("VisitNo").toString()),
            values::trimRight(TBEXP.FieldValue("Value").toString())));
    }
    (void)TBEXP.SetCurrentIndex(VisitTables::KEY0);
    m_storedExceptions = std::move(stored);
    return m_storedExceptions->keys.contains(key);
}

}  // namespace ostrel::core
