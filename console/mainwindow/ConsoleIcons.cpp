// SPDX-License-Identifier: GPL-3.0-or-later
// The console's pictures; see ConsoleIcons.h.
#include "ConsoleIcons.h"

#include "SiteTree.h"

#include "uikit/ImageList.h"

#include <QPixmap>

namespace ostrel::console {

// Loads each site tree picture from the resource whose file name carries its number and stores it
// under that same number. A picture that fails to load is skipped, leaving its entry in the list
// untouched.
void addConsolePictures(uikit::ImageList& images)
{
    for (int picture : {core::PICTURE_SCANNING, core::PICTURE_ALL_SITES, core::PICTURE_SITES_FOLDER, core::PICTURE_SITE,
             core::PICTURE_ROOT, core::PICTURE_PROXY_SITE, core::PICTURE_CLUSTER_SITE}) {
        QPixmap pixmap(QStringLiteral(":/icons/tree-%1.png").arg(picture));
        if (!pixmap.isNull())
            images.set(picture, pixmap);
    }
}

}  // namespace ostrel::console
