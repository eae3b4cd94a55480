// The hot-key table and key texts.
#include "dialogs/hot_keys.h"

#include <QKeyEvent>
#include <QStringList>

#include "editor/key_codes.h"

namespace zk {

// The position in this table is the identity of a command: HotKeyTable indexes its keys by it, and
// the stored string holds texts in this order without names. Inserting or moving an entry would
// give saved keys to other commands. Two entries may share a default, as the two with Ctrl+L do.
const std::array<HotKeyCommand, HotKeyCount> HotKeyCommands = { {
    { "Play", "F5", "PlayFromPos1" },
    { "Play from Start", "F6", "Play1" },
    { "Play Pattern", "F7", "PlayPatFromLine" },
    { "Play Pattern from Start", "F8", "PlayPat" },
    { "Stop", "Esc", "Stop1" },
    { "Toggle Looping", "Ctrl+L", "ToggleLooping" },
    { "Toggle Loopting All", "Ctrl+Alt+L", "ToggleLoopingAll" },
    { "Set Loop Position", "Ctrl+L", "SetLoopPos" },
    { "Insert position", "Ins", "InsertPosition" },
    { "Delete position", "Del", "DeletePosition" },
    { "Toggle Samples", "Ctrl+M", "Togglesamples1" },
    { "Show Tracks Manager", "Ctrl+T", "Tracksmanager1" },
    { "Toggle Chip", "Ctrl+Alt+C", "ToggleChip" },
    { "Toggle Channels", "Ctrl+Alt+A", "ToggleChanAlloc" },
    { "Undo", "Ctrl+Z", "Undo" },
    { "Redo", "Ctrl+Shift+Z", "Redo" },
    { "Transpose +1", "Shift+Num +", "TransposeUp1" },
    { "Transpose -1", "Shift+Num -", "TransposeDown1" },
    { "Transpose +12", "Ctrl+Shift+Num +", "TransposeUp12" },
    { "Transpose -12", "Ctrl+Shift+Num -", "TransposeDown12" },
    // The pattern editor's own keys for these two: Numpad * and / with Ctrl and Shift.
    { "Expand Pattern", "Ctrl+Shift+Num *", "ExpandTwice1" },
    { "Compress Pattern", "Ctrl+Shift+Num /", "Compresspattern1" },
    { "Options", "Ctrl+Shift+O", "Options1" },
    { "Use Last Note params - on/off", "Shift+Esc", "DuplicateLastNoteParams" },
    { "Move Between Patterns - on/off", "Shift+`", "MoveBetwnPatrns" },
} };

namespace {

// One row serves both directions, from name to key and from key press to name. The keypad flag is
// part of the match, so "Num -" and the minus of the main block stay different keys.
struct NamedKey {
    const char* name;
    int key;
    bool keypad;
};

// Names of the keys that are not a plain character.
const NamedKey NamedKeys[] = {
    { "BkSp", Qt::Key_Backspace, false },
    { "Tab", Qt::Key_Tab, false },
    { "Esc", Qt::Key_Escape, false },
    { "Enter", Qt::Key_Return, false },
    { "Space", Qt::Key_Space, false },
    { "PgUp", Qt::Key_PageUp, false },
    { "PgDn", Qt::Key_PageDown, false },
    { "End", Qt::Key_End, false },
    { "Home", Qt::Key_Home, false },
    { "Left", Qt::Key_Left, false },
    { "Up", Qt::Key_Up, false },
    { "Right", Qt::Key_Right, false },
    { "Down", Qt::Key_Down, false },
    { "Ins", Qt::Key_Insert, false },
    { "Del", Qt::Key_Delete, false },
    { "Pause", Qt::Key_Pause, false },
    { "Num *", Qt::Key_Asterisk, true },
    { "Num +", Qt::Key_Plus, true },
    { "Num -", Qt::Key_Minus, true },
    { "Num /", Qt::Key_Slash, true },
    { "Num Del", Qt::Key_Period, true },
};

// Character keys of a US keyboard by their unshifted character.
const std::pair<char, int> CharacterKeys[] = { { '`', Qt::Key_QuoteLeft }, { '-', Qt::Key_Minus },
    { '=', Qt::Key_Equal }, { '[', Qt::Key_BracketLeft }, { ']', Qt::Key_BracketRight },
    { '\\', Qt::Key_Backslash }, { ';', Qt::Key_Semicolon }, { '\'', Qt::Key_Apostrophe },
    { ',', Qt::Key_Comma }, { '.', Qt::Key_Period }, { '/', Qt::Key_Slash } };

// isSystemKey compares plain text, not key sequences, so a combination with two modifiers is
// listed in both orders. hotKeyText writes Shift first, which gives "Shift+Ctrl+S".
const char* const SystemKeys[] = { "Ctrl+A", "Ctrl+V", "Ctrl+N", "Ctrl+O", "Ctrl+C", "Ctrl+X", "Ctrl+V",
    "Ctrl+S", "Ctrl+Shift+S", "Shift+Ctrl+S", "Alt+Space", "Alt+F4" };

// The Qt key (with the keypad flag) a key name stands for; 0 when none.
int keyOfName(const QString& name, bool& keypad)
{
    // Cleared first, so that only the keypad branches have to set it and a caller's old value
    // cannot leak through.
    keypad = false;
    for (const NamedKey& k : NamedKeys)
        if (name.compare(k.name, Qt::CaseInsensitive) == 0) {
            keypad = k.keypad;
            return k.key;
        }
    // Exactly one digit may follow the prefix: "Num 7" gives Key_7 with the keypad flag.
    if (name.size() > 4 && name.startsWith("Num ", Qt::CaseInsensitive) && name.size() == 5
        && name[4].isDigit()) {
        keypad = true;
        return Qt::Key_0 + name[4].digitValue();
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        // Comparing with the number printed back refuses spellings such as "F05", which would
        // otherwise be read as F5. A lone "F" is too short for this branch and is taken as the
        // letter below.
        if (ok && n >= 1 && n <= 24 && name.mid(1) == QString::number(n))
            return Qt::Key_F1 + n - 1;
    }
    if (name.size() == 1) {
        const QChar c = name[0].toUpper();
        if (c >= 'A' && c <= 'Z')
            return Qt::Key_A + (c.unicode() - 'A');
        if (c >= '0' && c <= '9')
            return Qt::Key_0 + (c.unicode() - '0');
        for (auto [ch, key] : CharacterKeys)
            if (c == QChar(ch))
                return key;
    }
    return 0;
}

// The name of a key press's key without modifiers, or empty.
QString keyName(const QKeyEvent& e)
{
    const int k = e.key();
    const bool keypad = e.modifiers() & Qt::KeypadModifier;
    if (keypad) {
        // With the keypad flag, digits are named apart from the top row: keypad 7 is "Num 7", the
        // other one "7".
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return QString("Num %1").arg(k - Qt::Key_0);
        // The keypad's decimal key can arrive as Delete or Comma, depending on Num Lock and
        // layout. Both get the name that the table gives to a keypad Period.
        if (k == Qt::Key_Delete || k == Qt::Key_Comma)
            return "Num Del";
        if (k == Qt::Key_Enter)
            return "Enter";
    }
    for (const NamedKey& n : NamedKeys)
        if (n.key == k && n.keypad == keypad)
            return n.name;
    if (k == Qt::Key_Enter)
        return "Enter";
    // Qt reports Shift+Tab as Key_Backtab; naming it "Tab" lets hotKeyText put "Shift+" in front
    // as for other keys.
    if (k == Qt::Key_Backtab)
        return "Tab";
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return QString("F%1").arg(k - Qt::Key_F1 + 1);
    // Character keys by position, so that Shift+` is named as the key it is.
    const int vk = usVirtualKey(e);
    // Virtual key codes of letters and digits equal their ASCII codes, so the code itself is the
    // name.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return QString(QChar(vk));
    // These are the same eleven characters as in CharacterKeys, so a name produced here can be
    // parsed back by keyOfName. A character added to one list belongs in the other too.
    static const std::pair<int, char> oem[] = { { VK_OEM_1, ';' }, { VK_OEM_PLUS, '=' },
        { VK_OEM_COMMA, ',' }, { VK_OEM_MINUS, '-' }, { VK_OEM_PERIOD, '.' }, { VK_OEM_2, '/' },
        { VK_OEM_3, '`' }, { VK_OEM_4, '[' }, { VK_OEM_5, '\\' }, { VK_OEM_6, ']' }, { VK_OEM_7, '\'' } };
    for (auto [code, ch] : oem)
        if (vk == code)
            return QString(QChar(ch));
    return {};
}

} // namespace

QKeySequence hotKeySequence(const QString& text)
{
    QString rest = text.trimmed();
    Qt::KeyboardModifiers mods;
    // Strips modifiers in any order until a full pass finds none. For "Ctrl+Shift+Num +" the first
    // pass removes "Ctrl+", the second "Shift+", and the third leaves "Num +" for keyOfName.
    for (bool found = true; found;) {
        found = false;
        const std::pair<const char*, Qt::KeyboardModifier> prefixes[] = { { "Shift+", Qt::ShiftModifier },
            { "Ctrl+", Qt::ControlModifier }, { "Alt+", Qt::AltModifier } };
        for (auto [prefix, mod] : prefixes) {
            // "Num +" and "Ctrl++" end in a plus that belongs to the key.
            if (rest.size() > static_cast<int>(qstrlen(prefix))
                && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                rest = rest.mid(static_cast<int>(qstrlen(prefix)));
                mods |= mod;
                found = true;
            }
        }
    }
    bool keypad = false;
    const int key = keyOfName(rest, keypad);
    // An empty sequence is the sign for "names no key" that readStored and assignedTo test for;
    // modifiers without a key end here as well.
    if (key == 0)
        return {};
    if (keypad)
        mods |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

QString hotKeyText(const QKeyEvent& e)
{
    const int k = e.key();
    // A modifier pressed alone is not yet a hot key, so it gives an empty text.
    if (k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta
        || k == Qt::Key_AltGr || k == 0 || k == Qt::Key_unknown)
        return {};
    const QString name = keyName(e);
    if (name.isEmpty())
        return {};
    // Modifiers are always written in the order Shift, Ctrl, Alt. The default table writes
    // "Ctrl+Shift+Z" where this gives "Shift+Ctrl+Z", so such texts have to be compared through
    // hotKeySequence.
    QString text;
    if (e.modifiers() & Qt::ShiftModifier)
        text += "Shift+";
    if (e.modifiers() & Qt::ControlModifier)
        text += "Ctrl+";
    if (e.modifiers() & Qt::AltModifier)
        text += "Alt+";
    return text + name;
}

bool isSystemKey(const QString& text)
{
    for (const char* s : SystemKeys)
        if (text.compare(s, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Starting from the defaults gives every command a key text even if readStored is never called or
// gets a short string.
HotKeyTable::HotKeyTable()
{
    setDefaults();
}

// An index out of range is ignored. The text is stored as given, with no check for system keys or
// for keys in use; isSystemKey and assignedTo answer those questions.
void HotKeyTable::setKey(int index, const QString& text)
{
    if (index >= 0 && index < HotKeyCount)
        keys_[static_cast<size_t>(index)] = text;
}

void HotKeyTable::setDefaults()
{
    for (int i = 0; i < HotKeyCount; ++i)
        keys_[static_cast<size_t>(i)] = HotKeyCommands[static_cast<size_t>(i)].defaultKey;
}

void HotKeyTable::readStored(const std::string& stored)
{
    QStringList parts = QString::fromStdString(stored).split(',');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast(); // an empty text after the last comma is no entry
    // Entries beyond the end of a short string keep their present keys, and surplus parts are
    // ignored.
    for (int i = 0; i < HotKeyCount && i < parts.size(); ++i) {
        const QString& part = parts[i];
        const char* def = HotKeyCommands[static_cast<size_t>(i)].defaultKey;
        bool damaged = false;
        // An empty part is valid and means that the command has no key.
        if (!part.isEmpty()) {
            // A text naming no key is damage, and so is a key an earlier entry
            // of the string already holds (unless the table itself shares it).
            const QKeySequence seq = hotKeySequence(part);
            damaged = seq.isEmpty();
            // Entries below i are already settled, so each part is checked against final values.
            // With "F5,F5" the second part repeats entry 0 and is not its own default, so entry 1
            // goes back to F6. "Ctrl+L" at entry 7 is its own default and passes although entry 5
            // holds it.
            for (int j = 0; j < i && !damaged; ++j)
                damaged = part != def && hotKeySequence(keys_[static_cast<size_t>(j)]) == seq;
        }
        keys_[static_cast<size_t>(i)] = damaged ? QString(def) : part;
    }
}

// A command without a key is written as an empty field, so the entries after it keep their index
// when read back.
std::string HotKeyTable::stored() const
{
    QStringList parts;
    for (const QString& k : keys_)
        parts << k;
    return parts.join(',').toStdString();
}

// Matches either the same text or the same sequence, so with the defaults "Shift+Ctrl+Z" finds
// Redo at 15. For a shared key the lowest index is returned: "Ctrl+L" gives 5, not 7. A text that
// names no key can match only an identical text.
int HotKeyTable::assignedTo(const QString& text) const
{
    const QKeySequence seq = hotKeySequence(text);
    for (int i = 0; i < HotKeyCount; ++i) {
        const QString& k = keys_[static_cast<size_t>(i)];
        if (k == text || (!seq.isEmpty() && hotKeySequence(k) == seq))
            return i;
    }
    return -1;
}

} // namespace zk
