// SPDX-License-Identifier: GPL-3.0-or-later
// HeaderStrip: the coloured strip at the top of the viewer's windows, with the name of what is
// shown on the left and its description on the right. The windows add their own pictures.
#pragma once

class QFrame;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace ostrel::viewer {

struct HeaderStrip {
    QFrame* frame;        ///< "Picture1"
    QHBoxLayout* layout;  ///< name, then description; a window may append more
    QLabel* name;         ///< "lblAdminObjectName", bold and `scale` times the window's font
    QLabel* desc;         ///< "lblAdminObjectDesc", right-aligned
};

HeaderStrip makeHeaderStrip(QWidget* parent, double scale);

}  // namespace ostrel::viewer
