#pragma once

#include <QRect>

// Where a window whose outer rectangle (frame included) would be `wanted` goes on a
// screen whose available area is `area`: where it asks when it fits; otherwise moved
// just enough to lie inside the area (up and left when it runs past the bottom or the
// right edge), and no larger than the area.
QRect FitIntoArea(const QRect& wanted, const QRect& area);
