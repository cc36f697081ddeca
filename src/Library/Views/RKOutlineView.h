#pragma once

#include <QTreeView>

class QAction;
class RKSourceListModel;

// The source list's outline: sections in bold, the Library section always open, rows of 20 and 16 points,
// Return to rename, Delete or Backspace to delete, a context menu of the shared commands, and documents
// dropped from the grid onto a collection.
class RKOutlineView : public QTreeView {
    Q_OBJECT

public:
    static constexpr int kSelectionBarHeight = 20;

    RKOutlineView(RKSourceListModel *model, QWidget *parent = nullptr);

    // Rows counted as shown, sections included (row 0 is the Library section).
    QModelIndex indexForRow(int row) const;
    int rowOfIndex(const QModelIndex &index) const;
    bool isEditing() const { return state() == EditingState; }
    // The context menu's entries; null stands for a separator.
    void setContextActions(const QList<QAction *> &actions) { mContextActions = actions; }
    // The selection bar's dark look: the outline has the keys (or a name is being typed) in the active
    // window; else its pale look.
    bool isSelectionBarActive() const;

signals:
    void deleteRequested();
    void contextMenuAboutToShow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool isLibrarySection(const QModelIndex &index) const;

    RKSourceListModel *mSourceModel;
    QList<QAction *> mContextActions;
};
