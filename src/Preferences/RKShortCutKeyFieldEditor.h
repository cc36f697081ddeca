#pragma once

#include <QLineEdit>
#include <QVariantList>

#include <functional>
#include <optional>

class QKeyEvent;

inline const QString kRKShortCutKeyFieldEditorBeginEditing =
    QStringLiteral("RKShortCutKeyFieldEditorBeginEditing");
inline const QString kRKShortCutKeyFieldEditorEndEditing =
    QStringLiteral("RKShortCutKeyFieldEditorEndEditing");
inline const QString kAppUsedShortcutKeys = QStringLiteral("ShortcutKeys");

// The shortcut recorder: while it has the focus, one key press with its modifiers becomes a key code, a
// modifier mask, the key's character and the display string, and no menu or action sees the press.
// The key code comes from the X key pressed (its key without modifiers), never from the character a
// shifted key gives. The application's own menu shortcuts cannot be recorded.
class RKShortCutKeyFieldEditor : public QLineEdit {
    Q_OBJECT

public:
    // The stored key code and the character of an X key code; nothing for a modifier key.
    struct Key {
        int keyCode = -1;
        char16_t character = 0;
    };
    using KeyMapping = std::function<std::optional<Key>(quint32 nativeKeycode)>;

    explicit RKShortCutKeyFieldEditor(QWidget *parent = nullptr);
    ~RKShortCutKeyFieldEditor() override;

    void setKeyMapping(KeyMapping mapping) { mKeyMapping = std::move(mapping); }
    // The row's display string, put back when an edit records nothing.
    void setCurrentString(std::function<QString()> current) { mCurrentString = std::move(current); }

    // One key press: X key code and Qt modifiers.
    void handleTheEvent(quint32 nativeKeycode, Qt::KeyboardModifiers modifiers);
    // A press the helper forwarded (stored key code and mask; it carries no character).
    void acceptHotKeyForEvent(qint64 keyCode, qint64 modifierFlags);
    void setDefaultValue();
    static QVariantList shortCutsUsed();

    qint64 keyCode() const { return mKeyCode; }
    qint64 modifier() const { return mModifier; }
    QString shortcutCharacter() const { return mShortcutCharacter; }
    bool isEditingInProgress() const { return mIsEditingInProgress; }

    // The stored modifier mask of Qt's modifiers (Super is Command, Alt is Option).
    static qint64 maskForModifiers(Qt::KeyboardModifiers modifiers);

signals:
    // A press was handled: the edit ends (the table commits the text).
    void recorded();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void record(qint64 keyCode, char16_t character, qint64 mask);
    void endEditing();

    qint64 mKeyCode = 0;
    qint64 mModifier = 0;
    QString mShortcutCharacter;
    bool mIsEditingInProgress = false;
    KeyMapping mKeyMapping;
    std::function<QString()> mCurrentString;
};
