// SPDX-License-Identifier: GPL-3.0-or-later
// VisitDetails: the model of frmVisitDetails: one stored visit as caption and value rows (where
// the visitor came from, the visit, then every page with its time and a failed request's
// status), read from the Visits, Visitor and Pages tables.
#pragma once

#include "VisitorWindowParts.h"

#include "core/grid/Grid.h"
#include "core/settings/CountryNames.h"

namespace ostrel::console {

/** One per window (the shared one and each opened from previous visits); UI thread. */
class VisitDetails {
public:
    static constexpr const char* CAPTION = "Visit Details";
    /// The shading of caption cells: the system's button face (0x00BBGGRR).
    static constexpr core::GridColour SHADE = 0x00F0F0F0;

    VisitDetails(VisitorWindowParts parts, core::CountryNames& countries);

    std::string VisitorKey;
    int32_t VisitNo = 0;
    values::Date VisitDate;  ///< zero: the current day, taken afresh at each FillGrid
    bool FromPreviousVisits = false;

    /// Rebuilds the rows for the properties; without a colon in the key the rows stay as they are.
    values::Result<void> FillGrid();
    /// "Show Previous Visits" is offered only outside a window opened from previous visits.
    bool previousVisitsShown() const { return m_previousVisitsShown; }

    core::Grid grid;

private:
    void AddDetailRow(std::string_view caption, std::string_view value, bool shadeCaption, bool shadeValue);

    VisitorWindowParts m_parts;
    core::CountryNames& m_countries;
    bool m_previousVisitsShown = true;
};

}  // namespace ostrel::console
