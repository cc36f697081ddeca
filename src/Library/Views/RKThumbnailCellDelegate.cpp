/*
 * Lays out and paints thumbnail cells and edits their titles in place. The size hint, picture
 * square and title band all derive from mImageSide and the same margins, so they must change
 * together. Painting takes the document from the model by row and its picture from the loader,
 * with a plain placeholder until there is one. An edited title is not written to the model but
 * sent out as a signal.
 */
#include "Library/Views/RKThumbnailCellDelegate.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKThumbnailLoader.h"
#include "Platform/Foundation/Bundle.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

// Shared by painting and the editor, so the text keeps its look when editing starts.
QFont titleFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    return font;
}

} // namespace

// The model is needed for every paint; the loader may be null, and cells then show the
// placeholder.
RKThumbnailCellDelegate::RKThumbnailCellDelegate(RKBrowserModel *model, RKThumbnailLoader *loader,
                                                 QObject *parent)
    : QStyledItemDelegate(parent), mModel(model), mLoader(loader)
{
}

// Grows linearly and drops the fraction: zoom 0 gives 32, 0.5 gives 69 and 1 gives 107. Values
// outside 0 to 1 are clamped.
int RKThumbnailCellDelegate::imageSideForZoom(double zoom)
{
    // The library tray's fixed zoom gives pictures of about 90 points, two columns beside the editor.
    return int(32 + std::clamp(zoom, 0.0, 1.0) * 75);
}

QSize RKThumbnailCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The three vertical margins lie above the picture, between picture and title, and below the
    // title.
    return {mImageSide + 2 * kMargin, mImageSide + kTitleBand + 3 * kMargin};
}

QRect RKThumbnailCellDelegate::imageRect(const QRect &cell) const
{
    return {cell.x() + kMargin, cell.y() + kMargin, mImageSide, mImageSide};
}

QRect RKThumbnailCellDelegate::titleRect(const QRect &cell) const
{
    // The title spans the cell's width less 2 on each side, not just the picture's width.
    return {cell.x() + 2, cell.y() + 2 * kMargin + mImageSide, cell.width() - 4, kTitleBand};
}

// The longer side fills the area and the other follows the aspect ratio. In 100 by 100, a 400 by
// 200 picture becomes 100 by 50 and a 200 by 400 one 50 by 100. The result is sure to fit only in
// a square area, which is what paint passes.
QSizeF RKThumbnailCellDelegate::displaySize(QSizeF picture, QSizeF area)
{
    // Also keeps a zero height out of the division below.
    if (picture.isEmpty())
        return {};
    const double aspect = picture.width() / picture.height();
    if (picture.width() > picture.height())
        return {area.width(), area.width() / aspect};
    return {aspect * area.height(), area.height()};
}

const QPixmap &RKThumbnailCellDelegate::movieBadge() const
{
    // Rendered at first use and then kept, since paint may ask for it for each movie cell.
    if (mMovieBadge.isNull()) {
        QSvgRenderer renderer(platform::Bundle::mainBundle().pathForResource(
            QStringLiteral("Video_indicator"), QStringLiteral("svg")));
        // If the file can't be read, nothing is drawn and a transparent 22 by 14 badge results. It
        // isn't null, so loading is not tried again.
        const QSize size = renderer.isValid() ? renderer.defaultSize() : QSize(22, 14);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        mMovieBadge = QPixmap::fromImage(image);
    }
    return mMovieBadge;
}

void RKThumbnailCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const std::shared_ptr<RKDocument> document = mModel->documentAt(index.row());
    const QRect image = imageRect(option.rect);
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Drawn before the picture so that it lies beneath, showing as a border 4 wide around the
    // picture square.
    if (selected) {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(image.adjusted(-4, -4, 4, 4)), 5, 5);
        painter->fillPath(frame, QColor(255, 255, 255, 60));
    }

    // The loader is asked for device pixels: at a ratio of 2, a square of side 100 requests 200 by
    // 200.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture =
        document && mLoader ? mLoader->thumbnail(document, QSize(image.size() * ratio)) : QPixmap();
    // A missing document or loader also ends up here, so the other branch can use the document
    // without a test.
    if (picture.isNull()) {
        QPainterPath placeholder;
        placeholder.addRoundedRect(QRectF(image.adjusted(8, 8, -8, -8)), 4, 4);
        painter->fillPath(placeholder, QColor(58, 58, 58));
    } else {
        // Only the aspect ratio affects the result, so a picture smaller than the square is scaled
        // up to fill it.
        const QSizeF shown = displaySize(QSizeF(picture.size()) / ratio, QSizeF(image.size()));
        QRectF target(QPointF(), shown);
        target.moveCenter(QRectF(image).center());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, picture, QRectF(picture.rect()));
        if (document->documentMediaType() == kDocumentMediaTypeMovie) {
            // The badge waits for the picture, in the picture's lower right corner.
            const QPixmap &badge = movieBadge();
            painter->drawPixmap(
                QPointF(target.right() - 4 - badge.width(), target.bottom() - 2 - badge.height()), badge);
        }
    }

    const QRect title = titleRect(option.rect);
    // The font must be set before the measuring below, because fontMetrics() reports on the
    // painter's current font.
    painter->setFont(titleFont());
    const QString text = document ? document->imageTitle() : QString();
    // Leaves room for the selection band, which adds 10 to the text: in a title 120 wide the text
    // gets at most about 112 and the band 122, still inside a cell of 124.
    const QString elided = painter->fontMetrics().elidedText(text, Qt::ElideMiddle, title.width() - 8);
    if (selected) {
        const int width = painter->fontMetrics().horizontalAdvance(elided) + 10;
        QRectF band(0, 0, width, title.height() + 2);
        band.moveCenter(QRectF(title).center());
        QPainterPath path;
        // A radius of half the height makes the ends fully round.
        path.addRoundedRect(band, band.height() / 2, band.height() / 2);
        painter->fillPath(path, QColor(56, 117, 215));
    }
    painter->setPen(Qt::white);
    painter->drawText(title, Qt::AlignCenter, elided);
    painter->restore();
}

QWidget *RKThumbnailCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFont(titleFont());
    editor->setAlignment(Qt::AlignCenter);
    editor->setFrame(false);
    return editor;
}

void RKThumbnailCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                   const QModelIndex &) const
{
    // The field covers the painted title and extends 2 above and below it.
    editor->setGeometry(titleRect(option.rect).adjusted(0, -2, 0, 2));
}

void RKThumbnailCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *field = qobject_cast<QLineEdit *>(editor))
        field->setText(index.data(Qt::EditRole).toString());
}

void RKThumbnailCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *,
                                           const QModelIndex &index) const
{
    const auto *field = qobject_cast<QLineEdit *>(editor);
    // The model argument is ignored. The text is compared with the same role that filled the
    // field, so closing the editor unchanged sends nothing; an emptied title is sent like any
    // other change.
    if (field && field->text() != index.data(Qt::EditRole).toString())
        emit titleDidChange(index.row(), field->text());
}
