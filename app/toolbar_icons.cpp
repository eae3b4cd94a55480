/*
 * Finds a tool bar icon by action name and keeps tool tips in step with shortcuts. commandIcon
 * tries its own list of the widget style's icons first, then the map from table(), which pairs an
 * icon theme name with a drawing function that drawn() runs for the fallback picture. A name in
 * neither gives a null icon.
 */
#include "app/toolbar_icons.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <functional>
#include <map>

namespace zk {

namespace {

using Draw = std::function<void(QPainter&)>;

// A 24-pixel picture in the palette's text colour.
QIcon drawn(const Draw& draw)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is read once, here: an icon already made keeps its ink if the palette changes
    // later.
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return QIcon(pm);
}

// Two arrows in a circle: looping; with a stack of pages behind it: looping all windows.
void loopArrows(QPainter& p)
{
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: from
    // 60 degrees, near (15.5, 5.9) where the head sits, through 270 degrees to 330, leaving a
    // quarter open on the right.
    p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 270 * 16);
    QPainterPath head;
    head.moveTo(16, 3);
    head.lineTo(19, 7);
    head.lineTo(14, 8);
    p.drawPath(head);
}

const std::map<QString, std::pair<const char*, Draw>>& table()
{
    static const std::map<QString, std::pair<const char*, Draw>> t = {
        { "ToggleLoopingAll",
            { "media-playlist-repeat",
                [](QPainter& p) {
                    p.drawRect(QRectF(2, 2, 8, 10));
                    p.drawRect(QRectF(5, 5, 8, 10));
                    // Moves the arc's box from 5..19 to 8..22, over the lower right of the pages
                    // and still inside the 24 pixels.
                    p.translate(3, 3);
                    loopArrows(p);
                } } },
        { "Togglesamples1",
            { "audio-volume-muted",
                [](QPainter& p) {
                    // A wave crossed out.
                    QPainterPath wave;
                    wave.moveTo(2, 12);
                    // The control points (8, 2) and (16, 22) lie on one line through (12, 12), so
                    // crest and trough join without a kink.
                    wave.cubicTo(6, 2, 8, 2, 12, 12);
                    wave.cubicTo(16, 22, 18, 22, 22, 12);
                    p.drawPath(wave);
                    p.drawLine(4, 20, 20, 4);
                } } },
        { "Tracksmanager1",
            { "view-list-details",
                [](QPainter& p) {
                    for (int x : { 4, 11, 18 })
                        p.drawLine(x, 3, x, 21);
                    p.drawLine(2, 12, 20, 12);
                    p.drawLine(17, 9, 20, 12);
                    p.drawLine(17, 15, 20, 12);
                } } },
        { "Globaltransposition1",
            { "go-up",
                [](QPainter& p) {
                    p.drawLine(8, 20, 8, 4);
                    p.drawLine(4, 8, 8, 4);
                    p.drawLine(12, 8, 8, 4);
                    p.drawLine(16, 4, 16, 20);
                    p.drawLine(12, 16, 16, 20);
                    p.drawLine(20, 16, 16, 20);
                } } },
        { "Options1",
            { "preferences-system",
                [](QPainter& p) {
                    p.drawEllipse(QRectF(7, 7, 10, 10));
                    for (int a = 0; a < 8; ++a) {
                        // Without save and restore the shifts and turns would add up from one
                        // tooth to the next.
                        p.save();
                        p.translate(12, 12);
                        p.rotate(a * 45);
                        p.drawLine(0, -8, 0, -11);
                        p.restore();
                    }
                } } },
    };
    return t;
}

} // namespace

QIcon commandIcon(const QString& name)
{
    const std::pair<const char*, QStyle::StandardPixmap> standard[] = {
        { "FileNew1", QStyle::SP_FileIcon },
        { "FileOpen1", QStyle::SP_DialogOpenButton },
        { "FileSave1", QStyle::SP_DialogSaveButton },
        { "Stop1", QStyle::SP_MediaStop },
        { "PlayFromPos1", QStyle::SP_MediaPlay },
        { "Play1", QStyle::SP_MediaSkipBackward },
        { "PlayPatFromLine", QStyle::SP_MediaSeekForward },
        { "PlayPat", QStyle::SP_MediaSkipForward },
        { "ToggleLooping", QStyle::SP_BrowserReload },
    };
    for (auto [n, pixmap] : standard)
        if (name == n)
            return QApplication::style()->standardIcon(pixmap);
    const auto& t = table();
    const auto it = t.find(name);
    if (it == t.end())
        return {};
    // drawn() runs before fromTheme is called, so the picture is painted even when the theme has
    // the icon.
    return QIcon::fromTheme(it->second.first, drawn(it->second.second));
}

void showShortcutInToolTip(QAction* a)
{
    auto update = [a] {
        QString caption = a->text();
        caption.remove('&');
        const QString keys = a->shortcut().toString(QKeySequence::NativeText);
        const QString tip = keys.isEmpty() ? caption : caption + " (" + keys + ")";
        if (a->toolTip() != tip)
            a->setToolTip(tip);
    };
    update();
    // setToolTip emits changed too and so runs update again; the comparison with the present tip
    // ends that round. With the action as context object, the connection goes when the action is
    // destroyed.
    QObject::connect(a, &QAction::changed, a, update);
}

} // namespace zk
