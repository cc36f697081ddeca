#include "Preferences/RKShortCutKeyTableView.h"

#include "Preferences/RKShortCutKeyFieldEditor.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

RKShortCutKeyTableView::RKShortCutKeyTableView(QWidget *parent) : QTableView(parent)
{
    setItemDelegateForColumn(1, new RKShortCutKeyItemDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

void RKShortCutKeyTableView::setEditorSetUp(std::function<void(RKShortCutKeyFieldEditor *)> setUp)
{
    static_cast<RKShortCutKeyItemDelegate *>(itemDelegateForColumn(1))->setUp = std::move(setUp);
}

RKShortCutKeyFieldEditor *RKShortCutKeyTableView::activeEditor() const
{
    return static_cast<RKShortCutKeyItemDelegate *>(itemDelegateForColumn(1))->active;
}

void RKShortCutKeyTableView::keyPressEvent(QKeyEvent *event)
{
    // Return starts recording the selected row's shortcut, as F2 does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid() &&
        state() != EditingState) {
        edit(model()->index(currentIndex().row(), 1));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

RKShortCutKeyItemDelegate::RKShortCutKeyItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // The edit is over once the view closes its editor, whichever way it ended.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *editor) {
        if (active == editor)
            active = nullptr;
    });
}

QWidget *RKShortCutKeyItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                 const QModelIndex &) const
{
    auto *editor = new RKShortCutKeyFieldEditor(parent);
    if (setUp)
        setUp(editor);
    QPointer<RKShortCutKeyFieldEditor> guarded(editor);
    connect(editor, &RKShortCutKeyFieldEditor::recorded, this, [this, guarded] {
        // An editor the view has already closed (the focus left it) commits nothing more.
        if (!guarded || !guarded->isVisible())
            return;
        auto *self = const_cast<RKShortCutKeyItemDelegate *>(this);
        emit self->commitData(guarded);
        emit self->closeEditor(guarded, QAbstractItemDelegate::NoHint);
    });
    connect(editor, &QObject::destroyed, this, [this, editor] {
        if (active == editor)
            active = nullptr;
    });
    active = editor;
    return editor;
}

void RKShortCutKeyItemDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The recorder starts empty; an edit that records nothing gets the row's text back.
}

void RKShortCutKeyItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                             const QModelIndex &index) const
{
    model->setData(index, static_cast<RKShortCutKeyFieldEditor *>(editor)->text(), Qt::EditRole);
}

bool RKShortCutKeyItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Tab, Return and Escape are keys to record: the recorder takes them before the standard handling.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}
