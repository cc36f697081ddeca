#pragma once

#include <QStyledItemDelegate>

class RKCustomTableViewSelection;

// The text cell of the accounts table: the text starts at x = 38, right of the row icon, at 11 pixels, cut at
// its tail and centred in the row's height; the editor sits 3 in and 6 down from the cell. A selected row is
// filled with its table's gradient instead of Qt's highlight.
class RKCustomCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RKCustomCell(RKCustomTableViewSelection *table);

    // Where the text is drawn within a cell frame, for a text of that height.
    static QRectF textFrame(const QRectF &frame, double textHeight);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    RKCustomTableViewSelection *mTable;
};
