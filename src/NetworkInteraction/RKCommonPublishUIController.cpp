/*
 * Builds and runs the shared part of a publish sheet: an item table beside editors for title,
 * description, tags and privacy. A selection change passes through the selection model, which asks
 * the sheet what to accept, and the sheet may write editor contents into the item records before
 * answering. The selection is then applied, and its signal reloads the editors in a single-item or
 * multiple-item layout. The enabled state of an editor doubles as shared state: a disabled editor
 * stands for several values and is not written. Reading the finished list writes the pending edits
 * first.
 */
#include "NetworkInteraction/RKCommonPublishUIController.h"

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKCustomPublishDescriptionView.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "Platform/Foundation/Localization.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// Used both for the table's default row height and for the delegate's size hint, so the two agree.
constexpr int kThumbnailRowHeight = 90;
constexpr int kItemTableWidth = 150;
// The item view stands this far right of the container in the single-item layout.
constexpr int kSingleItemIndent = 16;

std::map<QString, RKCommonPublishUIController::SheetFactory> &sheetRegistry()
{
    // A function-local static is built on first use, so a sheet may register itself during static
    // initialisation, whatever order the source files are initialised in.
    static std::map<QString, RKCommonPublishUIController::SheetFactory> registry;
    return registry;
}

QString placeholderText()
{
    return platform::localized(QStringLiteral("MultipleSelection"));
}

QStringList tagsOf(const QVariant &value)
{
    // Tags may be stored as a string list, which is what writeField() writes, or as a general list
    // of variants, which is converted element by element.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    QStringList tags;
    for (const QVariant &tag : value.toList())
        tags.append(tag.toString());
    return tags;
}

} // namespace

// The items with their thumbnails, one row each.
class RKPublishItemsModel : public QAbstractTableModel {
public:
    explicit RKPublishItemsModel(RKCommonPublishUIController *sheet)
        : QAbstractTableModel(sheet), mSheet(sheet)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : int(mSheet->publishItems().size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The row is checked against the sheet's current list, since the model keeps no copy of
        // its own.
        if (!index.isValid() || index.row() >= mSheet->publishItems().size())
            return {};
        const QVariantMap &item = mSheet->publishItems().at(index.row());
        if (role == Qt::DecorationRole)
            return item.value(kPublishThumbnailImage);
        // The image name stands in when the title key is absent; a title that is present but empty
        // is returned as it is.
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return item.value(kPublishImageTitle, item.value(kPublishImageName));
        return {};
    }
    void reload()
    {
        // Nothing happens between the two calls because the sheet has already replaced its list.
        // The reset makes the view read the row count and thumbnails again.
        beginResetModel();
        endResetModel();
    }

private:
    RKCommonPublishUIController *mSheet;
};

namespace {

// A row's thumbnail, fitted and centred inside the cell less its margins.
class RKCustomCellInPublish : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class draws the cell's background and selection highlight from a copy of the
        // option. It gets an invalid index, so it finds no text or icon in the model to draw over
        // the thumbnail.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.icon = QIcon();
        background.decorationSize = QSize();
        QStyledItemDelegate::paint(painter, background, QModelIndex());
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        // Margins are 10 at each side and 6 above and below. A cell of 140 by 90 leaves 120 by 78.
        const QRect frame(10, option.rect.y() + 6, option.rect.width() - 20, option.rect.height() - 12);
        if (image.isNull() || frame.isEmpty())
            return;
        // The tighter side decides the scale, and small images are enlarged too. In a frame of 120
        // by 78, an image of 4000 by 3000 becomes 104 by 78.
        const QSize size = image.size().scaled(frame.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(frame.center());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, image);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), kThumbnailRowHeight);
    }
};

// Every change of the table's selection goes through the sheet first: it writes the edits of the rows
// being left and may refuse the change (an empty selection).
class RKPublishSelectionModel : public QItemSelectionModel {
public:
    RKPublishSelectionModel(QAbstractItemModel *model, RKCommonPublishUIController *sheet)
        : QItemSelectionModel(model, model), mSheet(sheet)
    {
    }

    void select(const QModelIndex &index, SelectionFlags command) override
    {
        // Overriding one overload hides the other, so both are defined and single indexes take the
        // same path as ranges.
        select(QItemSelection(index, index), command);
    }
    void select(const QItemSelection &selection, SelectionFlags command) override
    {
        // While an accepted selection is being applied, its selectionChanged handlers may select
        // again. Such nested calls go straight to the base class, so the sheet is not asked about
        // a change that is still under way.
        if (mApplying || command == NoUpdate) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        const QSet<int> current = mSheet->selectedRows();
        // The set of rows the command would leave is worked out before anything is applied. With
        // rows 0 and 1 selected, toggling row 1 proposes {0}, while clear-and-select on row 2
        // proposes {2}.
        QSet<int> proposed = command.testFlag(Clear) ? QSet<int>() : current;
        for (const QItemSelectionRange &range : selection)
            for (int row = range.top(); row <= range.bottom(); ++row) {
                if (command.testFlag(Toggle) && proposed.contains(row))
                    proposed.remove(row);
                else if (command.testFlag(Toggle))
                    proposed.insert(row);
                else if (command.testFlag(Deselect))
                    proposed.remove(row);
                else if (command.testFlag(Select))
                    proposed.insert(row);
            }
        // Ctrl held: the view toggles rows, and the modifiers say so too.
        const bool commandHeld =
            command.testFlag(Toggle) || QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
        // This call can write editor contents into the items. It has to come before the base
        // select() below, whose signal makes the sheet clear and reload the editors.
        const QSet<int> accepted = mSheet->selectionIndexesForProposedSelection(proposed, commandHeld);
        // A refused or unchanged selection stops here: no signal is sent, so the editors keep
        // their text.
        if (accepted == current)
            return;
        QItemSelection rows;
        for (const int row : accepted)
            rows.select(model()->index(row, 0), model()->index(row, 0));
        // The accepted set is complete, so it replaces the old selection instead of adding to it.
        // The flag covers the signal handlers, which run inside this call.
        mApplying = true;
        QItemSelectionModel::select(rows, ClearAndSelect | Rows);
        mApplying = false;
    }

private:
    RKCommonPublishUIController *mSheet;
    bool mApplying = false;
};

} // namespace

void RKCommonPublishUIController::registerSheetForSite(const QString &siteId, SheetFactory factory)
{
    // Registering a site again replaces its earlier factory.
    sheetRegistry()[siteId] = std::move(factory);
}

bool RKCommonPublishUIController::hasSheetForSite(const QString &siteId)
{
    return sheetRegistry().count(siteId) != 0;
}

std::unique_ptr<RKCommonPublishUIController> RKCommonPublishUIController::sheetForSite(const QString &siteId)
{
    // find() is used because operator[] would add an empty factory for an unknown site, and
    // hasSheetForSite() would then report that site as present. The factory runs on each call, so
    // sheets are not shared.
    const auto found = sheetRegistry().find(siteId);
    return found == sheetRegistry().end() ? nullptr : found->second();
}

RKCommonPublishUIController::RKCommonPublishUIController() : RKCommonPublishUIController(Fields{})
{
}

// The fields must be stored before the views are built, because they decide whether the tag and
// privacy editors exist. The standard layouts are therefore ready when a derived constructor's
// body runs.
RKCommonPublishUIController::RKCommonPublishUIController(Fields fields) : mFields(fields)
{
    loadStandardViews();
}

RKCommonPublishUIController::~RKCommonPublishUIController()
{
    // The view goes with the sheet, wherever the controller put it.
    delete mView.data();
}

// Builds the widgets once, with the single-item layout showing. Everything made here hangs under
// mView except the model and its selection model, which belong to the sheet. The plain widget
// pointers are valid only as long as mView lives; mView alone is tracked by a QPointer.
void RKCommonPublishUIController::loadStandardViews()
{
    mView = new QWidget;
    mView->setObjectName(QStringLiteral("PublishSheetView"));
    auto *column = new QVBoxLayout(mView);
    mSiteHeaderLayout = new QVBoxLayout;
    column->addLayout(mSiteHeaderLayout);
    mDestinationLayout = new QVBoxLayout;
    column->addLayout(mDestinationLayout);

    auto *row = new QHBoxLayout;
    column->addLayout(row, 1);
    mPhotoListTableView = new QTableView(mView);
    mPhotoListTableView->setObjectName(QStringLiteral("PhotoListTableView"));
    mModel = new RKPublishItemsModel(this);
    mPhotoListTableView->setModel(mModel);
    // setModel() installs a default selection model, so the custom one can only go in afterwards.
    // The view does not delete the model it gives up, hence the explicit delete.
    QItemSelectionModel *defaultSelection = mPhotoListTableView->selectionModel();
    mPhotoListTableView->setSelectionModel(new RKPublishSelectionModel(mModel, this));
    delete defaultSelection;
    mPhotoListTableView->setItemDelegate(new RKCustomCellInPublish(mPhotoListTableView));
    mPhotoListTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mPhotoListTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mPhotoListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mPhotoListTableView->horizontalHeader()->hide();
    mPhotoListTableView->horizontalHeader()->setStretchLastSection(true);
    mPhotoListTableView->verticalHeader()->hide();
    mPhotoListTableView->verticalHeader()->setDefaultSectionSize(kThumbnailRowHeight);
    mPhotoListTableView->setShowGrid(false);
    mPhotoListTableView->setFixedWidth(kItemTableWidth);
    row->addWidget(mPhotoListTableView);
    // Connected after the replacement above, so the signal comes from the selection model that
    // stays in use.
    connect(mPhotoListTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { loadViews(); });

    mContainerBox = new QWidget(mView);
    auto *box = new QVBoxLayout(mContainerBox);
    box->setContentsMargins(0, 0, 0, 0);
    mContainerView = new QWidget(mContainerBox);
    box->addWidget(mContainerView);
    auto *container = new QHBoxLayout(mContainerView);
    container->setContentsMargins(kSingleItemIndent, 0, 0, 0);
    row->addWidget(mContainerBox, 1);

    // The column of boxes that say which fields apply to all selected items.
    mMultipleSelectionView = new QWidget(mContainerView);
    mMultipleSelectionView->setObjectName(QStringLiteral("MultipleSelectionView"));
    auto *boxes = new QVBoxLayout(mMultipleSelectionView);
    boxes->setContentsMargins(0, 0, 0, 0);
    // The item's fields, each with its label.
    mItemView = new QWidget(mContainerView);
    auto *form = new QFormLayout(mItemView);
    form->setContentsMargins(0, 0, 0, 0);
    // Makes the box and the label button of one field and stores them through the references,
    // which are members of the sheet. For a field that is left out it is not called, so its
    // pointers stay null and other methods use that as the test for a missing field.
    const auto addField = [&](Field field, const char *labelKey, QWidget *editor, QCheckBox *&check,
                              QPushButton *&label) {
        check = new QCheckBox(mMultipleSelectionView);
        check->setObjectName(QStringLiteral("FieldBox%1").arg(int(field)));
        boxes->addWidget(check);
        // clicked is sent for the person's clicks and not for setChecked(), so setFieldChecked()
        // can set the box without calling itself again.
        connect(check, &QCheckBox::clicked, this, [this, field](bool on) {
            // An edit in progress ends before the field changes under it.
            mPhotoListTableView->setFocus();
            setFieldChecked(field, on);
        });
        label = new QPushButton(platform::localized(QString::fromLatin1(labelKey)), mItemView);
        label->setFlat(true);
        label->setFocusPolicy(Qt::NoFocus);
        // The label is a shortcut for the box; toggleField() ignores it unless several rows are
        // selected.
        connect(label, &QPushButton::clicked, this, [this, field] { toggleField(field); });
        form->addRow(label, editor);
    };
    mTitleField = new QLineEdit(mItemView);
    mTitleField->setObjectName(QStringLiteral("PublishTitleField"));
    addField(Field::Title, "PUBLISH_SHEET_TITLE", mTitleField, mShouldSetNewName, mTitleButton);
    mDescriptionField = new RKCustomPublishDescriptionView(mItemView);
    mDescriptionField->setObjectName(QStringLiteral("PublishDescriptionField"));
    mDescriptionField->setTabChangesFocus(true);
    QFont small = mDescriptionField->font();
    small.setPointSizeF(11.0);
    mDescriptionField->setFont(small);
    addField(Field::Description, "PUBLISH_SHEET_DESCRIPTION", mDescriptionField, mShouldSetNewDescription,
             mDescriptionButton);
    if (mFields.tags) {
        mTagField = new QLineEdit(mItemView);
        mTagField->setObjectName(QStringLiteral("PublishTagField"));
        addField(Field::Tags, "PUBLISH_SHEET_TAGS", mTagField, mShouldSetNewTag, mTagButton);
    }
    if (mFields.privacy) {
        mPrivacyView = new QWidget(mItemView);
        auto *choices = new QVBoxLayout(mPrivacyView);
        choices->setContentsMargins(0, 0, 0, 0);
        mVisibleTo = new QButtonGroup(mPrivacyView);
        addField(Field::Privacy, "PUBLISH_SHEET_PRIVACY", mPrivacyView, mShouldSetPrivacy, mPrivacyButton);
    }
    // The stretch takes the spare height, so the boxes stay together at the top.
    boxes->addStretch(1);
    container->addWidget(mMultipleSelectionView);
    container->addWidget(mItemView, 1);
    mMultipleSelectionView->hide();
    customizeLabel();
}

void RKCommonPublishUIController::customizeLabel()
{
    // The tag and privacy labels are null when the sheet was built without those fields.
    for (QPushButton *label : {mTitleButton, mDescriptionButton, mTagButton, mPrivacyButton}) {
        if (!label || label->text().isEmpty())
            continue;
        QFont font = label->font();
        font.setPointSizeF(11.0);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::ButtonText, QColor::fromRgbF(64 / 255.0, 64 / 255.0, 64 / 255.0, 1.0));
        label->setPalette(palette);
    }
}

QAbstractButton *RKCommonPublishUIController::addPrivacyChoice(const QString &title, int tag)
{
    // Without the privacy field there is no group to add to, so callers must be ready for null.
    if (!mVisibleTo)
        return nullptr;
    auto *choice = new QRadioButton(title, mPrivacyView);
    // The tag becomes the button's id in the group. Avoid -1: QButtonGroup takes it as a request
    // to assign an id of its own, and checkedId() returns it when nothing is chosen.
    mVisibleTo->addButton(choice, tag);
    mPrivacyView->layout()->addWidget(choice);
    return choice;
}

void RKCommonPublishUIController::setPublishItems(const QList<QVariantMap> &items)
{
    // The list is replaced before the reset because the model reads straight from it.
    mPublishItems = items;
    mModel->reload();
}

QWidget *RKCommonPublishUIController::getViewLoadedWithAccount(const std::shared_ptr<RKAccount> &account)
{
    // Selecting row 0 runs loadViews() through the selection signal, which fills the editors. If
    // no row was selected before, the write that precedes the change has no target rows.
    if (!mPublishItems.isEmpty())
        mPhotoListTableView->selectionModel()->select(
            mModel->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setActiveAccount(account);
    // The list holds validated accounts of the same site, so the active account is missing from it
    // when it is not validated. A null account gives an empty list.
    QList<std::shared_ptr<RKAccount>> sameSite;
    if (account)
        for (const auto &candidate : RKAccountsManager::sharedAccountsManager()->accountInformation())
            if (candidate->siteId() == account->siteId() && candidate->isValidated())
                sameSite.append(candidate);
    setAccounts(sameSite);
    // Runs after the active account and the list are set, so an override can rely on both.
    loadAccountDetails();
    return mView;
}

void RKCommonPublishUIController::updateCustomPublishUI()
{
    mPhotoListTableView->setFocus();
    if (mPublishItems.isEmpty())
        return;
    QItemSelectionModel *selection = mPhotoListTableView->selectionModel();
    selection->select(mModel->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The keyboard and Shift-clicks start from the first row.
    selection->setCurrentIndex(mModel->index(0, 0), QItemSelectionModel::NoUpdate);
}

// The result is a set without order; use selectedRow() when the first row is wanted.
QSet<int> RKCommonPublishUIController::selectedRows() const
{
    QSet<int> rows;
    for (const QModelIndex &index : mPhotoListTableView->selectionModel()->selectedRows())
        rows.insert(index.row());
    return rows;
}

int RKCommonPublishUIController::selectedRow() const
{
    const QSet<int> rows = selectedRows();
    // The set has to be searched for its smallest row: {4, 1, 7} gives 1.
    return rows.isEmpty() ? -1 : *std::min_element(rows.begin(), rows.end());
}

void RKCommonPublishUIController::loadViews()
{
    // The multiple layout is loaded only on entering it. Going from two rows to three leaves the
    // ticked boxes and typed text alone. With no row selected the current layout stays.
    const qsizetype selected = selectedRows().size();
    if (selected == 1)
        loadSingleItemInfoView();
    else if (selected > 1 && !mIsMultipleSelection)
        loadMultipleSelectionView();
}

void RKCommonPublishUIController::loadSingleItemInfoView()
{
    // The flag changes after the selection has been applied, so while edits are being written it
    // still describes the layout they were typed in.
    mIsMultipleSelection = false;
    mMultipleSelectionView->hide();
    mContainerView->layout()->setContentsMargins(kSingleItemIndent, 0, 0, 0);
    updateFieldsForSingleSelection();
}

void RKCommonPublishUIController::loadMultipleSelectionView()
{
    mIsMultipleSelection = true;
    mContainerView->layout()->setContentsMargins(0, 0, 0, 0);
    mMultipleSelectionView->show();
    // Boxes are cleared and editors locked first. loadDocumentDetails() then fills only fields
    // whose box is on, which in the base class is none of them.
    handleMultipleSelection();
    loadDocumentDetails();
}

// Null means that the sheet was built without the field; callers rely on this to skip it.
QCheckBox *RKCommonPublishUIController::checkBox(Field field) const
{
    switch (field) {
    case Field::Title:
        return mShouldSetNewName;
    case Field::Description:
        return mShouldSetNewDescription;
    case Field::Tags:
        return mShouldSetNewTag;
    case Field::Privacy:
        return mShouldSetPrivacy;
    }
    return nullptr;
}

QPushButton *RKCommonPublishUIController::labelButton(Field field) const
{
    switch (field) {
    case Field::Title:
        return mTitleButton;
    case Field::Description:
        return mDescriptionButton;
    case Field::Tags:
        return mTagButton;
    case Field::Privacy:
        return mPrivacyButton;
    }
    return nullptr;
}

void RKCommonPublishUIController::setCheckBoxState(bool on)
{
    // Sets the boxes alone. The editors are not locked or unlocked, so callers pair this with
    // lockField().
    for (const Field field : {Field::Title, Field::Description, Field::Tags, Field::Privacy})
        if (QCheckBox *box = checkBox(field))
            box->setChecked(on);
}

void RKCommonPublishUIController::lockField(Field field, bool locked)
{
    // Unlocking also removes the placeholder, so an empty editor in the single-item layout does
    // not claim several values.
    const QString placeholder = locked ? placeholderText() : QString();
    switch (field) {
    case Field::Title:
        mTitleField->setEnabled(!locked);
        mTitleField->setPlaceholderText(placeholder);
        break;
    case Field::Description:
        mDescriptionField->setEnabled(!locked);
        mDescriptionField->setPlaceholderText(placeholder);
        break;
    case Field::Tags:
        if (mTagField) {
            mTagField->setEnabled(!locked);
            mTagField->setPlaceholderText(placeholder);
        }
        break;
    case Field::Privacy:
        if (mPrivacyView)
            mPrivacyView->setEnabled(!locked);
        break;
    }
}

// Reads the state that lockField() sets, and counts a missing editor as locked. isEnabled() is
// also false while a parent widget is disabled, so disabling the whole view would make
// writeField() skip its edits.
bool RKCommonPublishUIController::showsPlaceholder(Field field) const
{
    switch (field) {
    case Field::Title:
        return !mTitleField->isEnabled();
    case Field::Description:
        return !mDescriptionField->isEnabled();
    case Field::Tags:
        return !mTagField || !mTagField->isEnabled();
    case Field::Privacy:
        return !mPrivacyView || !mPrivacyView->isEnabled();
    }
    return true;
}

void RKCommonPublishUIController::clearFields()
{
    // Privacy choices are left as they are; showPrivacyOfItem() is where a derived sheet updates
    // them.
    mTitleField->clear();
    mDescriptionField->clear();
    if (mTagField)
        mTagField->clear();
}

void RKCommonPublishUIController::updateFieldsForSingleSelection()
{
    // With one item, each field applies to it, so the hidden boxes are on and the editors are
    // unlocked before its values are loaded.
    setCheckBoxState(true);
    for (const Field field : {Field::Title, Field::Description, Field::Tags, Field::Privacy})
        lockField(field, false);
    loadSelectedDocumentDetail();
}

void RKCommonPublishUIController::handleMultipleSelection()
{
    setCheckBoxState(false);
    // Placeholder text shows only in an empty editor, so the text of the earlier item has to go
    // before the lock.
    clearFields();
    for (const Field field : {Field::Title, Field::Description, Field::Tags, Field::Privacy})
        lockField(field, true);
}

void RKCommonPublishUIController::loadSelectedDocumentDetail()
{
    // Clearing first matters for items that lack a key: their editor stays empty instead of
    // showing the previous item's text.
    clearFields();
    const int row = selectedRow();
    // With no valid row an empty map is used, and showPrivacyOfItem() receives it too, so
    // overrides must accept missing keys.
    const QVariantMap item = row >= 0 && row < mPublishItems.size() ? mPublishItems.at(row) : QVariantMap();
    if (item.contains(kPublishImageTitle))
        mTitleField->setText(item.value(kPublishImageTitle).toString());
    if (item.contains(kPublishImageDescription))
        mDescriptionField->setPlainText(item.value(kPublishImageDescription).toString());
    if (mTagField && item.contains(kPublishImageTag))
        mTagField->setText(tagsOf(item.value(kPublishImageTag)).join(QStringLiteral(", ")));
    showPrivacyOfItem(item);
}

void RKCommonPublishUIController::loadDocumentDetails()
{
    if (selectedRows().isEmpty() && !mPublishItems.isEmpty())
        mPhotoListTableView->selectionModel()->select(
            mModel->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Values come from the first selected row, even when several are selected.
    const int row = selectedRow();
    if (row < 0 || row >= mPublishItems.size())
        return;
    const QVariantMap &item = mPublishItems.at(row);
    if (mShouldSetNewName->isChecked() && item.contains(kPublishImageTitle))
        mTitleField->setText(item.value(kPublishImageTitle).toString());
    if (mShouldSetNewDescription->isChecked() && item.contains(kPublishImageDescription))
        mDescriptionField->setPlainText(item.value(kPublishImageDescription).toString());
    if (mShouldSetNewTag && mShouldSetNewTag->isChecked() && item.contains(kPublishImageTag))
        mTagField->setText(tagsOf(item.value(kPublishImageTag)).join(QStringLiteral(", ")));
    if (mShouldSetPrivacy && mShouldSetPrivacy->isChecked())
        showPrivacyOfItem(item);
}

void RKCommonPublishUIController::setFieldChecked(Field field, bool on)
{
    QCheckBox *box = checkBox(field);
    // Also protects the switch below: the tag editor exists whenever the tag box does.
    if (!box)
        return;
    // The box may not match yet, as this is also reached from the label and from the public
    // shouldSet methods.
    box->setChecked(on);
    lockField(field, !on);
    if (!on)
        return;
    // The editor starts empty because the new value replaces those of all the selected items. If
    // it is left empty, the empty value is what gets written. Privacy keeps its current choice.
    switch (field) {
    case Field::Title:
        mTitleField->clear();
        break;
    case Field::Description:
        mDescriptionField->clear();
        break;
    case Field::Tags:
        mTagField->clear();
        break;
    case Field::Privacy:
        break;
    }
}

void RKCommonPublishUIController::toggleField(Field field)
{
    QCheckBox *box = checkBox(field);
    // With fewer than two rows a click on the label must not count, or it would turn off a hidden
    // box and lock the single item's editor.
    if (!box || selectedRows().size() < 2)
        return;
    mPhotoListTableView->setFocus();
    setFieldChecked(field, !box->isChecked());
}

void RKCommonPublishUIController::writeField(Field field, const QSet<int> &rows)
{
    // A locked editor stands for differing values, so writing it would overwrite them with an
    // empty one. The check also ensures that the tag editor exists before it is read below.
    if (showsPlaceholder(field))
        return;
    QString key;
    QVariant value;
    switch (field) {
    case Field::Title:
        key = kPublishImageTitle;
        value = mTitleField->text();
        break;
    case Field::Description:
        key = kPublishImageDescription;
        value = mDescriptionField->toPlainText();
        break;
    case Field::Tags: {
        QStringList tags;
        // Blank parts are dropped and the rest trimmed: "sea, , sun," gives the two tags sea and
        // sun.
        for (const QString &tag : mTagField->text().split(u','))
            if (!tag.trimmed().isEmpty())
                tags.append(tag.trimmed());
        key = kPublishImageTag;
        value = tags;
        break;
    }
    case Field::Privacy:
        // Privacy has no common key here, so the rows are handed to the derived sheet.
        setNewPrivacySettings(rows);
        return;
    }
    // Rows outside the list are skipped. An empty text is stored as an empty value and the key is
    // added if it was absent. Lists returned earlier do not change, since QList copies on write.
    for (const int row : rows)
        if (row >= 0 && row < mPublishItems.size())
            mPublishItems[row].insert(key, value);
}

void RKCommonPublishUIController::setNewNameForImage(const QSet<int> &rows)
{
    writeField(Field::Title, rows);
}

void RKCommonPublishUIController::setNewDescriptionForImage(const QSet<int> &rows)
{
    writeField(Field::Description, rows);
}

void RKCommonPublishUIController::setNewTagForImage(const QSet<int> &rows)
{
    if (mTagField)
        writeField(Field::Tags, rows);
}

QSet<int> RKCommonPublishUIController::selectionIndexesForProposedSelection(const QSet<int> &proposed,
                                                                            bool commandHeld)
{
    const QSet<int> current = selectedRows();
    // Returning the current rows is how an empty selection is refused: the selection model sees no
    // difference and does nothing.
    if (proposed.isEmpty())
        return current;
    if (proposed.size() >= 2)
        return proposed;
    // Leaving a single item writes its fields back, because the reload that follows clears the
    // editors.
    if (!mIsMultipleSelection) {
        for (const Field field : {Field::Title, Field::Description, Field::Tags, Field::Privacy})
            if (checkBox(field))
                writeField(field, current);
        return proposed;
    }
    // Say rows 0 and 1 are selected and a title is typed with its box on. A plain click on row 1
    // writes the title to both rows. A Ctrl-click on row 1 proposes {0}, so row 0 alone receives
    // it.
    const QSet<int> &target = commandHeld ? proposed : current;
    for (const Field field : {Field::Title, Field::Description, Field::Tags, Field::Privacy})
        if (QCheckBox *box = checkBox(field); box && box->isChecked())
            writeField(field, target);
    return proposed;
}

QList<QVariantMap> RKCommonPublishUIController::getPublishImageList()
{
    const QSet<int> rows = selectedRows();
    // Edits otherwise reach the items on selection changes, so text typed since the last one is
    // written here. With several rows selected, locked editors are skipped by writeField(). The
    // result holds the whole list, not just the selected rows.
    for (const Field field : {Field::Title, Field::Description, Field::Tags, Field::Privacy})
        if (checkBox(field))
            writeField(field, rows);
    return mPublishItems;
}

bool RKCommonPublishUIController::fillChoice(QComboBox *popUp, const QStringList &titles,
                                             const QString &emptyTextKey)
{
    // Clearing and refilling changes the current index, so slots connected to currentIndexChanged
    // can run during this call.
    popUp->clear();
    if (titles.isEmpty()) {
        // The message is an ordinary entry, so the pop-up then has a count of 1 and index 0.
        // Callers should go by the return value to tell whether there is a real choice.
        popUp->addItem(platform::localized(emptyTextKey));
        popUp->setEnabled(false);
        return false;
    }
    popUp->addItems(titles);
    popUp->setEnabled(true);
    return true;
}

bool RKCommonPublishUIController::loadAccountChoice(QComboBox *popUp)
{
    QStringList names;
    // Names are added one for one, so a pop-up index is also an index into mAccountsList. Accounts
    // are matched by id, not by pointer. If the active account is not in the list, the first entry
    // is chosen.
    int active = 0;
    for (qsizetype index = 0; index < mAccountsList.size(); ++index) {
        const auto &account = mAccountsList.at(index);
        names.append(account->accountName().isEmpty()
                         ? RKPublishUtility::defaultAccountNameForSite(account->siteId())
                         : account->accountName());
        if (mActiveAccount && account->getAccountId() == mActiveAccount->getAccountId())
            active = int(index);
    }
    if (!fillChoice(popUp, names, QStringLiteral("NO_CONFIGURED_ACCOUNTS")))
        return false;
    // Has to follow fillChoice(), which empties the pop-up and so loses any earlier index.
    popUp->setCurrentIndex(active);
    return true;
}

void RKCommonPublishUIController::failedWithError(const platform::Error &error, const QString &siteId)
{
    QString message, title;
    RKErrorUtility::setErrorMessage(message, title, error, siteId, 6);
    // Without a delegate the error is not shown. The delegate closes the sheet in response, so
    // this call should stay the last use of the sheet here.
    if (mDelegate)
        mDelegate->displayErrorMessage(message, title);
}

void RKCommonPublishUIController::didErrorOccured(const platform::Error &error, RKAccount *)
{
    // The site is taken from the active account, not from the sender; with no active account the
    // id is empty.
    failedWithError(error, mActiveAccount ? mActiveAccount->siteId() : QString());
}
