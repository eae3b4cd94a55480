// The hot-key table: the twenty-five main-window commands whose shortcuts the
// user may reassign, each with its default key, and the current assignment of
// every entry as key text ("Ctrl+Shift+O", "Shift+Num +", "F5"). Key texts use
// the modifier names "Shift+", "Ctrl+", "Alt+" and the keyboard's key names;
// they are turned into shortcuts when applied, and a text naming no key gives
// no shortcut. Stored in the settings as the 25 texts joined by commas.
#pragma once

#include <QKeySequence>
#include <QString>

#include <array>
#include <string>

class QKeyEvent;

namespace zk {

struct HotKeyCommand {
    const char* name; // as listed on the options dialog
    const char* defaultKey;
    const char* action; // object name of the main window's action it sets
};

inline constexpr int HotKeyCount = 25;
extern const std::array<HotKeyCommand, HotKeyCount> HotKeyCommands;

// The shortcut a key text names, or an empty sequence. Modifiers may come in
// any order and compare without regard to case.
QKeySequence hotKeySequence(const QString& text);
// The key text of a key press: modifiers in the order Shift, Ctrl, Alt, then
// the key's name. Empty for a modifier alone or a key without a name.
QString hotKeyText(const QKeyEvent& e);
// Keys the program keeps for itself (clipboard, files, the system menu).
bool isSystemKey(const QString& text);

class HotKeyTable {
public:
    HotKeyTable(); // every entry at its default key

    const QString& key(int index) const { return keys_[static_cast<size_t>(index)]; }
    void setKey(int index, const QString& text);
    void setDefaults();
    // Splits the stored form at commas and sets entries 0, 1, 2, ... in turn;
    // an empty text between two commas counts (no shortcut), one after the
    // last comma does not, and parts beyond the 25th are ignored. Entries
    // without a part keep their keys. A part that names no key, or a key an
    // earlier entry already holds, gives the entry its default key.
    void readStored(const std::string& stored);
    std::string stored() const;
    // The entry that already holds this key (the same text, or a text naming
    // the same shortcut), or -1.
    int assignedTo(const QString& text) const;

private:
    std::array<QString, HotKeyCount> keys_;
};

} // namespace zk
