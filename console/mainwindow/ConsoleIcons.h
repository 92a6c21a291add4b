// SPDX-License-Identifier: GPL-3.0-or-later
// The console's pictures in the window's image list: the site tree's, by the numbers the tree
// uses. They come from the icon set built into the program (see console/CMakeLists.txt).
#pragma once

namespace ostrel::uikit {
class ImageList;
}

namespace ostrel::console {

/// Adds the site tree's pictures to the image list; the grid pictures already in it stay.
void addConsolePictures(uikit::ImageList& images);

}  // namespace ostrel::console
