// SPDX-License-Identifier: GPL-3.0-or-later
// PreviousVisits: the model of frmPrevVisits: the stored visits of one address on one site,
// oldest first, at most 500 read, with the address box, the host name and the caption; and
// the choice of one row's visit for a details window.
#pragma once

#include "AddressList.h"

namespace ostrel::console {

/** Shared by the windows that show it; UI thread. */
class PreviousVisits final : public AddressList {
public:
    static constexpr int LIMIT = 500;
    static constexpr const char* CAPTION = "Previous Visits";
    static constexpr const char* FORMAT_STRING =
        ">No  |Site                     |^ Date            |^Time         |First Page                 |Last Page     "
        "            |>Mins On Site|>Pages Seen|Browser|^Spider|^Hack Exception|Referrer";
    // clang-format off
    enum Column { COL_NO, COL_SITE, COL_DATE, COL_TIME, COL_FIRST_PAGE, COL_LAST_PAGE, COL_MINS, COL_PAGES,
        COL_BROWSER, COL_SPIDER, COL_HACK, COL_REFERRER, COLUMNS };
    // clang-format on
    /// The picture of a hack exception in the main window's image list.
    static constexpr int HACK_PICTURE = 22;

    explicit PreviousVisits(VisitorWindowParts parts);

    /// The visit of a data row, for a details window: visit number and day. nullopt for the
    /// heading or a row out of range.
    struct VisitOfRow {
        int32_t VisitNo = 0;
        values::Date VisitDate;
    };
    std::optional<VisitOfRow> visitOfRow(int row) const;

    bool hackColumnShown() const { return !grid.columnHidden(COL_HACK); }

private:
    void fillRows(core::VisitDatabase& db, const std::string& address, const std::string& site) override;
};

}  // namespace ostrel::console
