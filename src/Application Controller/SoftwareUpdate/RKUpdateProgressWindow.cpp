/*
 * Shows the phases of an update in one dialog, whose widgets are built once and then relabelled,
 * shown or hidden. It decides nothing itself: its owner calls the phase methods as the work
 * advances, and clicks or an attempt to close it go back as signals.
 */
#include "Application Controller/SoftwareUpdate/RKUpdateProgressWindow.h"

#include "Platform/Foundation/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString L(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

} // namespace

RKUpdateProgressWindow::RKUpdateProgressWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RKAppUpdateProgress"));
    setWindowTitle(L("Update_Available_Window_Title"));
    mLabel = new QLabel(this);
    mProgress = new QProgressBar(this);
    mProgress->setRange(0, 1000);
    mProgress->setMinimumWidth(360);
    mCancel = new QPushButton(L("Cancel"), this);
    mInstall = new QPushButton(L("Update_Install_Restart_Button"), this);
    mInstall->setDefault(true);
    // Return installs once the update is ready, and never cancels the download meanwhile.
    mCancel->setAutoDefault(false);
    connect(mCancel, &QPushButton::clicked, this, &RKUpdateProgressWindow::cancelClicked);
    connect(mInstall, &QPushButton::clicked, this, &RKUpdateProgressWindow::installClicked);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mCancel);
    buttons->addWidget(mInstall);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mLabel);
    layout->addWidget(mProgress);
    layout->addLayout(buttons);
}

void RKUpdateProgressWindow::showDownloading()
{
    mLabel->setText(L("Update_Downloading"));
    // Brings back the measurable range, which setIndeterminate may have set to 0..0 for an earlier
    // download.
    mProgress->setRange(0, 1000);
    mProgress->setValue(0);
    mInstall->hide();
    mCancel->show();
    show();
    raise();
    activateWindow();
}

void RKUpdateProgressWindow::setProgress(double fraction)
{
    // Clamped before scaling: 0.5 gives 500, and 1.2 gives 1000.
    mProgress->setValue(int(qBound(0.0, fraction, 1.0) * 1000));
}

void RKUpdateProgressWindow::setIndeterminate()
{
    mLabel->setText(L("Update_Preparing"));
    // Equal bounds of 0 make Qt draw a busy bar with no percentage.
    mProgress->setRange(0, 0);
}

void RKUpdateProgressWindow::showReadyToInstall()
{
    mLabel->setText(L("Update_Ready"));
    mProgress->setRange(0, 1000);
    mProgress->setValue(1000);
    mCancel->hide();
    mInstall->show();
    // It comes forward with the keys, as it did when the download began: Return installs.
    raise();
    activateWindow();
    mInstall->setFocus();
}

// Escape and the window's close button arrive here. The base method is not called, so the dialog
// stays open until its owner closes it, and the attempt counts as Cancel in every phase.
void RKUpdateProgressWindow::reject()
{
    emit cancelClicked();
}
