/*
 * Keeps a working copy of the stored hot-key table and shows it as rows of action and shortcut. A
 * row number indexes two parallel lists, the action titles and their localised names, and the
 * title then leads into the nested map of entries. An edit arrives in setData, which asks the
 * recorded source for the key codes, compares the text with the other actions' shortcuts, writes
 * the whole table back and ends with the after-commit callback. Display reads use the working
 * copy, so a change made directly in the user defaults shows only after
 * getShortCutKeysFromUserDefaults.
 */
#include "Preferences/RKShortCutKeyTableViewController.h"

#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKUserPreferences.h"

RKShortCutKeyTableViewController::RKShortCutKeyTableViewController(platform::UserDefaults &defaults,
                                                                   QObject *parent)
    : QAbstractTableModel(parent), mDefaults(defaults), mDescriptionKeysArray{kInvokeRavik,
                                                                              kFullScreenPreferenceCapture,
                                                                              kSelectionPreferenceCapture,
                                                                              kObjectPreferenceCapture,
                                                                              kMenuPreferenceCapture,
                                                                              kFullScreenPreferenceRecording,
                                                                              kSelectionPreferenceRecording,
                                                                              kSnapCurrentSafariURL,
                                                                              kOpenCurrentURLInRavik,
                                                                              kStopVideoRecording,
                                                                              kPauseVideoRecording}
{
    // These names must keep the order of mDescriptionKeysArray, because data() uses one row number
    // for both lists. An action added to one list alone would shift or blank the descriptions.
    for (const char *key :
         {"kInvokeRavik", "kFullScreenPreferenceCapture", "kSelectionPreferenceCapture",
          "kObjectPreferenceCapture", "kMenuPreferenceCapture", "kFullScreenPreferenceRecording",
          "kSelectionPreferenceRecording", "kSnapCurrentSafariURL", "kOpenCurrentURLInRavik",
          "kStopVideoRecording", "kPauseVideoRecording"})
        mDescriptionArray.append(platform::localized(QString::fromLatin1(key)));
    mHotKeysDictionary = mDefaults.dictionaryForKey(kHotKeys);
}

int RKShortCutKeyTableViewController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mDescriptionKeysArray.size());
}

int RKShortCutKeyTableViewController::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RKShortCutKeyTableViewController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == kDescriptionColumn)
        return mDescriptionArray.value(index.row());
    // A level missing from the nested map falls through as an empty map or string, so an action
    // without an entry yields an empty stored form instead of failing.
    const QString stored = mHotKeysDictionary.value(mDescriptionKeysArray.value(index.row()))
                               .toMap()
                               .value(kShortCutString)
                               .toString();
    // A person reads the desktop's key names; an edit starts from the stored form, which is never changed.
    return role == Qt::DisplayRole ? RKKeyNames::shownShortcut(stored, RKKeyNames::KeyPlace::GlobalHotKey)
                                   : stored;
}

QVariant RKShortCutKeyTableViewController::headerData(int section, Qt::Orientation orientation,
                                                      int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return platform::localized(section == kDescriptionColumn ? QStringLiteral("Shortcut_Action_Column")
                                                             : QStringLiteral("Shortcut_Keys_Column"));
}

Qt::ItemFlags RKShortCutKeyTableViewController::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == kShortcutKeysColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QString RKShortCutKeyTableViewController::fillPlaceholders(const QString &format, const QStringList &values)
{
    QString text;
    qsizetype from = 0;
    for (const QString &value : values) {
        // With the format "%@ used by %@" and the values A and B, the first match is at 0 and the
        // search resumes at 2; the second is at 11, which adds " used by " and B. Surplus values
        // are dropped, and surplus placeholders stay in the text as they are.
        const qsizetype at = format.indexOf(QStringLiteral("%@"), from);
        if (at < 0)
            break;
        text += format.mid(from, at - from) + value;
        from = at + 2;
    }
    return text + format.mid(from);
}

bool RKShortCutKeyTableViewController::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != kShortcutKeysColumn)
        return false;
    const QString title = mDescriptionKeysArray.value(index.row());
    const QString text = value.toString();
    // The fallback entry comes from the stored settings, while the shortcut compared below comes
    // from the working copy.
    const QVariantMap old = mDefaults.dictionaryForKey(kHotKeys).value(title).toMap();
    const QString own = mHotKeysDictionary.value(title).toMap().value(kShortCutString).toString();
    const QString unset = platform::localized(QStringLiteral("NULL_HOT_KEY_STRING"));
    QVariantMap entry;
    const QVariantMap displays = shortCutStringsDictionary();
    // The unset text may stand in several rows at once, and the row's own current shortcut would
    // find itself in the table, so neither counts as a conflict. The comparison is by display
    // string, not by key code and modifiers.
    const bool conflict = !text.isEmpty() && text != unset && text != own &&
                          std::find(displays.cbegin(), displays.cend(), QVariant(text)) != displays.cend();
    // The recording has to be read before mAfterCommit runs, since that callback resets the
    // editor. Without a source all fields stay zero or empty, which counts as nothing recorded.
    const Recorded recorded = mRecorded ? mRecorded() : Recorded{};
    if (conflict) {
        mIsConflictingHotkeys = true;
        platform::presentError(platform::localized(QStringLiteral("Key in use title")),
                               fillPlaceholders(platform::localized(QStringLiteral("Key in use message")),
                                                {text, menuNameForKey(text)}));
        refreshView();
        entry = old;
    } else if (text.isEmpty() ||
               (recorded.keyCode == 0 && recorded.modifier == 0 && recorded.character.isEmpty())) {
        // An empty text or an empty recording keeps the stored entry. Key code 0 alone does not
        // mean nothing was pressed: with a modifier or a character it is accepted below.
        mIsConflictingHotkeys = false;
        entry = old;
    } else {
        mIsConflictingHotkeys = false;
        entry = {{kShortCutString, text}, {kShortCut, recorded.keyCode}, {kModifier, recorded.modifier}};
        if (!recorded.character.isEmpty())
            entry.insert(kShortcutCharacter, recorded.character);
    }
    // The stored table may have no entry for this action; the working copy's entry then stands in,
    // so that an unsuccessful edit does not blank the row.
    if (entry.isEmpty())
        entry = mHotKeysDictionary.value(title).toMap();
    // Refused and empty edits pass through here too, with their earlier entry, so the table is
    // written, the view told and the callback run in each case.
    mHotKeysDictionary.insert(title, entry);
    mDefaults.setObject(mHotKeysDictionary, kHotKeys);
    mDefaults.synchronize();
    emit dataChanged(index, index);
    if (mAfterCommit)
        mAfterCommit();
    return true;
}

void RKShortCutKeyTableViewController::getShortCutKeysFromUserDefaults()
{
    const QVariantMap stored = mDefaults.dictionaryForKey(kHotKeys);
    // An empty stored table leaves the working copy as it was. The reset brackets the assignment
    // because every row may change at once.
    if (!stored.isEmpty()) {
        beginResetModel();
        mHotKeysDictionary = stored;
        endResetModel();
    }
    refreshView();
}

void RKShortCutKeyTableViewController::refreshView()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
    emit refreshRequested();
}

QString RKShortCutKeyTableViewController::currentTextViewString() const
{
    // While no row is selected (-1), QStringList::value gives an empty title rather than reading
    // out of range.
    return mHotKeysDictionary.value(mDescriptionKeysArray.value(mSelectedRow))
        .toMap()
        .value(kShortCutString)
        .toString();
}

QVariantMap RKShortCutKeyTableViewController::shortCutStringsDictionary() const
{
    QVariantMap displays;
    for (auto it = mHotKeysDictionary.cbegin(); it != mHotKeysDictionary.cend(); ++it)
        displays.insert(it.key(), it.value().toMap().value(kShortCutString));
    return displays;
}

QString RKShortCutKeyTableViewController::menuNameForKey(const QString &display) const
{
    // The search follows the row order, not the map's sorted order, so the topmost row wins if two
    // actions share a display string. The result is the action's title key, not its localised
    // name.
    for (const QString &title : mDescriptionKeysArray) {
        if (mHotKeysDictionary.value(title).toMap().value(kShortCutString).toString() == display)
            return title;
    }
    return {};
}
