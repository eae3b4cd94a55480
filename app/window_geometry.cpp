/*
 * Fits a window's client rectangle into a free screen area, settling the size first because the
 * allowed positions depend on it. One path picks the screen by overlap and reserves a strip for
 * the title bar; the other takes a given area and subtracts frame margins, which can be measured
 * from a frame and client pair. With no usable area the rectangle comes back unchanged.
 */
#include "app/window_geometry.h"

#include <algorithm>

namespace zk {

QRect fitIntoScreens(const QRect& saved, const QList<QRect>& available, const QSize& minimum, int frameTop)
{
    if (available.isEmpty())
        return saved;
    // The screen that holds most of the window, else the primary one.
    QRect screen = available.front();
    long long best = 0;
    for (const QRect& a : available) {
        const QRect i = a.intersected(saved);
        // Widened before multiplying, so that huge saved sizes cannot overflow an int.
        const long long area = i.isValid() ? static_cast<long long>(i.width()) * i.height() : 0;
        if (area > best) {
            best = area;
            screen = a;
        }
    }
    const QRect room = screen.adjusted(0, std::min(frameTop, screen.height() / 4), 0, 0);
    // std::clamp needs its low bound not above the high one, so the minimum gives way in a smaller
    // room: 800 wanted in 640 yields 640.
    const int w = std::clamp(saved.width(), std::min(minimum.width(), room.width()), room.width());
    const int h = std::clamp(saved.height(), std::min(minimum.height(), room.height()), room.height());
    const int x = std::clamp(saved.x(), room.left(), room.left() + room.width() - w);
    const int y = std::clamp(saved.y(), room.top(), room.top() + room.height() - h);
    return { x, y, w, h };
}

QMargins frameMarginsOf(const QRect& frame, const QRect& client)
{
    // QRect's right() and bottom() lie one short of the true edge on both rectangles alike, so the
    // differences are exact border widths.
    return { client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom() };
}

QRect fitFrameInto(const QRect& client, const QMargins& frame, const QRect& available, const QSize& minimum)
{
    if (!available.isValid())
        return client;
    // The room the client area may take once the borders are set aside.
    const QRect room = available.marginsRemoved(frame);
    // Borders that use up the whole area leave no valid bounds to clamp to.
    if (room.width() <= 0 || room.height() <= 0)
        return client;
    const int w = std::clamp(client.width(), std::min(minimum.width(), room.width()), room.width());
    const int h = std::clamp(client.height(), std::min(minimum.height(), room.height()), room.height());
    const int x = std::clamp(client.x(), room.left(), room.left() + room.width() - w);
    const int y = std::clamp(client.y(), room.top(), room.top() + room.height() - h);
    return { x, y, w, h };
}

} // namespace zk
