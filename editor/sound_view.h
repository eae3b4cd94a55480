// The sound while it plays: an oscilloscope of the output (left and right)
// above a strip with one of each chip channel's own output, a level meter
// per chip channel (a full meter marked "E" while the channel follows the
// envelope) and the registers R0..R13 of each chip. It repaints
// at 30 pictures a second from a SoundTap, which it only ever reads.
#pragma once

#include <QWidget>

#include "sound/sound_tap.h"

class QTimer;

namespace zk {

class TSoundView final : public QWidget {
    Q_OBJECT
public:
    TSoundView(SoundTap& tap, QWidget* parent);

    // Takes the newest picture (what the timer does); true when there was one.
    bool refresh();
    // Playback stopped: the picture a last tick left is dropped and the view
    // shows silence (flat traces, empty meters, registers at zero).
    void clear();
    const SoundPicture& picture() const { return picture_; }
    QSize sizeHint() const override { return { 560, 150 }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void paintScope(QPainter& p, const QRect& r);
    void paintChannels(QPainter& p, const QRect& r);
    void paintMeters(QPainter& p, const QRect& r);
    void paintRegisters(QPainter& p, const QRect& r);

    SoundTap& tap_;
    SoundPicture picture_ {};
    QTimer* timer_;
};

} // namespace zk
