#pragma once

#include <QList>
#include <QString>

class QFileDialog;
class QWidget;

inline const QString kExportPanelTitle = QStringLiteral("Export");
inline const QString kSavetPanelTitle = QStringLiteral("Save");

// The save panel of every export: it reads "Export" where a save panel reads "Save".
namespace SavePanelExport {

// A new save dialog (never the desktop's own, so its labels can be changed) titled "Export", its name
// field labelled "Export:" and its accepting button reading "Export". The caller owns it.
QFileDialog *exportPanel(QWidget *parent = nullptr);
// Retitles the first button reading "Save" in each list of sibling widgets, searching every branch.
void searchAndReplaceSaveWithExport(const QList<QWidget *> &views);

} // namespace SavePanelExport
