#pragma once

#include <QRect>
#include <QStyledItemDelegate>

// The row of the drawn pop-up menu: the check picture at (8, 0, 16, 16), the title 8 after it.
class BFTableCellView : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect imageAccessoryViewFrame() { return QRect(8, 0, 16, 16); }
    static int imageTitleSpacing() { return 8; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
