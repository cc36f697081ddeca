#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The download's progress, with Cancel; once the update is ready, Install takes Cancel's place.
class RKUpdateProgressWindow : public QDialog {
    Q_OBJECT

public:
    explicit RKUpdateProgressWindow(QWidget *parent = nullptr);

    void showDownloading();
    void setProgress(double fraction);
    // Unpacking and checking: no fraction to show.
    void setIndeterminate();
    void showReadyToInstall();

    QPushButton *installButton() const { return mInstall; }
    QPushButton *cancelButton() const { return mCancel; }

signals:
    void cancelClicked();
    void installClicked();

protected:
    void reject() override;

private:
    QLabel *mLabel = nullptr;
    QProgressBar *mProgress = nullptr;
    QPushButton *mInstall = nullptr;
    QPushButton *mCancel = nullptr;
};
