// SPDX-License-Identifier: GPL-3.0-or-later
// AlertRows; see AlertRows.h.
#include "AlertRows.h"

#include "platform/ProgramOrDocument.h"
#include "values/VbConversions.h"

namespace ostrel::engine {

namespace {

constexpr std::string_view CRLF = "\r\n";
constexpr char TAB = '\t';

std::string number(int64_t value) { return std::to_string(value); }

}  // namespace

// The one place that sets the date format, so an alert row, a spider row and the mail show the
// same text for the same StartTime.
std::string AlertRows::dateTimeText(values::Date time)
{
    return values::Format(time, "Short Date") + " " + values::Format(time, "hh:mm:ss");
}

// Builds nine lines, each ended by CRLF, the last included. The two empty strings become the blank
// lines after the headline and before the rule's message. A field without a value still keeps its
// labelled line.
std::string AlertRows::AlertNotification(
    const core::SiteRecord& site, const core::AlertRule& rule, const core::CurrentVisitor& visitor)
{
    std::string dns = visitor.DNS;
    if (visitor.IPAddress != visitor.DNS)
        dns += " (" + visitor.IPAddress + ")";
    std::string text;
    // Each element must be a std::string, or the type of the braced list cannot be deduced. The
    // tab is wrapped in a string because adding a char to a literal would move the pointer instead
    // of joining text.
    for (const std::string& line :
        {"Site: " + site.Name + " has raised an alert: " + rule.Name, std::string(),
            "DNS:  " + std::string(1, TAB) + dns, "Date: " + std::string(1, TAB) + dateTimeText(visitor.StartTime),
            "Page: " + std::string(1, TAB) + visitor.CurrentPage, "Loc:   " + std::string(1, TAB) + visitor.CountryName,
            "Referrer:" + std::string(1, TAB) + visitor.Referrer, std::string(), rule.AlertMessage}) {
        text += line;
        text += CRLF;
    }
    return text;
}

// Three lines with CRLF between them and, unlike the mail, none after the last.
std::string AlertRows::networkAlert(
    const core::SiteRecord& site, const core::AlertRule& rule, const core::CurrentVisitor& visitor)
{
    return "[" + site.Name + "] Alert: " + rule.Name + std::string(CRLF) + visitor.DNS + std::string(CRLF) +
        visitor.CurrentPage;
}

// Site numbers start at 1, so 0 or a number above SiteCount gives nullptr. Callers then leave the
// name cell empty and skip the site's own counts.
const core::SiteRecord* AlertRows::siteOf(int32_t number) const
{
    return number >= 1 && number <= m_context.sites.SiteCount() ? &m_context.sites.site(number) : nullptr;
}

void AlertRows::AddAlert(int32_t index, int32_t ruleIndex)
{
    if (!m_context.visitors.valid(index) || ruleIndex < 0 || ruleIndex >= m_context.sites.AlertRuleCount())
        return;
    core::CurrentVisitor& visitor = m_context.visitors[index];
    // The mark is set once per visit; without it the alert was recorded already.
    if (!visitor.AlertRaised)
        return;
    core::AlertRule& rule = m_context.sites.AlertRules[size_t(ruleIndex)];
    // Cleared before the counting and the row, so an exception further down cannot lead to the
    // same visit being counted again.
    visitor.AlertRaised = false;
    // Counted before the row is filled, because the row's number cell reads AllAlertsTotal.
    m_context.counters.countAlert();
    values::raiseCounter(rule.HitCount);

    core::Grid& grid = m_context.grids.logGrid;
    const core::SiteRecord* site = siteOf(visitor.SiteNumber);
    // The visitor's key is stored with the row; VisitEnd finds the row by it when the visit ends.
    const int row = grid.addRow(visitor.Key);
    // The first name that is not empty wins: without a FriendlyName, a GroupName of "Office" is
    // shown in place of the host name.
    const std::string& shownName = !visitor.FriendlyName.empty() ? visitor.FriendlyName
        : !visitor.GroupName.empty()                             ? visitor.GroupName
                                                                 : visitor.DNS;
    grid.setText(row, core::SITE_NUMBER_COL, number(visitor.SiteNumber));
    grid.setText(row, core::SITE_NAME_COL, site ? site->Name : std::string());
    grid.setText(row, core::ALERT_COL_NO, number(m_context.counters.AllAlertsTotal));
    grid.setText(row, core::ALERT_COL_RULE, number(rule.AlertNo));
    grid.setText(row, core::ALERT_COL_VISIT, number(visitor.VisitNumber));
    grid.setText(row, core::ALERT_COL_DNS, shownName);
    grid.setText(row, core::ALERT_COL_TIME, dateTimeText(visitor.StartTime));
    grid.setText(row, core::ALERT_COL_PAGE, visitor.CurrentPage);
    // The dash marks the row as still open. VisitEnd::completeAlertRow looks for exactly this text
    // and puts the time on site in its place, so both must change together.
    grid.setText(row, core::ALERT_COL_MINS, "-");
    grid.setText(row, core::ALERT_COL_LOC, visitor.CountryCode);
    grid.setText(row, core::ALERT_COL_REFERRER, visitor.Referrer);
    // A rule's colour 0 (what the sites file holds for every rule not given one) means the
    // grid's own colours; as a colour it would be black, and the row's text is black too.
    if (rule.AlertColor > 0)
        grid.setBackColour(row, 0, core::ALERT_COL_REFERRER, core::GridColour(rule.AlertColor));
    grid.autoSizeColumn(core::ALERT_COL_LOC);

    // Selection 0 shows the rows of all sites. Otherwise the row must belong to the selected site
    // and pass its AlertFilter, where 0 admits every rule: with site 2 selected and filter 5, rule
    // 5 shows and rule 3 is added hidden.
    const int32_t selected = m_context.state.CurrentSite;
    const bool shown = selected == 0 ||
        (selected == visitor.SiteNumber && site && (site->AlertFilter == 0 || site->AlertFilter == rule.AlertNo));
    grid.setRowHidden(row, !shown);

    // A visitor without a valid site has its row and the program-wide count by now, but gets no
    // site counts and no actions.
    if (!site)
        return;
    // The same record as `site`, taken again because siteOf hands out a const pointer and the
    // counts must be written.
    core::SiteRecord& counted = m_context.sites.site(visitor.SiteNumber);
    values::raiseCounter(counted.TotalAlerts);
    values::raiseCounter(counted.DayAlerts);
    // The first scan after start replays the day: its alerts were acted on by the earlier run.
    if (counted.ScanCount < 2)
        return;
    runActions(counted, rule, visitor);
}

void AlertRows::runActions(
    const core::SiteRecord& site, const core::AlertRule& rule, const core::CurrentVisitor& visitor)
{
    const core::GlobalSettings& settings = m_context.settings;
    if (rule.AlertSound || settings.NewVisitorSound) {
        // The rule's file plays only if the rule's own sound is on. With AlertSound on but no
        // file, or with only NewVisitorSound on, DefaultSound plays instead; if that is empty too,
        // there is no sound.
        if (rule.AlertSound && !rule.AlertSoundFile.empty())
            m_context.sounds.play(rule.AlertSoundFile);
        else if (!settings.DefaultSound.empty())
            m_context.sounds.play(settings.DefaultSound);
    }
    if (rule.AlertEmail)
        m_context.notifications.SendEmail(
            AlertNotification(site, rule, visitor), visitor.SiteNumber, rule.AlertEmailAddress);
    if (rule.AlertRunThis && !rule.AlertRun.empty()) {
        const values::Result<void> run =
            runProgramOrDocument(m_context.launcher, m_context.opener, m_context.programFolder, rule.AlertRun);
        // A missing file is skipped quietly; a program that fails to start is reported, and the
        // network message still goes out.
        if (!run && run.error().code != values::ERR_FILE_NOT_FOUND)
            m_context.errors.ReportError("AddAlert", false, run.error());
    }
    if (rule.AlertNetSend)
        m_context.notifications.SendNETMessage(rule.AlertNetSendUser, networkAlert(site, rule, visitor));
}

// Does not test SpiderRowPending, unlike AddAlert with its mark: every call with a valid index
// counts and adds a row, so call it once per pending visit.
void AlertRows::AddSpiderRow(int32_t index)
{
    if (!m_context.visitors.valid(index))
        return;
    core::CurrentVisitor& visitor = m_context.visitors[index];
    m_context.counters.countSpider();

    core::Grid& grid = m_context.grids.spiderGrid;
    const core::SiteRecord* site = siteOf(visitor.SiteNumber);
    const int row = grid.addRow(visitor.Key);
    grid.setText(row, core::SITE_NUMBER_COL, number(visitor.SiteNumber));
    grid.setText(row, core::SITE_NAME_COL, site ? site->Name : std::string());
    grid.setText(row, core::SPIDER_COL_NO, number(m_context.counters.AllSpidersTotal));
    grid.setText(row, core::SPIDER_COL_VISIT, number(visitor.VisitNumber));
    grid.setText(row, core::SPIDER_COL_DNS, visitor.DNS);
    grid.setText(row, core::SPIDER_COL_ENGINE, visitor.SpiderName);
    grid.setText(row, core::SPIDER_COL_TIME, dateTimeText(visitor.StartTime));
    grid.setText(row, core::SPIDER_COL_PAGE, visitor.CurrentPage);
    grid.setText(row, core::SPIDER_COL_LOC, visitor.CountryCode);
    grid.setText(row, core::SPIDER_COL_REFERRER, visitor.Referrer);
    const int32_t selected = m_context.state.CurrentSite;
    // Only the site selection decides here; AlertFilter has no say over spider rows.
    grid.setRowHidden(row, !(selected == 0 || selected == visitor.SiteNumber));

    if (site) {
        core::SiteRecord& counted = m_context.sites.site(visitor.SiteNumber);
        values::raiseCounter(counted.TotalSpiders);
        values::raiseCounter(counted.DaySpiders);
    }
    // Cleared last, so the mark stays set if an exception cuts the recording short.
    visitor.SpiderRowPending = false;
}

}  // namespace ostrel::engine
