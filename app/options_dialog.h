// TForm1, the options dialog ("Options"): five pages that edit every user
// preference. Each control applies its setting at once through the main
// window's applySettings, the path start-up takes, so that a change is heard
// and seen while the dialog is open. OK writes config.ini; Cancel (or closing
// the window) applies the snapshot taken when the dialog was prepared, which
// puts back every value the dialog changed. Theme list edits and hot-key
// assignments are not undone by Cancel. The pages are built in
// options_dialog_pages.cpp, the theme and hot-key handlers are in
// options_dialog_themes.cpp.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

#include "app/settings.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QKeyEvent;

namespace zk {

class TMainForm;

// A group of radio buttons whose checked index is the setting's value.
class RadioGroup final : public QWidget {
    Q_OBJECT
public:
    RadioGroup(const QString& objectName, const QString& caption, const QStringList& items, int columns,
        QWidget* parent);
    int itemIndex() const;
    void setItemIndex(int index); // without the clicked signal
    QAbstractButton* item(int index) const;
    QGroupBox* box() const { return box_; }

signals:
    void clicked(int index);

private:
    QGroupBox* box_;
    QButtonGroup* buttons_;
};

class TForm1 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(TMainForm& form);

    // Fills every control from the current values and remembers them for
    // Cancel (Options1Click steps 1 to 5).
    void prepare();
    // Playback started or stopped: the audio format controls and the note
    // about buffered sound follow.
    void PlayStarts();
    void PlayStops();
    // Puts back the remembered values (Cancel).
    void restore();

    // The text trimmed and read as a decimal integer; -1 when it is none.
    static int GetValue(const QString& text);

    // Questions the dialog asks; tests replace them.
    std::function<QColor(const QColor&)> pickColor;
    std::function<bool(const QString& prompt, QString& text)> askText;
    std::function<QString(bool save, const QString& proposed)> askThemeFile;

    // Themes page actions, as the buttons run them.
    void themeListClick(int row);
    void colorLabelClick(int label);
    void themeLoad();
    void themeSave();
    void themeClone();
    void themeRename();
    void themeDelete();
    // A key pressed on the hot-key list's selected row.
    void HotKeyListKeyDown(QKeyEvent* e);
    void Button4Click(); // "Get full list"

protected:
    void done(int result) override;
    void showEvent(QShowEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab never moves the focus here

private:
    // Changes the current settings with `edit` and applies what changed.
    void change(const std::function<void(Settings&)>& edit);
    QWidget* buildWindowPage();
    QWidget* buildChipPage();
    QWidget* buildCompatibilityPage();
    QWidget* buildAudioPage();
    QWidget* buildHotKeysPage();
    void fillHotKeys();
    void InitFonts();
    void ChangeFont();
    void refillThemes();
    void showThemeColors();
    void setThemeButtons();
    void updateBufferLabels();
    void chipFreqClick(int index);
    void intFreqClick(int index);
    void manualChipEdited();
    void manualIntEdited();
    // Asks for a theme name until it is not empty and not taken; false on cancel.
    bool askThemeName(const QString& prompt, QString& name);

    TMainForm& form_;
    Settings snapshot_;
    bool deviceListShown_ = false;
    QString themeFolder_; // where the last theme file was saved or loaded
    std::array<int, 8> colors_ {}; // the eight colours the labels show

    QTabWidget* pages_ = nullptr;
    // Window page.
    RadioGroup* ChanVisAlloc = nullptr;
    std::array<QLabel*, 8> colorLabels_ {};
    QListWidget* themeList_ = nullptr;
    QPushButton *themeLoad_ = nullptr, *themeSave_ = nullptr, *themeRename_ = nullptr, *themeClone_ = nullptr,
                *themeDelete_ = nullptr;
    QCheckBox *DecNumbersLines = nullptr, *DecNumbersNoise = nullptr, *chkHS = nullptr, *chkTF = nullptr,
              *DisablePatSeparators = nullptr, *AutoSaveBackups = nullptr;
    QSpinBox* BackupsMinsVal = nullptr;
    QListWidget* FontsList = nullptr;
    QSpinBox* FontSize = nullptr;
    QPushButton* FontBold = nullptr;
    QSpinBox* trackLines_ = nullptr; // Edit1 with its spin buttons
    // Chip emulation page.
    RadioGroup *ChipSel = nullptr, *ChanSel = nullptr, *IntSel = nullptr, *Opt = nullptr, *ChFreq = nullptr;
    QLineEdit *EdIntFrq = nullptr, *EdChipFrq = nullptr;
    QGroupBox* downsampling_ = nullptr;
    QCheckBox* FiltChk = nullptr;
    QSlider* FiltNK = nullptr;
    QLabel *laterNote_ = nullptr, *laterTime_ = nullptr;
    // Compatibility page.
    RadioGroup *SaveHead = nullptr, *RadioGroup1 = nullptr;
    QSpinBox* DefaultTable = nullptr;
    // Audio page.
    RadioGroup *SR = nullptr, *BR = nullptr, *NCh = nullptr, *PriorGrp = nullptr;
    QGroupBox *buffers_ = nullptr, *device_ = nullptr;
    QSlider *TrackBar1 = nullptr, *TrackBar2 = nullptr;
    QLabel *bufLenLabel_ = nullptr, *bufNumLabel_ = nullptr, *totalLabel_ = nullptr;
    QLineEdit* deviceName_ = nullptr;
    QPushButton* Button4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* midiName_ = nullptr;
    // The MIDI input's device name, or "No MIDI input".
    void showMidiDevice();
    // HotKeys page.
    QTreeWidget* HotKeyList = nullptr;
};

} // namespace zk
