// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitDatabase.h. Visitors, referrers, friendly names and host names: the Visitor table as
// the memory of every address (and the persistent host-name cache), the Referrers counts, and
// the one-entry cache of the latest host-name look-up.
#include "VisitDatabase.h"

#include "core/SharedHelpers.h"

#include "tablestore/EngineError.h"

#include "values/FixedText.h"
#include "values/Saturating.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <utility>

namespace ostrel::core {

namespace {

using namespace VisitTables;

/// Exception raised by a visitor that came back at least the site's limit of times.
constexpr int16_t EXCEPTION_RETURNING_VISITOR = 133;

std::string trimmedField(tablestore::TBDBF& control, std::string_view field)
{
    return std::string(values::trim(control.FieldValue(field).toString()));
}

int32_t numberField(tablestore::TBDBF& control, std::string_view field)
{
    return control.FieldValue(field).toLong().valueOr(0);
}

/// A date field plus the time of day in a time field; a blank date is the earliest date.
values::Date whenField(tablestore::TBDBF& control, std::string_view dateField, std::string_view timeField)
{
    const values::Variant date = control.FieldValue(dateField);
    const values::Date day = date.isEmpty() ? values::Date() : date.toDate().valueOr(values::Date());
    return DatePlusTime(day, control.FieldValue(timeField).toString());
}

int32_t countedVisit(int32_t visits, int32_t most) { return std::min(values::saturatingAdd(visits, 1), most); }

}  // namespace

void VisitDatabase::UpdateVisitor(int32_t index, bool skipReferrer)
{
    if (!m_databaseOpen)
        return;
    auto [visitor, site] = visitorAndSite(index);
    if (!visitor) {
        m_context.errors.ReportError("F.UpdateVisitor", false, values::subscriptError());
        return;
    }
    CurrentVisitor& v = *visitor;

    LastTableResult = findVisitorRecord(v, *site);
    const int32_t status = LastTableResult;
    // A failed search writes nothing to Visitor; the referrer is still counted.
    if (status >= 0) {
        const bool isNew = status > 0;
        if (isNew) {
            TBVIS.Clear();
            setFields(TBVIS,
                {
                    {"FirstVDate", v.StartTime.dateOnly()},
                    {"FirstVTime", timeText(v.StartTime)},
                    {"Visits", 0},
                    {"Spider", yesNo(v.IsSpider)},
                    {"SpiderT", v.SpiderName},
                    {"Site", site->Name},
                    // A rebuild carries the friendly name its old table knew (LookupDNS).
                    {"Name", m_known ? v.FriendlyName : std::string()},
                    {"Country", v.CountryCode},
                    {"HackCount", 0},
                });
        }
        setFields(TBVIS,
            {
                {"IP", storedAddress(v.IPAddress)},
                {"Browser", v.Browser},
                {"DNS", v.DNS},
            });

        // A visit that began after the latest one counted is a new one. Any other is either this
        // run's visit again (its host name resolved), one an earlier run counted (the day read
        // again after a restart), which keeps that run's number so its pages land under it, or
        // one no run has seen (older lines read late), which needs a number of its own.
        const values::Date lastVisit = whenField(TBVIS, "LastVDate", "LastVTime");
        const int32_t stored = numberField(TBVIS, "Visits");
        NumberedVisit& numbered = m_numberedVisits[v.Key];
        std::optional<int32_t> number;
        if (!(v.StartTime > lastVisit)) {
            const bool sameStart = numbered.number > 0 && numbered.start == v.StartTime;
            number = sameStart && numbered.visitor == v.VisitorNumber
                ? numbered.number
                : recordedVisitNumber(v, *site, sameStart ? numbered.number : 0, stored);
        }
        const bool counted = !number;
        if (counted) {
            setFields(TBVIS, {{"Visits", countedVisit(stored, MAX_VISITOR_VISITS)}});
            if (v.StartTime > lastVisit)
                setFields(TBVIS,
                    {
                        {"LastVDate", v.StartTime.dateOnly()},
                        {"LastVTime", timeText(v.StartTime)},
                    });
        }
        v.VisitNumber = counted ? numberField(TBVIS, "Visits") : *number;
        numbered = {v.VisitorNumber, v.VisitNumber, v.StartTime};
        v.FriendlyName = trimmedField(TBVIS, "Name");
        v.FirstVisitTime = whenField(TBVIS, "FirstVDate", "FirstVTime");

        // Raised by the call that counted the visit only, not again after the host name resolves.
        if (counted && v.VisitNumber >= site->ExReturnsLimit && !v.IsSpider)
            AddException(v.SiteNumber, EXCEPTION_RETURNING_VISITOR, v.LastHitTime, values::Variant(v.VisitNumber),
                v.DNS, v.VisitNumber);

        saveRecord(TBVIS, isNew);
    }

    if (!skipReferrer)
        upsertReferrer(v, *site);
}

std::optional<int32_t> VisitDatabase::recordedVisitNumber(
    const CurrentVisitor& v, const SiteRecord& site, int32_t sameStartBefore, int32_t counted)
{
    // This run's visits count as recorded.
    savePendingVisits();
    const std::string day = visitDayKey(v.IPAddress, site.Name, v.StartTime);
    const std::string start = timeText(v.StartTime);
    // The latest number of a visit recorded before this one, and the numbers the day has.
    int32_t previous = sameStartBefore;
    std::vector<int32_t> taken;
    for (LastTableResult = TBVISITS.GetEqual(day); LastTableResult == 0; LastTableResult = TBVISITS.GetNext(day)) {
        const int32_t visitNo = numberField(TBVISITS, "VisitNo");
        const std::string time = TBVISITS.FieldValue("VisitTime").toString();
        if (time == start && visitNo > sameStartBefore)
            return visitNo;
        if (time < start)
            previous = std::max(previous, visitNo);
        taken.push_back(visitNo);
    }
    if (LastTableResult < 0)
        return std::nullopt;
    if (previous == 0) {
        // The address's last visit of an earlier day stands just before the day's key.
        LastTableResult = TBVISITS.GetGreaterThanOrEqual(day);
        if (LastTableResult >= 0)
            LastTableResult = TBVISITS.SkipRecords(-1);
        if (LastTableResult == 0 && TBVISITS.FieldValue("IP").toString() == ipKey(v.IPAddress) &&
            TBVISITS.FieldValue("Site").toString() == siteKey(site.Name))
            previous = numberField(TBVISITS, "VisitNo");
    }
    // Each table commits on its own, so a run that ended abruptly can leave a visit counted in
    // Visitor without its Visits record: the number after the previous visit, when free, is its.
    const int32_t lost = previous + 1;
    if (lost <= counted && std::find(taken.begin(), taken.end(), lost) == taken.end())
        return lost;
    return std::nullopt;
}

void VisitDatabase::upsertReferrer(const CurrentVisitor& v, const SiteRecord& site)
{
    const std::string referrer = shortReferrer(v.Referrer);
    if (referrer.empty())
        return;

    LastTableResult = TBREF.GetEqual(referrerRecordKey(referrer, site.Name));
    if (LastTableResult < 0)
        return;
    const bool isNew = LastTableResult > 0;
    if (isNew) {
        TBREF.Clear();
        setFields(TBREF,
            {
                {"FirstVDate", v.StartTime.dateOnly()},
                {"FirstVTime", timeText(v.StartTime)},
                {"Visits", 0},
                {"Site", site.Name},
                {"Name", referrer},
            });
    }

    const int32_t visits = numberField(TBREF, "Visits");
    // -1: the user removed the referrer from the lists; it is never counted or written again.
    if (visits == -1 || !(v.StartTime > whenField(TBREF, "LastVDate", "LastVTime")))
        return;
    setFields(TBREF,
        {
            {"Visits", countedVisit(visits, MAX_VISITS)},
            {"LastVDate", v.StartTime.dateOnly()},
            {"LastVTime", timeText(v.StartTime)},
        });
    saveRecord(TBREF, isNew);
}

void VisitDatabase::ChangeFriendlyName(std::string_view address, std::string_view name)
{
    for (const SiteRecord& site : m_context.sites.Sites) {
        LastTableResult = TBVIS.GetEqual(visitorRecordKey(address, site.Name));
        if (LastTableResult != 0)
            continue;
        TBVIS.setFieldValue("Name", std::string(name));
        rewriteFound(TBVIS);
    }
}

bool VisitDatabase::findAddress(std::string_view address)
{
    LastTableResult = TBVIS.GetGreaterThanOrEqual(visitorRecordKey(address, ""));
    // The search stops on the next address when this one has no record ("1.2.3.45" after
    // "1.2.3.4"), so the record's own address decides. Both sides are compared as the field
    // keeps them: an address longer than the field is stored cut.
    const bool found = LastTableResult == 0 && TBVIS.FieldValue("IP").toString() == ipKey(address);
    if (LastTableResult >= 0)
        m_addressProbe = AddressProbe{std::string(address), found};
    else
        m_addressProbe.reset();
    return found;
}

int32_t VisitDatabase::findVisitorRecord(const CurrentVisitor& v, const SiteRecord& site)
{
    const std::optional<AddressProbe> probe = std::exchange(m_addressProbe, std::nullopt);
    if (probe && probe->address == v.IPAddress) {
        // No record of the address in any site: none of this site either.
        if (!probe->found)
            return tablestore::R4_AFTER;
        // Still on the address's first record, and it is this site's.
        if (TBVIS.FieldValue("IP").toString() == ipKey(v.IPAddress) &&
            TBVIS.FieldValue("Site").toString() == siteKey(site.Name))
            return 0;
    }
    return TBVIS.GetEqual(visitorRecordKey(v.IPAddress, site.Name));
}

std::string VisitDatabase::GetFriendlyName(std::string_view address)
{
    if (!m_databaseOpen || !findAddress(address))
        return {};
    return trimmedField(TBVIS, "Name");
}

std::string VisitDatabase::LookupDNS(std::string_view address, int32_t index)
{
    if (!m_databaseOpen)
        return {};
    CurrentVisitor* visitor = index > 0 && m_context.visitors.valid(index) ? &m_context.visitors[index] : nullptr;
    if (index > 0 && !visitor) {
        m_context.errors.ReportError("F.LookupDNS", false, values::subscriptError());
        return {};
    }

    if (address == m_dnsCache.address) {
        if (visitor)
            visitor->FriendlyName = m_dnsCache.friendlyName;
        return m_dnsCache.hostName;
    }
    // The address was just searched for in vain (the DNS group test, then the host name of the
    // same new visitor), and only UpdateVisitor adds records.
    if (m_addressProbe && !m_addressProbe->found && m_addressProbe->address == address)
        return knownHostName(address, visitor);
    if (!findAddress(address))
        return knownHostName(address, visitor);

    std::string hostName = trimmedField(TBVIS, "DNS");
    const std::string friendlyName = trimmedField(TBVIS, "Name");
    // A host name equal to the address was never resolved: the caller resolves it.
    if (hostName == address)
        hostName.clear();
    else
        m_dnsCache = {std::string(address), hostName, friendlyName};
    if (visitor)
        visitor->FriendlyName = friendlyName;
    return hostName;
}

std::string VisitDatabase::knownHostName(std::string_view address, CurrentVisitor* visitor)
{
    const KnownVisitor known = m_known ? m_known(address) : std::nullopt;
    if (!known)
        return {};
    const auto& [hostName, friendlyName] = *known;
    if (visitor)
        visitor->FriendlyName = friendlyName;
    // A host name equal to the address was never resolved: the caller resolves it.
    if (hostName.empty() || hostName == address)
        return {};
    m_dnsCache = {std::string(address), hostName, friendlyName};
    return hostName;
}

void VisitDatabase::UpdateDNS(std::string_view address, std::string_view hostName)
{
    if (!m_databaseOpen)
        return;
    const std::string ip = ipKey(address);
    LastTableResult = TBVIS.GetGreaterThanOrEqual(visitorRecordKey(address, ""));
    while (LastTableResult == 0 && TBVIS.FieldValue("IP").toString() == ip) {
        TBVIS.setFieldValue("DNS", std::string(hostName));
        rewriteFound(TBVIS);
        LastTableResult = TBVIS.SkipRecords(1);
    }
}

}  // namespace ostrel::core
