// Where the main window opens: a saved rectangle brought inside the screens
// that exist now, whatever config.ini says (another monitor that is gone,
// negative or huge sizes).
#pragma once

#include <QList>
#include <QMargins>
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

// The client rectangle that puts the whole frame, `client` grown by `frame`
// (the window manager's borders and title bar), inside `available`: the size
// shrinks to fit (not below `minimum` unless the room is smaller), then the
// rectangle moves in. A frame already inside gives `client` back unchanged.
// The borders a frame rectangle adds around its client rectangle.
QMargins frameMarginsOf(const QRect& frame, const QRect& client);
QRect fitFrameInto(const QRect& client, const QMargins& frame, const QRect& available, const QSize& minimum);

} // namespace zk
