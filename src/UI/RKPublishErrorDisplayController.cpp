/*
 * Builds a dialog in code and fills its table through a small model that stores no rows of its
 * own. The model asks the controller for counts and cell values, and the controller answers
 * through virtual methods that a subclass can override. New rows are stored first, then the table
 * is reset, the row heights are applied and the count line is rewritten. The disclosure button
 * switches the table on and off and changes the window's height by a fixed amount each way.
 */
#include "UI/RKPublishErrorDisplayController.h"

#include "Platform/Foundation/Localization.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace {

// These names are what objectValue receives, so a subclass compares its argument with the same
// text.
const QString kIconColumn = QStringLiteral("Icon");
const QString kDescriptionColumn = QStringLiteral("Description");
constexpr int kIconColumnWidth = 30;
constexpr QSize kTableSize{440, 150};
// The window grows by the table's height and this margin when the table is shown.
constexpr int kTableMargin = 20;

} // namespace

// The table's cells come from the controller, so a subclass decides what each column shows.
class RKPublishErrorTableModel : public QAbstractTableModel {
public:
    // The controller is the model's QObject parent and so owns it; a table view does not take
    // ownership of its model.
    explicit RKPublishErrorTableModel(RKPublishErrorDisplayController *controller)
        : QAbstractTableModel(controller), mController(controller)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A valid parent means a cell, and cells of a flat table have no children.
        return parent.isValid() ? 0 : mController->numberOfRows();
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(mController->columnIdentifiers().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() ||
            (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::DecorationRole))
            return {};
        const QVariant value =
            mController->objectValue(mController->columnIdentifiers().at(index.column()), index.row());
        // A picture is the cell's decoration, a text its text.
        const bool picture = value.typeId() == QMetaType::QIcon;
        // An icon is returned for the decoration role alone. A text is returned for the display
        // and tooltip roles, so a description cut off in its cell can still be read in full as a
        // tooltip.
        return (role == Qt::DecorationRole) == picture ? value : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Titles are kept here because the base model's setHeaderData stores nothing. A section
        // without a title gives an empty value.
        const auto found = mHeaders.find(section);
        return found == mHeaders.end() ? QVariant() : QVariant(found->second);
    }
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override
    {
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole))
            return false;
        mHeaders[section] = value.toString();
        emit headerDataChanged(orientation, section, section);
        return true;
    }
    void reload()
    {
        // Nothing changes between the two calls, since the rows live in the controller. The reset
        // only makes the view ask for the counts and cells again.
        beginResetModel();
        endResetModel();
    }

private:
    RKPublishErrorDisplayController *mController;
    std::map<int, QString> mHeaders;
};

RKPublishErrorDisplayController::RKPublishErrorDisplayController(QObject *parent) : QObject(parent)
{
    // Virtual calls made while this constructor runs reach this class's own versions, not a
    // subclass's. The row array is still empty, so the table starts without rows.
    loadWindow();
}

RKPublishErrorDisplayController::~RKPublishErrorDisplayController()
{
    // The window has no parent widget to delete it. Deleting it also deletes the labels, buttons
    // and table, which are its children.
    delete mErrorDetailsWindow;
}

void RKPublishErrorDisplayController::loadWindow()
{
    // A repeated call keeps the existing window and its connections.
    if (mErrorDetailsWindow)
        return;
    mErrorDetailsWindow = new QDialog(nullptr, Qt::Dialog);
    mErrorDetailsWindow->setObjectName(QStringLiteral("PublishErrorDisplayWindow"));
    auto *column = new QVBoxLayout(mErrorDetailsWindow);
    // The layout must not impose a size on the window, because setTableShown sets the height
    // itself.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    mErrorTitleView = new QLabel(mErrorDetailsWindow);
    mErrorBodyView = new QLabel(mErrorDetailsWindow);
    mTotalNumberOfProblemsString = new QLabel(mErrorDetailsWindow);
    // Titles and explanations carry names of files and services: always shown literally.
    for (QLabel *label : {mErrorTitleView, mErrorBodyView, mTotalNumberOfProblemsString}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
    }

    auto *disclosureRow = new QHBoxLayout;
    mTableDisclosureButton = new QToolButton(mErrorDetailsWindow);
    mTableDisclosureButton->setObjectName(QStringLiteral("TableDisclosureButton"));
    mTableDisclosureButton->setCheckable(true);
    mTableDisclosureButton->setArrowType(Qt::RightArrow);
    mTableDisclosureButton->setAutoRaise(true);
    disclosureRow->addWidget(mTableDisclosureButton);
    disclosureRow->addStretch(1);
    column->addLayout(disclosureRow);
    // Connected to clicked, not toggled: setTableShown calls setChecked, which can emit toggled
    // and would switch the table again.
    connect(mTableDisclosureButton, &QToolButton::clicked, this, [this] { displayErrorDetailsTableView(); });

    mErrorDetailsView = new QWidget(mErrorDetailsWindow);
    auto *details = new QVBoxLayout(mErrorDetailsView);
    details->setContentsMargins(kTableMargin, 0, kTableMargin, 0);
    mErrorDetailsTableView = new QTableView(mErrorDetailsView);
    mErrorDetailsTableView->setObjectName(QStringLiteral("ErrorDetailsTableView"));
    mModel = new RKPublishErrorTableModel(this);
    mErrorDetailsTableView->setModel(mModel);
    mErrorDetailsTableView->setFixedSize(kTableSize);
    mErrorDetailsTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mErrorDetailsTableView->setWordWrap(true);
    mErrorDetailsTableView->verticalHeader()->hide();
    mErrorDetailsTableView->horizontalHeader()->hide();
    // Widths can be set only after setModel, when the header has its two sections. They come to 30
    // and 440 - 30 - 2 = 408.
    mErrorDetailsTableView->setColumnWidth(0, kIconColumnWidth);
    mErrorDetailsTableView->setColumnWidth(1, kTableSize.width() - kIconColumnWidth - 2);
    // Hidden from the start, in step with the initial kNeverShown state and the right-pointing
    // arrow.
    mErrorDetailsTableView->hide();
    details->addWidget(mErrorDetailsTableView);
    column->addWidget(mErrorDetailsView);
    column->addStretch(1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, mErrorDetailsWindow);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OK(); });
    column->addWidget(buttons);

    const QMargins margins = column->contentsMargins();
    // The width already has room for the hidden table, so disclosure changes the height alone.
    // With layout margins of 10 on each side it is 440 + 40 + 20 = 500.
    mErrorDetailsWindow->resize(kTableSize.width() + 2 * kTableMargin + margins.left() + margins.right(),
                                mErrorDetailsWindow->sizeHint().height());
}

QStringList RKPublishErrorDisplayController::columnIdentifiers() const
{
    // The order is the model's column order: position 0 gets the narrow width set in loadWindow.
    return {kIconColumn, kDescriptionColumn};
}

void RKPublishErrorDisplayController::setErrorDetailsArray(const QVariantList &rows)
{
    // Equal rows cause no reload. A subclass whose cells depend on other data has to call
    // reloadTable itself when that data changes.
    if (rows == mErrorDetailsArray)
        return;
    mErrorDetailsArray = rows;
    reloadTable();
    updateProblemCount();
}

void RKPublishErrorDisplayController::reloadTable()
{
    // The reset comes first, because a height can be set only for a row the view already knows.
    // Fractions are rounded up, so 17.2 gives 18 and no row is lower than asked.
    static_cast<RKPublishErrorTableModel *>(mModel)->reload();
    for (int row = 0; row < numberOfRows(); ++row)
        mErrorDetailsTableView->setRowHeight(row, int(std::ceil(heightOfRow(row))));
}

void RKPublishErrorDisplayController::customizeErrorTitlestring(const QString &title)
{
    QFont font = mErrorTitleView->font();
    font.setBold(true);
    font.setPointSizeF(12.0);
    mErrorTitleView->setFont(font);
    QPalette palette = mErrorTitleView->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    mErrorTitleView->setPalette(palette);
    mErrorTitleView->setText(title);
}

void RKPublishErrorDisplayController::customizeErrorBodyString(const QString &body)
{
    QFont font = mErrorBodyView->font();
    font.setPointSizeF(11.0);
    mErrorBodyView->setFont(font);
    mErrorBodyView->setText(body);
}

void RKPublishErrorDisplayController::updateProblemCount()
{
    // Taken from the virtual method, so a subclass that counts its rows differently also changes
    // this line.
    const int rows = numberOfRows();
    const QString format =
        platform::localized(rows == 1 ? QStringLiteral("Total problem") : QStringLiteral("Total problems"));
    mTotalNumberOfProblemsString->setText(format.arg(rows));
}

void RKPublishErrorDisplayController::displayErrorDetailsTableView()
{
    // Successive calls take the state from 0 to 2, then 1, then 2 again; kNeverShown does not come
    // back.
    const bool show = mIsAlreadyAdded != kShown;
    mIsAlreadyAdded = show ? kShown : kHiddenAgain;
    setTableShown(show);
}

void RKPublishErrorDisplayController::setTableShown(bool shown)
{
    // The window grows downwards with its top edge in place, and shrinks back the same way.
    const int grow = mErrorDetailsTableView->height() + kTableMargin;
    // The table's fixed height also holds while it is hidden, so both directions use 150 + 20 =
    // 170: a window 200 high becomes 370, then 200 again.
    QRect frame = mErrorDetailsWindow->geometry();
    frame.setHeight(frame.height() + (shown ? grow : -grow));
    mErrorDetailsTableView->setVisible(shown);
    mErrorDetailsWindow->setGeometry(frame);
    // Needed when the call comes from code and not from a click, which has already toggled the
    // button.
    mTableDisclosureButton->setChecked(shown);
    mTableDisclosureButton->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    if (shown) {
        reloadTable();
        mErrorDetailsTableView->setFocus();
    }
}

void RKPublishErrorDisplayController::OK()
{
    // Hides the dialog without deleting it, so it can be shown again.
    mErrorDetailsWindow->done(QDialog::Accepted);
}

int RKPublishErrorDisplayController::numberOfRows() const
{
    return int(mErrorDetailsArray.size());
}

QVariant RKPublishErrorDisplayController::objectValue(const QString &, int) const
{
    // An invalid value is not an icon, so the model passes it on as empty text and the cell stays
    // blank.
    return {};
}

double RKPublishErrorDisplayController::heightOfRow(int) const
{
    return mErrorDetailsTableView->verticalHeader()->defaultSectionSize();
}
