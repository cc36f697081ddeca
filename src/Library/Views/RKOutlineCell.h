#pragma once

#include <QStyledItemDelegate>

class RKSourceListModel;

// The source list's cell: a collection's icon and name, white on the selection bar; section titles in
// bold with a faint light shadow. Only collections that can be deleted are renamed in place, the editor
// sitting over the name.
class RKOutlineCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kLeafShift = 10;
    static constexpr int kLibrarySectionShift = 13;

    explicit RKOutlineCell(RKSourceListModel *model, QObject *parent = nullptr);

    // The cell's frame: moved left of the standard one for a collection and for the Library row.
    QRect cellFrame(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    static QFont nameFont(bool section);

private:
    RKSourceListModel *mModel;
};
