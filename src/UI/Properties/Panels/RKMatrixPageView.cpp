/*
 * Shows a data source's items on pages of nine fixed cells, which are filled anew for each page
 * rather than created. A click on a cell passes through the button group to choose, which records
 * the place, marks it and only then tells the data source. A click on a page button changes the
 * active page and asks the source for pictures and titles again. The active page and the selected
 * page are kept apart, so turning pages does not change the choice. The view also draws its own
 * page buttons' pictures, as their image source.
 */
#include "UI/Properties/Panels/RKMatrixPageView.h"

#include "UI/RKButtonCell.h"
#include "UI/RKHoverButton.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

namespace {

// Pictures are fitted into this size with their proportions kept: one of 400 by 200 is shown at 46
// by 23.
const QSize kPreviewSize(46, 34);
// The cell's width beyond its preview, and the part of it its title may not take (the frame's).
constexpr int kCellPadding = 16;
constexpr int kTitleMargin = 8;
// The page buttons' pictures, drawn here at twice their size for sharp screens.
const QSize kPageButtonSize(18, 40);
enum PageButtonState { Normal, Disabled, Hover, Pressed };

// A title too wide for its cell goes on two lines at the blank nearest its middle, and in a smaller type
// while one line is still too wide: it is never cut short.
void showTitle(QToolButton *cell, const QString &title, const QFont &base)
{
    const int room = cell->width() - kTitleMargin;
    QString text = title;
    if (QFontMetrics(base).horizontalAdvance(title) > room) {
        int split = -1;
        // For "Old Photo Effect", 16 characters long, the middle is 8 and the blanks are at 3 and
        // 9. The second is nearer, which gives "Old Photo" over "Effect". On a tie the earlier
        // blank stays, as the comparison is strict.
        for (int at = title.indexOf(QLatin1Char(' ')); at >= 0; at = title.indexOf(QLatin1Char(' '), at + 1))
            if (split < 0 || std::abs(at - int(title.size()) / 2) < std::abs(split - int(title.size()) / 2))
                split = at;
        // A title without a blank stays on one line and can only be made smaller.
        if (split >= 0)
            text = title.left(split) + QLatin1Char('\n') + title.mid(split + 1);
    }
    QFont font = base;
    const auto widest = [&] {
        const QFontMetrics metrics(font);
        int width = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    };
    // Goes down by half points until the widest line fits or the size is no longer above 6: a
    // title of 9 points tries 8.5, 8, 7.5, 7, 6.5 and 6 at most.
    while (widest() > room && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    cell->setFont(font);
    cell->setText(text);
}

} // namespace

RKMatrixPageView::RKMatrixPageView(QWidget *parent) : QWidget(parent), mGroup(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("mMatrixPageView"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The previous button keeps its place from the left, the next one from the right, whatever the
    // size of the picture they show.
    mPrevious = new RKHoverButton(this);
    mPrevious->setObjectName(QStringLiteral("mPrevButton"));
    mPrevious->setAnimationType(RKHoverButton::kKeepOrigin);
    mNext = new RKHoverButton(this);
    mNext->setObjectName(QStringLiteral("mNextButton"));
    mNext->setAnimationType(RKHoverButton::kKeepRightEdge);
    for (RKHoverButton *button : {mPrevious, mNext}) {
        button->setFixedSize(kPageButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
        button->setDatasource(this);
        // A press replaces the icon directly, so the release has to bring the hover picture back.
        connect(button, &QAbstractButton::pressed, this,
                [this, button] { button->setIcon(QIcon(QPixmap::fromImage(getAlternateImage(button)))); });
        connect(button, &QAbstractButton::released, this, [button] { button->updateHoverImage(); });
    }
    auto *matrix = new QWidget(this);
    auto *grid = new QGridLayout(matrix);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // The cells' checked states are set by showSelection alone. An exclusive group would not let
    // its checked cell be unchecked, so a page without the chosen item could not show all nine
    // unchecked.
    mGroup->setExclusive(false);
    for (int index = 0; index < kPageSize; ++index) {
        auto *cell = new RKButtonCellButton(matrix);
        cell->setObjectName(QStringLiteral("matrixCell%1").arg(index));
        cell->setIconSize(kPreviewSize);
        // As tall empty as with its picture and a title of two lines: previews arriving one by one, and
        // titles, move nothing.
        cell->setTitleStrip(2 * QFontMetrics(font()).lineSpacing());
        const QSize size = RKButtonCell::cellSizeFor(kPreviewSize, cell->titleStrip());
        cell->setFixedSize(std::max(size.width(), kPreviewSize.width() + kCellPadding), size.height());
        grid->addWidget(cell, index / kColumns, index % kColumns);
        // The id is the cell's index counted row by row, which choose turns back into a row and a
        // column.
        mGroup->addButton(cell, index);
        mCells.append(cell);
    }
    layout->addWidget(mPrevious);
    layout->addWidget(matrix);
    layout->addWidget(mNext);
    connect(mPrevious, &QAbstractButton::clicked, this, [this] { turnPage(mPrevious, -1); });
    connect(mNext, &QAbstractButton::clicked, this, [this] { turnPage(mNext, 1); });
    connect(mGroup, &QButtonGroup::idClicked, this, &RKMatrixPageView::choose);
    // With no data source yet the count is 0 and the page is 1, so both page buttons start
    // switched off.
    validateNavigationControls();
    mPrevious->resetToOriginalImageState();
    mNext->resetToOriginalImageState();
}

// updateUI leaves the button under the pointer alone, so the clicked button has to be drawn again
// here, after the page number has changed.
void RKMatrixPageView::turnPage(RKHoverButton *clicked, int by)
{
    if (by > 0)
        moveToNextPage();
    else
        moveToPrevPage();
    // The button under the pointer shows the number of the page it turned to.
    clicked->updateHoverImage();
}

QImage RKMatrixPageView::getImage(QAbstractButton *button)
{
    // A dimmed view draws the grey arrow even on a button that is still enabled.
    return pageButtonImage(button, button->isEnabled() && !mDimmed ? Normal : Disabled);
}

QImage RKMatrixPageView::getHoverImage(QAbstractButton *button)
{
    return pageButtonImage(button, Hover);
}

QImage RKMatrixPageView::getAlternateImage(QAbstractButton *button)
{
    return pageButtonImage(button, Pressed);
}

QImage RKMatrixPageView::pageButtonImage(QAbstractButton *button, int state) const
{
    const qreal scale = 2;
    // The image has 36 by 80 pixels. With the device pixel ratio set before the painter starts,
    // all drawing below is in units of 18 by 40.
    QImage image(kPageButtonSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(QPointF(0, 0), QSizeF(kPageButtonSize));
    const bool plate = state == Hover || state == Pressed;
    if (plate) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(state == Pressed ? QColor(0x4a, 0x4a, 0x4a) : QColor(0x70, 0x70, 0x70));
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
    }
    // The arrow, in the upper part when the page number is below it.
    const bool left = button == mPrevious;
    // On a plate the arrow spans 7 to 19 in height and leaves the strip from 21 to 37 to the
    // number. Without a plate it is centred at 20.
    const qreal middleY = plate ? 13 : frame.center().y();
    QPainterPath arrow;
    // The two arrows mirror each other in the width of 18: the left one runs from 12 to its tip at
    // 5, the right one from 6 to its tip at 13.
    const qreal tip = left ? 5 : frame.width() - 5, back = left ? frame.width() - 6 : 6;
    arrow.moveTo(back, middleY - 6);
    arrow.lineTo(tip, middleY);
    arrow.lineTo(back, middleY + 6);
    QColor ink = plate ? Qt::white : QColor(0x3c, 0x3c, 0x3c);
    if (state == Disabled)
        ink = QColor(0xb4, 0xb4, 0xb4);
    painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arrow);
    if (plate) {
        QFont number = font();
        number.setPixelSize(11);
        number.setBold(true);
        painter.setFont(number);
        painter.drawText(QRectF(0, 21, frame.width(), 16), Qt::AlignCenter, QString::number(mActivePage));
    }
    painter.end();
    return image;
}

QAbstractButton *RKMatrixPageView::cell(int row, int column) const
{
    // Row 1, column 2 is index 5. An index outside the list gives a null pointer.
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
    // True only if an item lies beyond this page: with 18 items page 1 has a next page and page 2
    // has none, while a 19th item opens page 3.
    mNext->setEnabled(mActivePage * kPageSize < count);
    mPrevious->setEnabled(mActivePage != 1);
    // A button switched on again shows its arrow in ink (one switched off has done so by itself).
    for (RKHoverButton *button : {mPrevious, mNext})
        if (button->isEnabled() && !button->isMouseEntered())
            button->resetToOriginalImageState();
}

// The last page is not tested here. The next button being off there is what stops a person, so a
// direct caller has to check for itself.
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
    // The whole place is stored before the data source hears of it, because the source can read it
    // back through the view. Index 5 gives row 1, column 2.
    mSelectedPage = mActivePage;
    mSelectedRow = index / kColumns;
    mSelectedColumn = index % kColumns;
    showSelection();
    if (mDataSource)
        mDataSource->matrixPageViewSelectionDidChange(*this);
}

// Also turns to the given page. The numbers are taken as they are, and a negative row or column
// leaves no cell checked.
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
    // The sign tests are needed because -1 stands for no choice: row 1 with column -1 would
    // otherwise come out as index 2 and check a wrong cell.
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
    // An empty icon clears what an earlier page left in the cell, as happens past the last item or
    // while a preview is not ready.
    place->setIcon(picture.isNull() ? QIcon()
                                    : QIcon(QPixmap::fromImage(picture.scaled(
                                          kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    showTitle(place, title, font());
    // The tooltip keeps the title on one line, as the source gave it.
    place->setToolTip(title);
}

void RKMatrixPageView::updateUI()
{
    for (int index = 0; index < kPageSize; ++index)
        showPlace(index);
    showSelection();
    validateNavigationControls();
    // A button under the pointer keeps its hover picture, and turnPage renews it after a click.
    for (RKHoverButton *button : {mPrevious, mNext})
        if (!button->isMouseEntered())
            button->resetToOriginalImageState();
}

void RKMatrixPageView::updateItem(int index)
{
    // On page 2 the first index is 9, so item 11 renews cell 2. On any other page the call does
    // nothing, and the item is fetched when its page is shown.
    const int first = (mActivePage - 1) * kPageSize;
    if (index >= first && index < first + kPageSize)
        showPlace(index - first);
}

void RKMatrixPageView::setDeactiveState(bool dimmed)
{
    for (QToolButton *place : std::as_const(mCells))
        place->setEnabled(!dimmed);
    // Set before the two resets, since getImage reads it to choose the grey arrow. The page
    // buttons' enabled state is not touched here, only their look.
    mDimmed = dimmed;
    mPrevious->resetToOriginalImageState();
    mNext->resetToOriginalImageState();
}
