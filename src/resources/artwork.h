#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <span>

// Icons 713 (the program) and 1011 (a host row), the toolbar bitmaps 1337 (add), 1338
// (change), 1339 (remove), 1377 (verify selected), 1374 (verify all) and the About bitmap 1371.
// They are drawn as SVG, compiled in, and rendered at whatever size is asked for. Call these
// only on the UI thread, once a QGuiApplication exists.

// Every picture by what it shows; the values are the pictures' resource numbers.
namespace Art {
inline constexpr int programIcon = 713;
inline constexpr int hostIcon = 1011;
inline constexpr int addEntry = 1337;
inline constexpr int changeEntry = 1338;
inline constexpr int removeEntry = 1339;
inline constexpr int verifyAll = 1374;
inline constexpr int verifySelected = 1377;
inline constexpr int about = 1371;
} // namespace Art

// The size a picture is drawn for: 40 x 40 for the toolbar bitmaps except 1374 (80 x 80, shown
// at 40 x 40), 128 x 128 for 1371, 32 x 32 for 713, 16 x 16 for 1011. Empty for any other number.
QSize artworkSize(int id);

// The picture rendered at `size` (at artworkSize(id) when `size` is empty), transparent where
// nothing is drawn. A null pixmap for an unknown number.
QPixmap bitmap(int id, QSize size = {});

// The picture at the sizes views commonly ask for; a null icon for an unknown number.
QIcon icon(int id);

// Every number that has a picture.
std::span<const int> artworkIds();
