/*
 * Paints one menu row: the check picture when the row's state is 1, then the title, which starts
 * at the same x whether or not a picture was drawn.
 */
#include "UI/BFTableCellView.h"

#include "Global Declarations/QuartzUtilities.h"
#include "UI/BFMenu.h"

#include <QPainter>

void BFTableCellView::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const QRect row = option.rect;
    const QRect check = imageAccessoryViewFrame().translated(row.topLeft());
    if (index.data(BFMenu::kStateRole).toLongLong() == 1) {
        const QImage on = GetCGImageNamed(QStringLiteral("OnState"));
        if (!on.isNull())
            painter->drawImage(
                QRect(check.x(), row.center().y() - check.height() / 2, check.width(), check.height()), on);
    }
    painter->save();
    painter->setFont(BFMenu::titleFont());
    painter->setPen(option.state & QStyle::State_MouseOver ? QColor(Qt::white) : QColor(230, 230, 230));
    // QRect::right() is the last pixel inside, hence the + 1: in a row at x 0 the title starts at
    // 23 + 1 + 8 = 32.
    const int x = check.right() + 1 + imageTitleSpacing();
    painter->drawText(QRect(x, row.y(), row.right() - x, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}
