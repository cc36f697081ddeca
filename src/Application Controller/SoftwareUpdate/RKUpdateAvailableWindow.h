#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// The window that offers a newer version: its message, the release notes and the person's choices. The
// choice goes out as a signal once the window has closed; closing it otherwise is "no choice".
class RKUpdateAvailableWindow : public QDialog {
    Q_OBJECT

public:
    enum class Choice { kUpdate, kSkip, kRemindLater, kNone };

    explicit RKUpdateAvailableWindow(QWidget *parent = nullptr);

    // canInstall: the update is downloaded and installed here; else the button opens the release's page.
    void showOffer(const QString &version, const QString &message, const QString &notesTitle,
                   const QString &notes, bool canInstall);

    QPushButton *updateButton() const { return mUpdate; }
    QTextEdit *releaseNotesView() const { return mReleaseNotesView; }

signals:
    void chosen(RKUpdateAvailableWindow::Choice choice);
    void whatsNewClicked();

protected:
    void reject() override;

private:
    void choose(Choice choice);

    QLabel *mTitle = nullptr;
    QLabel *mMessage = nullptr;
    QTextEdit *mReleaseNotesView = nullptr;
    QPushButton *mUpdate = nullptr;
    bool mChosen = false;
};
