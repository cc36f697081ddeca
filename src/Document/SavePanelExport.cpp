#include "Document/SavePanelExport.h"

#include <QAbstractButton>
#include <QFileDialog>

namespace SavePanelExport {

QFileDialog *exportPanel(QWidget *parent)
{
    auto *panel = new QFileDialog(parent, kExportPanelTitle);
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setLabelText(QFileDialog::FileName, kExportPanelTitle + u':');
    panel->setLabelText(QFileDialog::Accept, kExportPanelTitle);
    QList<QWidget *> children;
    for (QObject *child : panel->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child))
            children.append(widget);
    }
    searchAndReplaceSaveWithExport(children);
    return panel;
}

void searchAndReplaceSaveWithExport(const QList<QWidget *> &views)
{
    for (QWidget *view : views) {
        if (auto *button = qobject_cast<QAbstractButton *>(view);
            button && button->text().remove(u'&') == kSavetPanelTitle) {
            button->setText(kExportPanelTitle);
            return;
        }
        QList<QWidget *> children;
        for (QObject *child : view->children()) {
            if (auto *widget = qobject_cast<QWidget *>(child))
                children.append(widget);
        }
        searchAndReplaceSaveWithExport(children);
    }
}

} // namespace SavePanelExport
