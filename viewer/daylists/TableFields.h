// SPDX-License-Identifier: GPL-3.0-or-later
// TableFields: a table's current field read as the day lists and the live view show it, and the
// visit picture they draw from a Visits record.
#pragma once

#include "core/grid/GridPictures.h"
#include "tablestore/TBDBF.h"
#include "values/Date.h"
#include "values/FixedText.h"

#include <string>
#include <string_view>

namespace ostrel::viewer::fields {

inline std::string text(tablestore::TBDBF& table, std::string_view field) { return table.FieldValue(field).toString(); }

inline std::string trimmed(tablestore::TBDBF& table, std::string_view field)
{
    return std::string(values::trim(text(table, field)));
}

/// The date part of a date field; an empty date where the field holds none.
inline values::Date dateOf(tablestore::TBDBF& table, std::string_view field)
{
    const values::Result<values::Date> date = table.FieldValue(field).toDate();
    return date ? date->dateOnly() : values::Date();
}

/// A visit's first-column picture: first or returning visit, a friendly name over that, a raised
/// hack over everything.
inline int16_t visitPicture(tablestore::TBDBF& visits, int32_t visitNo, bool friendly)
{
    int picture = visitNo == 1 ? core::PICTURE_FIRST_VISIT : core::PICTURE_RETURNING;
    if (friendly)
        picture = core::PICTURE_FRIENDLY;
    if (text(visits, "HackRaised") == "Y")
        picture = core::PICTURE_HACKER;
    return int16_t(picture);
}

}  // namespace ostrel::viewer::fields
