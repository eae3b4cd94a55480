// Where the main window opens: a saved rectangle brought inside the screens
// that exist now, whatever config.ini says (another monitor that is gone,
// negative or huge sizes).
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace zk {

// The client rectangle to open with. `saved` is the client rectangle written
// at the last exit, `available` the screens' free areas (the first is the
// primary), `minimum` the window's least size, `frameTop` the room its title
// bar needs above the client area. The size is clamped to the chosen
// screen's area, and the rectangle moved so that it lies wholly inside it.
QRect fitIntoScreens(
    const QRect& saved, const QList<QRect>& available, const QSize& minimum, int frameTop = 32);

} // namespace zk
