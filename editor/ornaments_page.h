// The "Ornaments" page of an editor window: the ornament test line with its
// "Load" and "Save" buttons, the ornament number, length and loop boxes,
// "Copy to:" with "Copy", "OrGen" (the external ornament generator), the
// information box and the ornament grid; MIDI chords become ornaments.
#pragma once

#include <QString>

#include <memory>

#include "core/instrument_edit.h"
#include "editor/instrument_page.h"

class QProcess;
class QTemporaryDir;
class QTimer;

namespace zk {

class TOrnaments;

class OrnamentsPage final : public InstrumentPage {
    Q_OBJECT
public:
    OrnamentsPage(TMDIChild* owner, QWidget* parent);
    ~OrnamentsPage() override;

    TOrnaments* grid() const { return grid_; }

    void ChangeOrnament(int n, bool resetView = true);
    void ChangeOrnamentLength(int n);
    void ChangeOrnamentLoop(int n);
    void ValidateOrnament(int n);
    void ShowOrnStats();
    void CopyOrnament();
    // The file operations behind "Save" and "Load"; a failure carries the
    // message to show. `generated`: the generator's answer (undo kind 3).
    Status SaveOrnament(const QString& file);
    Status LoadOrnament(const QString& file, bool generated = false);
    void OrnamentsMidiNoteOn(int note);
    void OrnamentsMidiNoteOff(int note);
    // Fonts or notation settings changed.
    void refreshLook();

    // "OrGen": runs the generator without waiting; a second click while it
    // runs does nothing. The program is "zelvik-orgen" beside ours unless set.
    void runGenerator();
    static QString GeneratorProgram; // empty: "zelvik-orgen" in the program's folder
    static int GeneratorTimeLimitMs; // a run taking longer gets no answer
    bool generatorRunning() const { return process_ != nullptr; }

    QSpinBox* UpDown9 = nullptr; // ornament 1..15 (Edit11)
    QSpinBox* UpDown11 = nullptr; // length 1..255 (Edit13)
    QSpinBox* UpDown10 = nullptr; // loop (Edit12)
    QSpinBox* UpDown13 = nullptr; // copy destination (Edit15)
    QPushButton* OrGen = nullptr;

signals:
    // The generator run ended (answered, failed or timed out).
    void generatorFinished();

protected:
    int currentNumber() const override;
    void numberChosen(int n) override { ChangeOrnament(n); }
    void lengthChosen(int n) override { ChangeOrnamentLength(n); }
    void loopChosen(int n) override { ChangeOrnamentLoop(n); }
    void saveClicked() override;
    void loadClicked() override;

private:
    void generatorEnded(const QString& message);

    TOrnaments* grid_ = nullptr;
    QProcess* process_ = nullptr;
    QTimer* limit_ = nullptr;
    std::unique_ptr<QTemporaryDir> exchangeDir_;
    QString exchangeFile_;
    // MIDI chords: notes marked while held, how many are held, the most at once.
    ChordMarks chord_ {};
    int held_ = 0, mostHeld_ = 0;
};

} // namespace zk
