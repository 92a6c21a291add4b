// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's read-only table layer; see ViewerDatabase.h.
#include "ViewerDatabase.h"

#include "core/visits/VisitTables.h"

#include "values/VbConversions.h"

#include <array>
#include <string_view>
#include <utility>

namespace ostrel::viewer {

namespace {

using namespace std::string_view_literals;
using core::VisitTableDef;
namespace VisitTables = core::VisitTables;

// A Referrers table the viewer creates orders its second tag by the visit count at the default
// width; the order is the same as the monitor's tag, which the monitor then finds there.
constexpr std::array VIEWER_REFERRERS_KEYS{
    "key0|Name + Site||U|"sv,
    "key1|Site + STR(Visits)||N|D"sv,
};

VisitTableDef viewerDefinition(const VisitTableDef& table)
{
    VisitTableDef def = table;
    if (&table == &VisitTables::Referrers)
        def.Keys = VIEWER_REFERRERS_KEYS;
    return def;
}

}  // namespace

ViewerDatabase::ViewerDatabase(ViewerReporter& reporter, std::string dataFolder)
    : m_reporter(reporter), m_dataFolder(std::move(dataFolder))
{}

ViewerDatabase::~ViewerDatabase()
{
    CloseDatabase();
    // A failed open leaves some tables open; the controls close them, the engine ends last.
    if (m_engineHandle != 0 && !m_engineEnded) {
        for (tablestore::TBDBF* control : {&TBREF, &TBVIS, &TBVISITS, &TBEXP, &TBPG, &IPCC, &TBDL, &TBDAY})
            control->CloseRecordSet();
        TBVIS.Shutdown();
    }
}

bool ViewerDatabase::InitDatabase()
{
    m_engineHandle = TBVIS.Init();
    if (m_engineHandle == 0) {
        m_reporter.WriteProgramLog("Failed to INIT database");
        return false;
    }
    m_engineEnded = false;
    const std::pair<tablestore::TBDBF*, const VisitTableDef*> BINDINGS[] = {
        {&TBVIS, &VisitTables::Visitor},
        {&TBREF, &VisitTables::Referrers},
        {&TBVISITS, &VisitTables::Visits},
        {&TBEXP, &VisitTables::Exceptions},
        {&TBPG, &VisitTables::Pages},
        {&TBDL, &VisitTables::Downloads},
        {&TBDAY, &VisitTables::DaySum},
        {&IPCC, &VisitTables::IPCC},
    };
    for (const auto& [control, table] : BINDINGS) {
        control->CBHandle = m_engineHandle;
        control->setDDFPath(m_dataFolder);
        control->setTableName(table->TableName);
        control->OpenReadOnly = true;
    }
    return CreateDatabase();
}

bool ViewerDatabase::CreateDatabase()
{
    // Only a missing file is made (Create refuses an existing one and changes nothing); the
    // results are left to the opens below.
    const std::pair<tablestore::TBDBF*, const VisitTableDef*> CREATED[] = {
        {&TBVISITS, &VisitTables::Visits},
        {&TBVIS, &VisitTables::Visitor},
        {&TBREF, &VisitTables::Referrers},
        {&TBEXP, &VisitTables::Exceptions},
        {&TBPG, &VisitTables::Pages},
        {&TBDL, &VisitTables::Downloads},
        {&TBDAY, &VisitTables::DaySum},
    };
    for (const auto& [control, table] : CREATED) {
        const VisitTableDef def = viewerDefinition(*table);
        std::vector<std::string> fields = def.FieldsList();
        std::vector<std::string> keys = def.KeyList();
        if (control->Create(fields, keys) == 0)
            control->CloseRecordSet();  // reopened below, read-only like the others
    }

    const std::pair<tablestore::TBDBF*, std::string_view> OPENED[] = {
        {&TBVIS, "TBVIS"},
        {&TBREF, "TBREF"},
        {&TBVISITS, "TBVISITS"},
        {&TBEXP, "TBEXP"},
        {&TBPG, "TBPG"},
        {&TBDL, "TBDL"},
        {&TBDAY, "TBDAY"},
        {&IPCC, "IPCC"},
    };
    bool failed = false;
    for (const auto& [control, name] : OPENED) {
        LastTableResult = control->OpenRecordSet();
        if (LastTableResult != 0) {
            m_reporter.WriteProgramLog("Failed to open " + std::string(name) + values::Str(LastTableResult));
            failed = true;
        }
    }
    if (!failed && !layoutIsCurrent())
        failed = true;
    if (!failed)
        TBDL.SetCurrentIndex(VisitTables::DOWNLOADS_TAG);
    m_databaseOpen = !failed;
    return m_databaseOpen;
}

bool ViewerDatabase::layoutIsCurrent()
{
    // Tables of the earlier layout keep addresses in 15 characters and visit numbers in 5 digits:
    // every key the viewer builds is wider, so its searches would find nothing or the wrong
    // records and the lists would be wrong without a word.
    struct Width {
        tablestore::TBDBF* control;
        std::string_view field;
        size_t width;
    };
    const Width WIDTHS[] = {
        {&TBVISITS, "IP", VisitTables::IP_WIDTH},
        {&TBVISITS, "VisitNo", VisitTables::VISIT_NO_WIDTH},
        {&TBVIS, "IP", VisitTables::IP_WIDTH},
        {&TBPG, "IP", VisitTables::IP_WIDTH},
        {&TBPG, "VisitNo", VisitTables::VISIT_NO_WIDTH},
        {&TBEXP, "IP", VisitTables::IP_WIDTH},
        {&TBDL, "IP", VisitTables::IP_WIDTH},
        {&TBDL, "VisitNo", VisitTables::VISIT_NO_WIDTH},
    };
    for (const Width& w : WIDTHS) {
        const int32_t stored = w.control->FieldSize(w.field);
        if (stored == int32_t(w.width))
            continue;
        const std::string text = "The tables in " + m_dataFolder +
            " are of an older layout: " + w.control->TableName() + "." + std::string(w.field) + " holds " +
            std::to_string(stored) + " characters where this version needs " + std::to_string(w.width) +
            ". The viewer cannot read them; move them out of the data folder and the monitor makes new ones.";
        m_reporter.WriteProgramLog(text);
        m_reporter.prompter().show(
            {m_reporter.appTitle(), text, platform::PromptButtons::Ok, platform::PromptIcon::Critical});
        return false;
    }
    return true;
}

bool ViewerDatabase::DatabaseReady() { return m_databaseOpen || InitDatabase(); }

void ViewerDatabase::CloseDatabase()
{
    if (!m_databaseOpen)
        return;
    for (tablestore::TBDBF* control : {&TBREF, &TBVIS, &TBVISITS, &TBEXP, &TBPG, &IPCC, &TBDL, &TBDAY})
        control->CloseRecordSet();
    m_databaseOpen = false;
    TBVIS.Shutdown();
    m_engineEnded = true;
}

}  // namespace ostrel::viewer
