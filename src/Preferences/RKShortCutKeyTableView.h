#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class RKShortCutKeyFieldEditor;

// The shortcut table: Return (or F2, or a click on the selected row) starts recording in the shortcut
// column, whose editor is the shortcut recorder.
class RKShortCutKeyTableView : public QTableView {
    Q_OBJECT

public:
    explicit RKShortCutKeyTableView(QWidget *parent = nullptr);

    // Set up each new recorder (key mapping, the row's current text).
    void setEditorSetUp(std::function<void(RKShortCutKeyFieldEditor *)> setUp);
    // The recorder open now, if any.
    RKShortCutKeyFieldEditor *activeEditor() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class RKShortCutKeyItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RKShortCutKeyItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    std::function<void(RKShortCutKeyFieldEditor *)> setUp;
    mutable RKShortCutKeyFieldEditor *active = nullptr;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
