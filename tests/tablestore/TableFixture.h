// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the table store tests: a started engine, a fresh data folder, and the
// definitions of the system's own tables used as realistic fixtures.
#pragma once

#include "tablestore/TBDBF.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::test {

using tablestore::TBDBF;
using values::Variant;

inline std::vector<std::string> pagesFields()
{
    return {"RecordNo|C|9", "IP|C|15", "Site|C|20", "VisitNo|C|5", "Page|C|40", "PageDate|D|8", "PageTime|C|8",
        "PageNo|C|4", "Status|N|3"};
}
inline std::vector<std::string> pagesKeys() { return {"key0|IP + Site + VisitNo + PageNo||U|"}; }

inline std::vector<std::string> referrerFields()
{
    return {"RecordNo|C|9", "Name|C|50", "Site|C|20", "FirstVDate|D|8", "FirstVTime|C|8", "LastVDate|D|8",
        "LastVTime|C|8", "Visits|N|5"};
}
inline std::vector<std::string> referrerKeys() { return {"key0|Name + Site||U|", "key1|Site + STR(Visits,5)||N|D"}; }

/// Text padded with blanks to a width, as keys are built.
inline std::string pad(const std::string& text, size_t width)
{
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = table.Init();
        ASSERT_NE(engine, 0);
        table.setDDFPath(dir.folder());
    }
    void TearDown() override
    {
        table.CloseRecordSet();
        table.Shutdown();
    }

    /// Creates `name` with the given definitions on `table` and leaves it open.
    void create(const std::string& name, std::vector<std::string> fields, std::vector<std::string> keys)
    {
        table.setTableName(name);
        ASSERT_EQ(table.Create(fields, keys), 0) << errorLog();
    }
    /// Another instance on the same engine and folder.
    void bind(TBDBF& other, const std::string& name) const
    {
        other.CBHandle = engine;
        other.setDDFPath(dir.folder());
        other.setTableName(name);
    }
    std::string errorLog() const { return TempDir::read(dir / "DBERROR.LOG"); }
    /// Number of lines in the error log.
    size_t errorLines() const
    {
        const std::string log = errorLog();
        size_t n = 0;
        for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2))
            ++n;
        return n;
    }

    void addPage(const std::string& ip, const std::string& site, int visit, int page, int status = 200)
    {
        char visitNo[8], pageNo[8];
        std::snprintf(visitNo, sizeof visitNo, "%05d", visit);
        std::snprintf(pageNo, sizeof pageNo, "%04d", page);
        table.Clear();
        table.setFieldValue("IP", ip);
        table.setFieldValue("Site", site);
        table.setFieldValue("VisitNo", visitNo);
        table.setFieldValue("PageNo", pageNo);
        table.setFieldValue("Page", "/p" + std::to_string(page));
        table.setFieldValue("Status", int16_t(status));
        ASSERT_EQ(table.Insert(), 0) << errorLog();
    }
    /// Inserts a Pages record of the address; returns Insert's status.
    int32_t insertPage(const std::string& ip)
    {
        table.Clear();
        table.setFieldValue("IP", ip);
        table.setFieldValue("Site", "site");
        table.setFieldValue("Page", "/");
        return table.Insert();
    }
    std::string text(const std::string& field) { return table.FieldValue(field).toString(); }

    TempDir dir;
    TBDBF table;
    int32_t engine = 0;
};

}  // namespace ostrel::test
