/*
 * Runs one reusable dialog for naming a smart collection and editing its rules, and reports the
 * result to a delegate. The create and edit calls fill the fields, note the delegate and the mode,
 * and open the sheet; OK, Cancel and Escape then all lead to didEndSheet(). A set delegate marks
 * an answer still owed. The delegate is not owned, so it must outlive the open sheet or be
 * replaced through setSmartDelegate().
 */
#include "Library/Views/RKSmartFolderHandler.h"

#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/Views/RKSmartRuleEditor.h"
#include "Platform/Foundation/Localization.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RKSmartFolderHandler::RKSmartFolderHandler(QObject *parent) : QObject(parent)
{
    // Made without a parent; beginSheet() later puts it under the delegate's window. That window
    // may then delete it, which the QPointer notices, so the destructor's delete meets null.
    mSheet = new QDialog;
    mSheet->setObjectName(QStringLiteral("smartCollectionSheet"));
    mSheet->setWindowTitle(platform::localized(QStringLiteral("Smart_Collection")));
    auto *layout = new QVBoxLayout(mSheet);
    auto *name = new QFormLayout;
    mTitleField = new QLineEdit;
    mTitleField->setObjectName(QStringLiteral("smartCollectionName"));
    name->addRow(platform::localized(QStringLiteral("Smart_Collection_Name")), mTitleField);
    layout->addLayout(name);
    mRuleEditor = new RKSmartRuleEditor;
    layout->addWidget(mRuleEditor, 1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok =
        buttons->addButton(platform::localized(QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    mButtons = {
        ok, buttons->addButton(platform::localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole)};
    // Rebuilding a row makes new widgets, which Qt places last in the tab order, so the order is
    // laid again after each change.
    connect(mRuleEditor, &RKSmartRuleEditor::rowsChanged, this, [this] { updateTabOrder(); });
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { addRulesToCollection(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelSheet(); });
    // Escape and the window's close button are Cancel.
    connect(mSheet, &QDialog::rejected, this, [this] { didEndSheet(0); });
    mSheet->resize(560, 260);
}

RKSmartFolderHandler::~RKSmartFolderHandler()
{
    delete mSheet;
}

void RKSmartFolderHandler::createSmartCollectionWithInfo(const QVariantMap &, RKSmartDelegate *delegate)
{
    mTitleField->clear();
    mSmartDelegate = delegate;
    mIsEditing = false;
    mRuleEditor->putNewRuleEditor();
    beginSheet();
}

void RKSmartFolderHandler::editSmartCollectionWithInfo(const QVariantMap &info, RKSmartDelegate *delegate)
{
    mTitleField->setText(info.value(kCollectionName).toString());
    mRuleEditor->editRules(info);
    mSmartDelegate = delegate;
    mIsEditing = true;
    beginSheet();
}

void RKSmartFolderHandler::beginSheet()
{
    QWidget *window = mSmartDelegate ? mSmartDelegate->mainWindow() : nullptr;
    if (window && mSheet->parentWidget() != window) {
        // The Qt::Dialog flag keeps the sheet a window of its own; setParent() without flags would
        // embed it in the main window.
        mSheet->setParent(window, Qt::Dialog);
    }
    mSheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    mTitleField->setFocus(Qt::OtherFocusReason);
    // open() returns at once, so the answer comes later through the signals.
    mSheet->open();
}

void RKSmartFolderHandler::updateTabOrder()
{
    QWidget *previous = mTitleField;
    for (QWidget *next : mRuleEditor->focusChain() + mButtons) {
        // A label in the chain would break it.
        if (!(next->focusPolicy() & Qt::TabFocus))
            continue;
        // Each call links two neighbours, and previous moves on only past widgets that take Tab.
        // For name, label, pop-up, OK the links are name to pop-up and pop-up to OK.
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void RKSmartFolderHandler::addRulesToCollection()
{
    // accept() does not emit rejected, so the OK answer has to be given by hand on the next line.
    mSheet->accept();
    didEndSheet(1);
}

void RKSmartFolderHandler::cancelSheet()
{
    // Answers through the sheet's rejected signal, as Escape does.
    mSheet->reject();
}

void RKSmartFolderHandler::didEndSheet(int returnCode)
{
    // The sheet may end once per opening; a hide after the buttons must not answer twice.
    RKSmartDelegate *delegate = mSmartDelegate;
    // Cleared before the delegate is called, so a delegate that opens the sheet again from within
    // its answer keeps its new registration.
    mSmartDelegate = nullptr;
    if (!delegate)
        return;
    if (returnCode != 1) {
        delegate->cancel();
        return;
    }
    const QVariantMap info{{kCollectionName, mTitleField->text()},
                           {kCollectionType, int(RKCollection::kSmart)},
                           {kSmartRules, mRuleEditor->rules()}};
    if (mIsEditing)
        delegate->collectionDidEditedWithInfo(info);
    else
        delegate->collectionDidCreatedWithInfo(info);
}
