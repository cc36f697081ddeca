#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QDialog;
class QLineEdit;
class QWidget;
class RKSmartRuleEditor;

// Who a smart-collection sheet answers: the source list.
class RKSmartDelegate {
public:
    virtual ~RKSmartDelegate() = default;
    virtual void collectionDidCreatedWithInfo(const QVariantMap &info) = 0;
    virtual void collectionDidEditedWithInfo(const QVariantMap &info) = 0;
    virtual void cancel() = 0;
    virtual QWidget *mainWindow() const = 0;
};

// The sheet that names a smart collection and writes its rules: a name field over the rule editor, OK and
// Cancel. Window-modal over the delegate's window; made once and kept.
class RKSmartFolderHandler : public QObject {
    Q_OBJECT

public:
    explicit RKSmartFolderHandler(QObject *parent = nullptr);
    ~RKSmartFolderHandler() override;

    // A new collection: an empty name and one fresh rule. The info is not used.
    void createSmartCollectionWithInfo(const QVariantMap &info, RKSmartDelegate *delegate);
    // An existing one: its "CollectionName" and the rows of its "SmartRules".
    void editSmartCollectionWithInfo(const QVariantMap &info, RKSmartDelegate *delegate);
    void setSmartDelegate(RKSmartDelegate *delegate) { mSmartDelegate = delegate; }

    QDialog *sheet() const { return mSheet; }
    QLineEdit *titleField() const { return mTitleField; }
    RKSmartRuleEditor *ruleEditor() const { return mRuleEditor; }
    bool isEditing() const { return mIsEditing; }

    // The sheet's buttons.
    void addRulesToCollection();
    void cancelSheet();

private:
    void beginSheet();
    void didEndSheet(int returnCode);
    // The name, the rules row by row, then OK and Cancel: rows made later would otherwise come last.
    void updateTabOrder();

    QPointer<QDialog> mSheet;
    QLineEdit *mTitleField = nullptr;
    RKSmartRuleEditor *mRuleEditor = nullptr;
    QList<QWidget *> mButtons;
    RKSmartDelegate *mSmartDelegate = nullptr;
    bool mIsEditing = false;
};
