/*
 * Paints the documents of a browser model as a row of covers around a moving middle position, and
 * turns keys, wheel steps, clicks and drags into selection changes. The selection model decides
 * what is current: input goes through selectIndex, the selection's signal starts a glide, and the
 * glide's steps move mPosition and repaint. Painting also records the outline of each cover it
 * drew, and hit tests read only those records, so they answer for the last paint. When the model's
 * rows change, the glide stops and the position is set at once.
 */
#include "Library/Views/RKIKImageFlowView.h"

#include "Document/RKDocument.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKIKBrowserview.h"
#include "Library/Views/RKThumbnailCellDelegate.h"
#include "Library/Views/RKThumbnailLoader.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QWheelEvent>
#include <cmath>

namespace {

const QColor kBackground(38, 38, 38);
// How far the first side cover stands from the middle, and each further one from the last, in sides.
constexpr double kFirstSideOffset = 0.62;
constexpr double kSideSpacing = 0.2;
// A side cover shows this share of its width, and its far edge this share of its height.
constexpr double kSideWidth = 0.45;
constexpr double kFarEdge = 0.8;
constexpr int kTitleRoom = 28;

QFont titleFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(11);
    return font;
}

} // namespace

RKIKImageFlowView::RKIKImageFlowView(RKBrowserModel *model, RKThumbnailLoader *loader, QWidget *parent)
    : QWidget(parent), mModel(model), mLoader(loader)
{
    setObjectName(QStringLiteral("libraryCoverFlow"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMinimumSize(120, 90);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    setPalette(colours);
    setAutoFillBackground(true);
    mGlide.setDuration(220);
    mGlide.setEasingCurve(QEasingCurve::OutCubic);
    // The glide animates doubles, so mPosition takes fractional rows and a cover turns smoothly
    // between side and middle.
    connect(&mGlide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        mPosition = value.toDouble();
        update();
    });
    // Rows that come, go or change order make the old position meaningless, so these four signals
    // place the view afresh without a glide. A plain data change leaves the rows where they are
    // and needs only a repaint.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { followModel(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { followModel(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { followModel(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { followModel(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { update(); });
    if (loader)
        connect(loader, &RKThumbnailLoader::thumbnailReady, this, [this] { update(); });
}

void RKIKImageFlowView::setSelectionModel(QItemSelectionModel *selection)
{
    // Without this the former selection model would go on moving the view. The pointer is a
    // QPointer, so a selection model destroyed elsewhere reads as null here.
    if (mSelection)
        disconnect(mSelection, nullptr, this, nullptr);
    mSelection = selection;
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
            const int row = selectedIndex();
            // A cleared selection leaves the row of covers where it stands; the repaint then drops
            // the title.
            if (row >= 0)
                glideTo(row);
            update();
        });
    followModel();
}

int RKIKImageFlowView::selectedIndex() const
{
    if (!mSelection)
        return -1;
    // Qt promises no order for the selected indexes, so the lowest row is searched for: rows 7, 3
    // and 5 give 3.
    const QModelIndexList rows = mSelection->selectedIndexes();
    int first = -1;
    for (const QModelIndex &index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void RKIKImageFlowView::selectIndex(int row)
{
    const int count = mModel->rowCount();
    if (!mSelection || count == 0)
        return;
    // The count is known to be above zero here, which std::clamp needs for a valid range. Callers
    // may therefore pass one row too far: -1 becomes 0, and 10 of 10 rows becomes 9.
    row = std::clamp(row, 0, count - 1);
    // With several rows selected the call goes on even for the lowest of them, so that the
    // selection shrinks to that one.
    if (row == selectedIndex() && mSelection->selectedIndexes().size() == 1)
        return;
    const QModelIndex index = mModel->index(row);
    mSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void RKIKImageFlowView::glideTo(int row)
{
    // A running glide must be given its new target even if it is just passing this row, or it
    // would run on to its old end.
    if (std::abs(mPosition - row) < 1e-6 && !isGliding())
        return;
    mGlide.stop();
    // A far jump starts next to its target rather than sweeping over hundreds of covers.
    double from = mPosition;
    // From row 0 to row 100 the glide starts at 93; from 100 back to 0 it starts at 7. Up to seven
    // rows it starts where the row stands now.
    if (std::abs(from - row) > kSideCovers)
        from = row + (from < row ? -kSideCovers : kSideCovers);
    mGlide.setStartValue(from);
    mGlide.setEndValue(double(row));
    mGlide.start();
}

void RKIKImageFlowView::followModel()
{
    const int count = mModel->rowCount();
    const int selected = selectedIndex();
    mGlide.stop();
    // With nothing selected the position is kept but held within the rows left: 9 in a model cut
    // to 4 rows becomes 3, and an empty model gives 0.
    mPosition = selected >= 0 ? selected : std::clamp(mPosition, 0.0, double(std::max(0, count - 1)));
    update();
}

// A view of 500 by 300 allows 256 by height and 200 by width; 200 is then cut to 192. Very small
// views get 32.
int RKIKImageFlowView::coverSide() const
{
    const int side = std::min({height() - kTitleRoom - 16, int(width() * 0.4), kLargestCover});
    // Whole steps of 16, so that a resize does not read every picture anew at each pixel.
    return std::max(32, side - side % 16);
}

QPolygonF RKIKImageFlowView::quadFor(double offset, int side) const
{
    const double distance = std::abs(offset);
    // The turn is complete at one row from the middle; covers further out keep that shape and only
    // move outwards.
    const double turn = std::min(distance, 1.0);
    const double sign = offset < 0 ? -1.0 : 1.0;
    // With a side of 200 the centre moves 62 pixels at half a row, 124 at one row, and 204 at
    // three rows (0.62 plus two steps of 0.2).
    const double centre =
        width() / 2.0 + sign * side *
                            (distance <= 1.0 ? distance * kFirstSideOffset
                                             : kFirstSideOffset + (distance - 1.0) * kSideSpacing);
    // Fully turned, a side of 200 shows 90 pixels of width, and its far edge is 160 high, 20 less
    // at top and bottom.
    const double shownWidth = side * (1.0 - (1.0 - kSideWidth) * turn);
    const double top = (height() - kTitleRoom - side) / 2.0;
    const double inset = side * (1.0 - kFarEdge) / 2.0 * turn;
    const double left = centre - shownWidth / 2.0, right = centre + shownWidth / 2.0;
    // The edge nearer the middle keeps its height; the far one shrinks with the turn.
    const double leftInset = offset > 0 ? 0.0 : inset;
    const double rightInset = offset > 0 ? inset : 0.0;
    // The corners run clockwise from the top left, the same order as the square in paintEvent;
    // another order would twist or mirror the picture.
    return QPolygonF({QPointF(left, top + leftInset), QPointF(right, top + rightInset),
                      QPointF(right, top + side - rightInset), QPointF(left, top + side - leftInset)});
}

void RKIKImageFlowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // Cleared before the return for an empty model, so that no outline of a vanished cover can
    // still be hit.
    mCovers.clear();
    const int count = mModel->rowCount();
    if (count == 0)
        return;
    // At position 10.4 in a long model the middle is 10 and rows 3 to 17 are painted.
    const int middle = int(std::lround(mPosition));
    const int first = std::max(0, middle - kSideCovers), last = std::min(count - 1, middle + kSideCovers);
    // The documents are fetched together before the loop below asks for them one by one.
    mModel->prefetchRows(first, last);
    QSet<QString> shown;
    for (int row = first; row <= last; ++row)
        shown.insert(mModel->keyAt(row));
    if (mLoader)
        mLoader->keepOnly(shown);

    // The farthest covers first, so that the nearer ones lie over them.
    QList<int> order;
    for (int row = first; row <= last; ++row)
        order.append(row);
    // mCovers takes over this order, and indexAt depends on it. Of two covers equally far away,
    // the higher row is painted later and lies on top.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return std::abs(a - mPosition) > std::abs(b - mPosition); });
    const int side = coverSide();
    const qreal ratio = devicePixelRatioF();
    const QPolygonF square({QPointF(0, 0), QPointF(side, 0), QPointF(side, side), QPointF(0, side)});
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const int selected = selectedIndex();
    for (const int row : std::as_const(order)) {
        const QPolygonF quad = quadFor(row - mPosition, side);
        QTransform mapping;
        // A mapping that cannot be built skips the cover, which then has no outline and cannot be
        // clicked.
        if (!QTransform::quadToQuad(square, quad, mapping))
            continue;
        const auto document = mModel->documentAt(row);
        // The picture is asked for in device pixels: a side of 192 at a ratio of 2 asks for 384.
        // The size is divided by the ratio again before it is fitted.
        const QPixmap picture =
            document && mLoader ? mLoader->thumbnail(document, QSize(side, side) * ratio) : QPixmap();
        QRectF target(0, 0, side, side);
        if (!picture.isNull()) {
            const QSizeF fitted =
                RKThumbnailCellDelegate::displaySize(QSizeF(picture.size()) / ratio, QSizeF(side, side));
            // Covers stand on one line: each picture sits on the bottom of its square.
            target = QRectF(QPointF((side - fitted.width()) / 2.0, side - fitted.height()), fitted);
        }
        painter.save();
        painter.setTransform(mapping);
        if (picture.isNull())
            painter.fillRect(target.adjusted(side * 0.1, side * 0.1, -side * 0.1, 0), QColor(58, 58, 58));
        else
            painter.drawPixmap(target, picture, QRectF(picture.rect()));
        // The nearer a side cover is to the middle the less it is darkened.
        const double shade = std::min(std::abs(row - mPosition), 3.0) / 3.0 * 0.45;
        // One row away gives 0.15, an alpha of 38; from three rows on it stays at 0.45, an alpha
        // of 114.
        if (shade > 0.0)
            painter.fillRect(target, QColor(0, 0, 0, int(shade * 255)));
        painter.restore();
        // The outline follows the fitted picture, not its square, so a click above a low, wide
        // picture misses it.
        mCovers.append({row, mapping.map(QPolygonF(target))});
    }

    // The title belongs to the selected row, so it already names the new document while the covers
    // are still gliding.
    if (selected >= 0 && selected < count) {
        if (const auto document = mModel->documentAt(selected)) {
            painter.setPen(Qt::white);
            painter.setFont(titleFont());
            const QRect band(0, height() - kTitleRoom, width(), kTitleRoom - 6);
            painter.drawText(band, Qt::AlignCenter,
                             painter.fontMetrics().elidedText(document->imageTitle(), Qt::ElideMiddle,
                                                              std::max(40, side * 2)));
        }
    }
}

QPolygonF RKIKImageFlowView::coverOutline(int row) const
{
    for (const Cover &cover : mCovers)
        if (cover.row == row)
            return cover.outline;
    return {};
}

int RKIKImageFlowView::indexAt(QPointF point) const
{
    // Nearest covers were added last, so where covers overlap, the one seen on top is found.
    for (auto cover = mCovers.crbegin(); cover != mCovers.crend(); ++cover)
        if (cover->outline.containsPoint(point, Qt::OddEvenFill))
            return cover->row;
    return -1;
}

void RKIKImageFlowView::keyPressEvent(QKeyEvent *event)
{
    const int count = mModel->rowCount();
    const int selected = selectedIndex();
    switch (event->key()) {
    case Qt::Key_Left:
        selectIndex(selected < 0 ? 0 : selected - 1);
        break;
    case Qt::Key_Right:
        selectIndex(selected < 0 ? 0 : selected + 1);
        break;
    case Qt::Key_Home:
        selectIndex(0);
        break;
    case Qt::Key_End:
        selectIndex(count - 1);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        emit deleteRequested(event->modifiers() & Qt::AltModifier);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void RKIKImageFlowView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Either direction of the wheel moves along the row; a notch of 120 is one cover.
    mWheelSteps += std::abs(delta.x()) > std::abs(delta.y()) ? -delta.x() : -delta.y();
    // The division drops the fraction towards zero and the rest is kept with its sign: -150 moves
    // one cover left and leaves -30. Small touchpad movements thus add up.
    const int steps = mWheelSteps / 120;
    if (steps != 0) {
        mWheelSteps -= steps * 120;
        const int selected = selectedIndex();
        selectIndex((selected < 0 ? 0 : selected) + steps);
    }
    event->accept();
}

void RKIKImageFlowView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Reset at each press, so that a right click or a click beside the covers leaves no earlier
    // row ready to be dragged.
    mPressedRow = -1;
    if (event->button() != Qt::LeftButton)
        return;
    const int row = indexAt(event->position());
    if (row < 0)
        return;
    // A side cover comes to the middle; the middle one may be dragged away.
    if (row != selectedIndex())
        selectIndex(row);
    else
        mPressedRow = row;
    mPressPoint = event->position().toPoint();
}

void RKIKImageFlowView::mouseMoveEvent(QMouseEvent *event)
{
    if (mPressedRow < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - mPressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Forgotten before the drag starts, because exec runs its own event loop and a further move
    // must not start a second drag.
    const int row = mPressedRow;
    mPressedRow = -1;
    startDrag(row);
}

void RKIKImageFlowView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click on a side cover selects it and sets it gliding, so the cover now under the
    // pointer must be the selected one to count.
    const int row = indexAt(event->position());
    if (event->button() == Qt::LeftButton && row >= 0 && row == selectedIndex())
        emit doubleClicked(row);
}

void RKIKImageFlowView::startDrag(int row)
{
    QMimeData *data = mModel->mimeData({mModel->index(row)});
    if (!data)
        return;
    // The drag takes ownership of the mime data.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const auto document = mModel->documentAt(row);
    const int side = coverSide();
    const QPixmap picture = document && mLoader
                                ? mLoader->thumbnail(document, QSize(side, side) * devicePixelRatioF())
                                : QPixmap();
    if (!picture.isNull()) {
        const QPixmap half =
            picture.scaled(picture.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        drag->setPixmap(half);
        drag->setHotSpot(QPoint(half.width() / 2, 5));
    }
    // Documents leave as copies only.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void RKIKImageFlowView::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends moves only after the enter event was accepted, so both get the same answer.
    dragMoveEvent(event);
}

void RKIKImageFlowView::dragMoveEvent(QDragMoveEvent *event)
{
    RKIKBrowserview::answerDragMove(event, this, mFileDropHandler);
}

void RKIKImageFlowView::dropEvent(QDropEvent *event)
{
    RKIKBrowserview::answerDrop(event, this, mFileDropHandler);
}
