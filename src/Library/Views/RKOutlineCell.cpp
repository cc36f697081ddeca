/*
 * Draws the rows of the source list and places the editor for renaming in them. Both paint and
 * updateEditorGeometry start from cellFrame, so the editor follows the name when the frame shifts.
 * The model turns an index into its node, and the node decides between the collection and the
 * section look.
 */
#include "Library/Views/RKOutlineCell.h"

#include "Library/Views/RKOutlineNode.h"
#include "Library/Views/RKSourceListModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

RKOutlineCell::RKOutlineCell(RKSourceListModel *model, QObject *parent)
    : QStyledItemDelegate(parent), mModel(model)
{
}

// Shared by painting and the editor, so a name keeps its font and size while it is edited.
QFont RKOutlineCell::nameFont(bool section)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(11);
    font.setBold(section);
    return font;
}

// Shifts the frame without resizing it: a collection's row at x 30 and 180 wide becomes x 20,
// still 180 wide. An index without a node keeps the standard frame.
QRect RKOutlineCell::cellFrame(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RKOutlineNode *node = index.isValid() ? mModel->nodeForIndex(index) : nullptr;
    if (!node)
        return option.rect;
    if (node->isLeafNode())
        return option.rect.translated(-kLeafShift, 0);
    if (node->collectionType() == RKOutlineNode::kLibrarySection)
        return option.rect.translated(-kLibrarySectionShift, 0);
    return option.rect;
}

void RKOutlineCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    const RKOutlineNode *node = index.isValid() ? mModel->nodeForIndex(index) : nullptr;
    if (!node)
        return;
    const QRect frame = cellFrame(option, index);
    const QString name = index.data(Qt::DisplayRole).toString();
    // The view uses one painter for many cells, so the font and pen set here must be undone at the
    // end.
    painter->save();
    if (node->isLeafNode()) {
        int iconWidth = 0;
        const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!icon.isNull()) {
            // The pixmap's width is in device pixels, the layout's is not: 32 pixels at a ratio of
            // 2 take up 16.
            iconWidth = int(icon.width() / icon.devicePixelRatio());
            painter->drawPixmap(QPoint(frame.x(), frame.y() + 1), icon);
        }
        // The bar under a selected row is dark, so its name is white.
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QFont font = nameFont(false);
        // With an icon 16 wide the name starts 22 from the frame's left, where the editor also
        // starts. In a frame 200 wide it gets 152 and is cut with an ellipsis beyond that.
        const QRect text(frame.x() + iconWidth + 6, frame.y() + 2, frame.width() - 48, frame.height());
        painter->setFont(font);
        painter->setPen(selected ? Qt::white : Qt::black);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                          QFontMetrics(font).elidedText(name, Qt::ElideRight, text.width()));
    } else {
        const QFont font = nameFont(true);
        const QRect text(frame.x() + 5, frame.y() + 1, frame.width(), frame.height());
        painter->setFont(font);
        // The light copy goes one pixel right and down and is drawn first, so the black title lies
        // on top of it.
        painter->setPen(QColor::fromRgbF(1, 1, 1, 0.25));
        painter->drawText(text.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, name);
        painter->setPen(Qt::black);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, name);
    }
    painter->restore();
}

QWidget *RKOutlineCell::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                     const QModelIndex &index) const
{
    const RKOutlineNode *node = index.isValid() ? mModel->nodeForIndex(index) : nullptr;
    // Returning no editor keeps the view from editing the row, which rules out sections and
    // collections such as the trash.
    if (!node || !node->canDeleteNode())
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setFont(nameFont(false));
    // Inside the row, over the name: no room for a frame.
    editor->setFrame(false);
    // The outline's own palette hides the standard selection colour; the typed text keeps it.
    editor->setPalette(QApplication::palette());
    return editor;
}

void RKOutlineCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QRect frame = cellFrame(option, index);
    // The editor starts 2 below the frame's top, so 2 come off the height to keep it inside the
    // row: a frame 20 high allows at most 18.
    const int height = std::min(editor->sizeHint().height(), frame.height() - 2);
    editor->setGeometry(frame.x() + 22, frame.y() + 2, frame.width() - 46, height);
}
