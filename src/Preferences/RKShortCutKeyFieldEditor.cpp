/*
 * Records one key press as a shortcut. Presses in the field go through handleTheEvent(), forwarded
 * ones through acceptHotKeyForEvent(); both clear the previous result, call record() to check and
 * store the new one, and finish with recorded(). Gaining and losing the focus posts the begin and
 * end notifications and empties or restores the text. The key code, mask and character are read
 * from the accessors after the signal.
 */
#include "Preferences/RKShortCutKeyFieldEditor.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/WindowServer/MacKeyCodes.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKShortCutKeyTableViewController.h"

#include <QKeyEvent>

namespace {
constexpr qint64 kShift = 0x20000, kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000;
// The four modifier bits above combined; other flag bits are cut off with it.
constexpr qint64 kMask = 0x1e0000;
} // namespace

RKShortCutKeyFieldEditor::RKShortCutKeyFieldEditor(QWidget *parent) : QLineEdit(parent)
{
}

// An editor destroyed while still recording posts the end that focusOutEvent() did not, so
// listeners are not left waiting. The flag prevents a second post after a normal focus loss.
RKShortCutKeyFieldEditor::~RKShortCutKeyFieldEditor()
{
    if (mIsEditingInProgress) {
        mIsEditingInProgress = false;
        platform::NotificationCenter::defaultCenter().post(kRKShortCutKeyFieldEditorEndEditing);
    }
}

// Control with Shift gives 0x40000 | 0x20000 = 0x60000; modifiers outside these four are dropped.
qint64 RKShortCutKeyFieldEditor::maskForModifiers(Qt::KeyboardModifiers modifiers)
{
    qint64 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= kShift;
    if (modifiers & Qt::ControlModifier)
        mask |= kControl;
    if (modifiers & Qt::AltModifier)
        mask |= kOption;
    if (modifiers & Qt::MetaModifier)
        mask |= kCommand;
    return mask;
}

bool RKShortCutKeyFieldEditor::event(QEvent *event)
{
    // Every combination is the recorder's while it has the focus: no action's shortcut fires.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the combination as an ordinary key press, which
        // then reaches keyPressEvent().
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

bool RKShortCutKeyFieldEditor::focusNextPrevChild(bool)
{
    // Tab and Shift-Tab are keys to record, not moves to the next control.
    return false;
}

void RKShortCutKeyFieldEditor::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        // A modifier alone is the start of a combination, not a press to record.
        event->accept();
        return;
    default:
        break;
    }
    event->accept();
    handleTheEvent(event->nativeScanCode(), event->modifiers());
}

void RKShortCutKeyFieldEditor::focusInEvent(QFocusEvent *event)
{
    mIsEditingInProgress = true;
    clear();
    QLineEdit::focusInEvent(event);
    // Posted last, when the field is already empty and isEditingInProgress() is true for the
    // listeners.
    platform::NotificationCenter::defaultCenter().post(kRKShortCutKeyFieldEditorBeginEditing);
}

void RKShortCutKeyFieldEditor::focusOutEvent(QFocusEvent *event)
{
    const bool wasEditing = mIsEditingInProgress;
    mIsEditingInProgress = false;
    // Only an empty field gets the row's text back, so a recorded shortcut stays. This precedes
    // the base handler, which can emit editingFinished.
    if (text().isEmpty() && mCurrentString)
        setText(mCurrentString());
    QLineEdit::focusOutEvent(event);
    if (wasEditing)
        platform::NotificationCenter::defaultCenter().post(kRKShortCutKeyFieldEditorEndEditing);
}

void RKShortCutKeyFieldEditor::setDefaultValue()
{
    mKeyCode = 0;
    mModifier = 0;
    mShortcutCharacter.clear();
}

QVariantList RKShortCutKeyFieldEditor::shortCutsUsed()
{
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("ShortCutsDictionary"),
                                                                        QStringLiteral("plist"));
    if (path.isEmpty())
        return {};
    // A missing or unreadable entry converts to an empty list, and then no combination counts as
    // taken. The file is read again on each call.
    return platform::PropertyList::readFile(path).toMap().value(kAppUsedShortcutKeys).toList();
}

void RKShortCutKeyFieldEditor::handleTheEvent(quint32 nativeKeycode, Qt::KeyboardModifiers modifiers)
{
    // Cleared first, so a press that is refused or has no mapping leaves no values of an earlier
    // one.
    setDefaultValue();
    const std::optional<Key> key = mKeyMapping ? mKeyMapping(nativeKeycode) : std::nullopt;
    if (key)
        record(key->keyCode, key->character, maskForModifiers(modifiers));
    endEditing();
}

void RKShortCutKeyFieldEditor::acceptHotKeyForEvent(qint64 keyCode, qint64 modifierFlags)
{
    // The helper's forwarded press carries no character: the key's own comes from the key table.
    setDefaultValue();
    const char16_t character =
        platform::mackeycodes::characterForKeysym(platform::mackeycodes::keysymForKeyCode(int(keyCode)));
    record(keyCode, character, modifierFlags & kMask);
    endEditing();
}

void RKShortCutKeyFieldEditor::record(qint64 keyCode, char16_t character, qint64 mask)
{
    // Shift-Tab arrives as the back-tab character on the other desktop; the key is Tab.
    if (character == 0x19)
        character = 0x09;
    // A key without a character is refused. Without modifiers, the key passes only if
    // strForCharself() yields something for it; Shift alone counts as a modifier here.
    if (!character || (!(mask & kMask) && !RKKeyNames::strForCharself(character)))
        return;
    selectAll();
    const QString display =
        RKKeyNames::stringForKeyCodeAndModifierFlags(int(keyCode), character, mask & kMask);
    // The comparison is by display string, so the dictionary's KeyValue must be spelled just as
    // RKKeyNames builds it. A match returns before anything is stored, leaving the cleared values
    // in place.
    for (const QVariant &used : shortCutsUsed()) {
        const QVariantMap entry = used.toMap();
        if (entry.value(QStringLiteral("KeyValue")).toString() == display) {
            platform::presentError(platform::localized(QStringLiteral("Key in use title")),
                                   RKShortCutKeyTableViewController::fillPlaceholders(
                                       platform::localized(QStringLiteral("Key in use message")),
                                       {display, entry.value(QStringLiteral("MenuName")).toString()}),
                                   this);
            return;
        }
    }
    mModifier = mask & kMask;
    // Only the low 16 bits of the key code are kept. Tab is the one control character stored:
    // Control with Return, 0x0d, keeps its key code but leaves the character empty.
    mKeyCode = quint16(keyCode);
    // Control characters stay out of the settings file, which cannot carry them; the key code gives them.
    if (character >= 0x20 || character == 0x09)
        mShortcutCharacter = QString(QChar(character));
    setText(display);
}

// Reached after refused presses as well, so one press ends the edit either way. In the table, the
// delegate answers by committing the text and closing the editor.
void RKShortCutKeyFieldEditor::endEditing()
{
    emit recorded();
}
