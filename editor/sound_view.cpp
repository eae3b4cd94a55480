/*
 * Draws the newest picture of the sound. While the widget is visible, a timer calls refresh(),
 * which takes a picture from tap_ into picture_ and asks for a repaint if there was one.
 * paintEvent then divides the widget among four painters that read the same picture_, so the
 * traces, meters and registers of one repaint belong together. When nothing new arrives, picture_
 * keeps its last contents and a repaint for another reason shows them again.
 */
#include "editor/sound_view.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace zk {

namespace {

constexpr int FrameMs = 33; // 30 pictures a second

// Level 0..15 of a channel's amplitude register; -1 while the envelope drives it.
int levelOf(uint8_t amplitude)
{
    // Bit 4 hands the level to the envelope, and the low four bits are then disregarded: 0x0B
    // gives 11, 0x1B gives -1.
    return amplitude & 0x10 ? -1 : amplitude & 0x0F;
}

} // namespace

TSoundView::TSoundView(SoundTap& tap, QWidget* parent)
    : QWidget(parent)
    , tap_(tap)
    , timer_(new QTimer(this))
{
    setObjectName("SoundView");
    setMinimumSize(320, 110);
    timer_->setInterval(FrameMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Without a new picture there is no repaint, so an idle view costs only the timer call.
        if (refresh())
            update();
    });
}

bool TSoundView::refresh()
{
    return tap_.take(picture_);
}

void TSoundView::clear()
{
    tap_.take(picture_); // a picture still waiting would come back on the next frame
    picture_ = {};
    update();
}

void TSoundView::showEvent(QShowEvent*)
{
    // The timer runs only between show and hide, so a hidden view takes no pictures from the tap.
    timer_->start();
}

void TSoundView::hideEvent(QHideEvent*)
{
    timer_->stop();
}

void TSoundView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(16, 20, 24));
    const int w = width(), h = height();
    // The caps on registers and meters leave the extra width of a large window to the scopes. The
    // 16 taken off below is four gaps of 4 pixels: a width of 560 gives 186 for registers, 140 for
    // meters and 218 for scopes.
    const int regWidth = std::min(w / 3, 190);
    const int meterWidth = std::min(w / 4, 140);
    // The mixed output above, each channel's own output in a strip below it.
    const QRect scopes(4, 4, w - regWidth - meterWidth - 16, h - 8);
    const int mixedHeight = scopes.height() * 2 / 5;
    paintScope(p, QRect(scopes.left(), scopes.top(), scopes.width(), mixedHeight));
    paintChannels(p,
        QRect(scopes.left(), scopes.top() + mixedHeight + 4, scopes.width(),
            scopes.height() - mixedHeight - 4));
    paintMeters(p, QRect(w - regWidth - meterWidth - 8, 4, meterWidth, h - 8));
    paintRegisters(p, QRect(w - regWidth - 4, 4, regWidth, h - 8));
}

void TSoundView::paintScope(QPainter& p, const QRect& r)
{
    if (r.width() < 8)
        return;
    p.setPen(QColor(50, 60, 70));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    const auto trace
        = [&](const std::array<int16_t, SoundPicture::Samples>& s, const QColor& c, int yOffset) {
              QPainterPath path;
              const int n = SoundPicture::Samples;
              for (int x = 0; x < r.width(); ++x) {
                  // Spreads the samples over the width, so that the first pixel shows sample 0 and
                  // the last shows sample n - 1.
                  const int i = x * (n - 1) / std::max(1, r.width() - 1);
                  // Screen y grows downwards, hence the subtraction. The 2 pixels taken off keep a
                  // full-scale trace inside the frame: at height 56 the reach is 26 pixels, and a
                  // sample of 16384 lies 13 above the centre.
                  const double y
                      = r.center().y() + yOffset - s[static_cast<size_t>(i)] * (r.height() / 2 - 2) / 32768.0;
                  if (x == 0)
                      path.moveTo(r.left() + x, y);
                  else
                      path.lineTo(r.left() + x, y);
              }
              p.setPen(c);
              p.drawPath(path);
          };
    trace(picture_.left, QColor(90, 220, 120), 0);
    // Drawn second and partly transparent, so the left trace shows through where the two overlap.
    trace(picture_.right, QColor(90, 160, 240, 170), 0);
}

void TSoundView::paintChannels(QPainter& p, const QRect& r)
{
    // A picture with no chips is laid out as one chip, which keeps the three empty cells on screen
    // and the divisor above zero.
    const int chips = std::max(1, picture_.chips);
    const int cells = 3 * chips;
    const int cellWidth = (r.width() - (cells - 1) * 3) / cells;
    if (cellWidth < 8 || r.height() < 8)
        return;
    constexpr int N = SoundPicture::Samples;
    // The edge is sought below N - Window, so start + Window - 1 is at most N - 2 and the trace
    // cannot read past the samples.
    constexpr int Window = N / 2; // the part shown, from a rising edge in the older half
    p.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (int i = 0; i < cells; ++i) {
        const QRect cell(r.left() + i * (cellWidth + 3), r.top(), cellWidth, r.height());
        p.setPen(QColor(50, 60, 70));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        const auto& s = picture_.channels[static_cast<size_t>(i)];
        // Triggering on a rising edge keeps a steady tone standing still.
        int start = 0;
        // Only a step from exactly 0 to a positive value counts as an edge. If there is none, as
        // in silence, the trace starts at sample 0.
        for (int j = 1; j < N - Window; ++j)
            if (s[static_cast<size_t>(j - 1)] == 0 && s[static_cast<size_t>(j)] > 0) {
                start = j;
                break;
            }
        const int span = cell.height() - 4;
        QPainterPath path;
        for (int x = 0; x < cell.width() - 2; ++x) {
            const int j = start + x * (Window - 1) / std::max(1, cell.width() - 3);
            // Zero lies near the bottom of the cell, not at its centre as in paintScope, and
            // positive values rise from there.
            const double y = cell.bottom() - 2 - s[static_cast<size_t>(j)] * span / 32768.0;
            if (x == 0)
                path.moveTo(cell.left() + 1 + x, y);
            else
                path.lineTo(cell.left() + 1 + x, y);
        }
        p.setPen(QColor(90, 220, 120));
        p.drawPath(path);
        p.setPen(QColor(200, 200, 200));
        const QString name = QString(QChar('A' + i % 3));
        // With two chips, cell 4 is named "2B": 4 / 3 + 1 is 2 and 4 % 3 is 1.
        p.drawText(cell.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
            chips > 1 ? QString::number(i / 3 + 1) + name : name);
    }
}

void TSoundView::paintMeters(QPainter& p, const QRect& r)
{
    const int chips = std::max(1, picture_.chips);
    const int bars = 3 * chips;
    const int barWidth = std::max(4, (r.width() - (bars - 1) * 3) / bars);
    p.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (int chip = 0; chip < chips; ++chip) {
        const RegisterFrame& f = picture_.frames[static_cast<size_t>(chip)];
        const uint8_t amps[3] = { f.AmplitudeA, f.AmplitudeB, f.AmplitudeC };
        for (int c = 0; c < 3; ++c) {
            const int i = chip * 3 + c;
            // The top 14 pixels are left for the letter above the bar.
            const QRect bar(r.left() + i * (barWidth + 3), r.top() + 14, barWidth, r.height() - 14);
            p.fillRect(bar, QColor(32, 38, 44));
            const int level = picture_.chips ? levelOf(amps[c]) : 0;
            // Level 15 or the envelope fills the bar. In a bar of 128 pixels, level 8 fills 128 *
            // 8 / 15 = 68.
            const int fill = level < 0 ? bar.height() : bar.height() * level / 15;
            p.fillRect(QRect(bar.left(), bar.bottom() - fill + 1, bar.width(), fill),
                level < 0 ? QColor(230, 170, 60) : QColor(90, 220, 120));
            p.setPen(QColor(200, 200, 200));
            p.drawText(QRect(bar.left(), r.top(), bar.width(), 14), Qt::AlignCenter,
                level < 0 ? QString("E") : QString(QChar('A' + c)));
        }
    }
}

void TSoundView::paintRegisters(QPainter& p, const QRect& r)
{
    p.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    p.setPen(QColor(200, 200, 200));
    const int line = p.fontMetrics().height();
    for (int chip = 0; chip < std::max(1, picture_.chips); ++chip) {
        const auto regs = picture_.frames[static_cast<size_t>(chip)].registers();
        QString text = QString("chip %1\n").arg(chip + 1);
        for (int i = 0; i < 14; ++i) {
            const QString hex = QString("%1").arg(regs[static_cast<size_t>(i)], 2, 16, QChar('0')).toUpper();
            // Puts two registers on a row: an even number is followed by spaces, an odd one by a
            // line break.
            text += QString("R%1 %2").arg(i, 2, 10, QChar('0')).arg(hex) + (i % 2 ? "\n" : "  ");
        }
        const int column = r.width() / std::max(1, picture_.chips);
        // drawText clips to its rectangle, so the extra line of height lets a last row that runs
        // past r still appear.
        p.drawText(QRect(r.left() + chip * column, r.top(), column, r.height() + line),
            Qt::AlignLeft | Qt::AlignTop, text);
    }
}

} // namespace zk
