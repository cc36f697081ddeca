#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace platform {
class UserDefaults;
}

// The shortcut table's rows: the eleven hot keys, a working copy of the stored table, and the commit of
// a recorded shortcut, which refuses one another action has and stores every accepted change at once.
class RKShortCutKeyTableViewController : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kDescriptionColumn = 0, kShortcutKeysColumn = 1 };
    // What the field editor recorded: key code, modifier mask, character ("" for none).
    struct Recorded {
        qint64 keyCode = 0;
        qint64 modifier = 0;
        QString character;
    };
    using RecordedSource = std::function<Recorded()>;

    explicit RKShortCutKeyTableViewController(platform::UserDefaults &defaults, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void setRecordedSource(RecordedSource source) { mRecorded = std::move(source); }
    // Runs after every commit (the pane stores the table and resets the editor).
    void setAfterCommit(std::function<void()> after) { mAfterCommit = std::move(after); }

    void getShortCutKeysFromUserDefaults();
    // Reloads and deselects every row, which ends an edit in progress.
    void refreshView();
    QString currentTextViewString() const;
    const QVariantMap &hotKeyCodeDictionary() const { return mHotKeysDictionary; }
    QVariantMap shortCutStringsDictionary() const;
    // The action whose working shortcut is the display string; empty when none.
    QString menuNameForKey(const QString &display) const;
    const QStringList &descriptionKeys() const { return mDescriptionKeysArray; }

    bool isConflictingHotkeys() const { return mIsConflictingHotkeys; }
    void setIsConflictingHotkeys(bool conflicting) { mIsConflictingHotkeys = conflicting; }
    int selectedRow() const { return mSelectedRow; }
    void setSelectedRow(int row) { mSelectedRow = row; }

    // "%@" placeholders filled in order; text that comes in is never scanned again.
    static QString fillPlaceholders(const QString &format, const QStringList &values);

signals:
    void refreshRequested();

private:
    platform::UserDefaults &mDefaults;
    QStringList mDescriptionKeysArray;
    QStringList mDescriptionArray;
    QVariantMap mHotKeysDictionary;
    int mSelectedRow = -1;
    bool mIsConflictingHotkeys = false;
    RecordedSource mRecorded;
    std::function<void()> mAfterCommit;
};
