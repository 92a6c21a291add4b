// SPDX-License-Identifier: GPL-3.0-or-later
// ImageList: the window's pictures by number, as the grids refer to them (core/GridPictures.h).
// The built-in set is drawn here, so the program needs no picture files.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <map>

namespace ostrel::uikit {

/** Pictures by number. Built on the GUI thread; read-only afterwards. */
class ImageList {
public:
    /// The size every picture is drawn at, in device-independent pixels.
    static constexpr int PICTURE_SIZE = 16;

    /// The built-in pictures.
    static ImageList builtIn();

    /// The picture, or a null pixmap for a number with none.
    QPixmap pixmap(int index) const;
    QIcon icon(int index) const;
    bool contains(int index) const { return m_pictures.count(index) != 0; }
    void set(int index, QPixmap picture) { m_pictures[index] = std::move(picture); }

private:
    std::map<int, QPixmap> m_pictures;
};

}  // namespace ostrel::uikit
