// SPDX-License-Identifier: GPL-3.0-or-later
// PreviousDownloads: the model of frmPrevDownloads: the recorded downloads of one address on one
// site in visit order, at most 500 read, with the address box, host name and caption.
#pragma once

#include "AddressList.h"

namespace ostrel::console {

/** Shared by the windows that show it; UI thread. */
class PreviousDownloads final : public AddressList {
public:
    static constexpr int LIMIT = 500;
    static constexpr const char* CAPTION = "Downloaded Files";
    static constexpr const char* FORMAT_STRING =
        ">Visit No|Site                      |^ Date             |^Time           | Download File";
    enum Column { COL_VISIT_NO, COL_SITE, COL_DATE, COL_TIME, COL_FILE, COLUMNS };

    explicit PreviousDownloads(VisitorWindowParts parts);

private:
    void fillRows(core::VisitDatabase& db, const std::string& address, const std::string& site) override;
};

}  // namespace ostrel::console
