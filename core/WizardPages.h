// SPDX-License-Identifier: GPL-3.0-or-later
// WizardPages: the page and button state every wizard window of the system keeps (the site
// import, the archiving utility, the rebuild): the page shown, numbered from 1, whether Back and
// Next are enabled and Next's caption, and the Back rule the wizards share. Plain data for the
// headless wizard models; their windows show it.
#pragma once

#include <string>

namespace ostrel::core {

struct WizardPages {
    explicit WizardPages(int count) : pageCount(count) {}

    int pageCount;
    int page = 1;
    bool backEnabled = false;
    bool nextEnabled = true;
    std::string nextCaption = "Next";

    /// Back: from the page before the last it moves two pages back, from any other page above
    /// the first one page; Back is disabled on the first page; Next becomes "Next" and enabled.
    void back()
    {
        if (page == pageCount - 1)
            --page;
        if (page > 1)
            --page;
        if (page == 1)
            backEnabled = false;
        nextCaption = "Next";
        nextEnabled = true;
    }
};

}  // namespace ostrel::core
