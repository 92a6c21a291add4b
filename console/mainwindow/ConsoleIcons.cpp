// SPDX-License-Identifier: GPL-3.0-or-later
// The console's pictures; see ConsoleIcons.h.
#include "ConsoleIcons.h"

#include "SiteTree.h"

#include "uikit/ImageList.h"

#include <QPixmap>

namespace ostrel::console {

void addConsolePictures(uikit::ImageList& images)
{
    for (int picture : {PICTURE_ALL_SITES, PICTURE_SITES_FOLDER, PICTURE_SITE, PICTURE_ROOT, PICTURE_PROXY_SITE,
             PICTURE_CLUSTER_SITE}) {
        QPixmap pixmap(QStringLiteral(":/icons/tree-%1.png").arg(picture));
        if (!pixmap.isNull())
            images.set(picture, pixmap);
    }
}

}  // namespace ostrel::console
