#include "UI/Properties/Panels/RKMatrixPageView.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QToolButton>

namespace {

const QSize kPreviewSize(46, 34);

} // namespace

RKMatrixPageView::RKMatrixPageView(QWidget *parent) : QWidget(parent), mGroup(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("mMatrixPageView"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mPrevious = new QToolButton(this);
    mPrevious->setObjectName(QStringLiteral("mPrevButton"));
    mPrevious->setArrowType(Qt::LeftArrow);
    mNext = new QToolButton(this);
    mNext->setObjectName(QStringLiteral("mNextButton"));
    mNext->setArrowType(Qt::RightArrow);
    auto *matrix = new QWidget(this);
    auto *grid = new QGridLayout(matrix);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    mGroup->setExclusive(false);
    for (int index = 0; index < kPageSize; ++index) {
        auto *cell = new QToolButton(matrix);
        cell->setObjectName(QStringLiteral("matrixCell%1").arg(index));
        cell->setCheckable(true);
        cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        cell->setIconSize(kPreviewSize);
        cell->setFixedWidth(kPreviewSize.width() + 10);
        // As tall empty as with its picture: previews arriving one by one move nothing.
        QPixmap placeholder(kPreviewSize);
        placeholder.fill(Qt::transparent);
        cell->setIcon(QIcon(placeholder));
        cell->setFixedHeight(cell->sizeHint().height());
        cell->setIcon(QIcon());
        grid->addWidget(cell, index / kColumns, index % kColumns);
        mGroup->addButton(cell, index);
        mCells.append(cell);
    }
    layout->addWidget(mPrevious);
    layout->addWidget(matrix);
    layout->addWidget(mNext);
    connect(mPrevious, &QToolButton::clicked, this, &RKMatrixPageView::moveToPrevPage);
    connect(mNext, &QToolButton::clicked, this, &RKMatrixPageView::moveToNextPage);
    connect(mGroup, &QButtonGroup::idClicked, this, &RKMatrixPageView::choose);
    validateNavigationControls();
}

QAbstractButton *RKMatrixPageView::cell(int row, int column) const
{
    return mCells.value(row * kColumns + column);
}

QAbstractButton *RKMatrixPageView::previousButton() const
{
    return mPrevious;
}

QAbstractButton *RKMatrixPageView::nextButton() const
{
    return mNext;
}

void RKMatrixPageView::validateNavigationControls()
{
    const int count = mDataSource ? mDataSource->numberOfItems() : 0;
    mNext->setEnabled(mActivePage * kPageSize < count);
    mPrevious->setEnabled(mActivePage != 1);
}

void RKMatrixPageView::moveToNextPage()
{
    ++mActivePage;
    validateNavigationControls();
    updateUI();
}

void RKMatrixPageView::moveToPrevPage()
{
    if (mActivePage > 1)
        --mActivePage;
    validateNavigationControls();
    updateUI();
}

void RKMatrixPageView::choose(int index)
{
    mSelectedPage = mActivePage;
    mSelectedRow = index / kColumns;
    mSelectedColumn = index % kColumns;
    showSelection();
    if (mDataSource)
        mDataSource->matrixPageViewSelectionDidChange(*this);
}

void RKMatrixPageView::selectPage(int page, int row, int column)
{
    mActivePage = page;
    mSelectedPage = page;
    mSelectedRow = row;
    mSelectedColumn = column;
    updateUI();
}

void RKMatrixPageView::showSelection()
{
    for (int index = 0; index < kPageSize; ++index)
        mCells.at(index)->setChecked(mSelectedPage == mActivePage && mSelectedRow >= 0 &&
                                     mSelectedColumn >= 0 &&
                                     index == mSelectedRow * kColumns + mSelectedColumn);
}

void RKMatrixPageView::showPlace(int index)
{
    QToolButton *place = mCells.at(index);
    const int row = index / kColumns, column = index % kColumns;
    const QImage picture = mDataSource ? mDataSource->dataAtPage(mActivePage, row, column) : QImage();
    const QString title = mDataSource ? mDataSource->titleAtPage(mActivePage, row, column) : QString();
    place->setIcon(picture.isNull() ? QIcon()
                                    : QIcon(QPixmap::fromImage(picture.scaled(
                                          kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    place->setText(title);
    place->setToolTip(title);
}

void RKMatrixPageView::updateUI()
{
    for (int index = 0; index < kPageSize; ++index)
        showPlace(index);
    showSelection();
    validateNavigationControls();
}

void RKMatrixPageView::updateItem(int index)
{
    const int first = (mActivePage - 1) * kPageSize;
    if (index >= first && index < first + kPageSize)
        showPlace(index - first);
}

void RKMatrixPageView::setDeactiveState(bool dimmed)
{
    for (QToolButton *place : std::as_const(mCells))
        place->setEnabled(!dimmed);
}
