#include "UI/RKErrorListDisplayController.h"

#include "Global Declarations/RKUtilities.h"
#include "Platform/Foundation/Localization.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

namespace {

const QString kErrorTitleKey = QStringLiteral("ErrorTitle");
const QString kErrorDescriptionKey = QStringLiteral("ErrorDescription");
const QString kIconColumn = QStringLiteral("Icon");
constexpr int kNameColumnWidth = 100;
// Room around the wrapped location in a row, and taken off the column's width for the wrap.
constexpr double kRowPadding = 10.0;

} // namespace

RKErrorListDisplayController::RKErrorListDisplayController(QObject *parent)
    : RKPublishErrorDisplayController(parent)
{
    awakeFromNib();
}

void RKErrorListDisplayController::awakeFromNib()
{
    mErrorDetailsWindow->setWindowTitle(platform::localized(QStringLiteral("Incompatible_Components_Title")));
    QHeaderView *header = mErrorDetailsTableView->horizontalHeader();
    header->show();
    QAbstractItemModel *model = mErrorDetailsTableView->model();
    if (model->columnCount() < 2) {
        displayErrorDetailsTableView();
        return;
    }
    // The first column shows the component's name as text instead of an icon; the second gives up the
    // width the first gains, so the table keeps its width.
    const int gained = kNameColumnWidth - mErrorDetailsTableView->columnWidth(0);
    model->setHeaderData(0, Qt::Horizontal, platform::localized(QStringLiteral("Component_Title")));
    mErrorDetailsTableView->setColumnWidth(0, kNameColumnWidth);
    mErrorDetailsTableView->setItemDelegateForColumn(0, new QStyledItemDelegate(mErrorDetailsTableView));
    model->setHeaderData(1, Qt::Horizontal, platform::localized(QStringLiteral("Component_Location")));
    mErrorDetailsTableView->setColumnWidth(1, mErrorDetailsTableView->columnWidth(1) - gained);
    // The list is shown at once; the disclosure button starts open.
    displayErrorDetailsTableView();
}

QVariant RKErrorListDisplayController::objectValue(const QString &columnIdentifier, int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    const QVariantMap entry = mErrorDetailsArray.at(row).toMap();
    return entry.value(columnIdentifier == kIconColumn ? kErrorTitleKey : kErrorDescriptionKey);
}

double RKErrorListDisplayController::heightOfRow(int row) const
{
    const QString description = objectValue(QStringLiteral("Description"), row).toString();
    const QFont font = QApplication::font();
    if (description.isEmpty())
        return font.pointSizeF() + kRowPadding;
    const double width = mErrorDetailsTableView->columnWidth(1) - kRowPadding;
    return heightForStringDrawing(description, font, width) + kRowPadding;
}

void RKErrorListDisplayController::OK()
{
    RKPublishErrorDisplayController::OK();
    mErrorDetailsWindow->hide();
}

void RKErrorListDisplayController::runModal()
{
    mErrorDetailsWindow->setWindowModality(Qt::ApplicationModal);
    mErrorDetailsWindow->exec();
}
