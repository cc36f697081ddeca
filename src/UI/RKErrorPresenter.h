#pragma once

#include "Platform/Foundation/ErrorPresentation.h"
#include "UI/RKQuestion.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

// The program's error road: a report becomes a window-modal alert over our window when one is up, and a
// desktop notice when none is; where no notice can be shown (no notification service) it becomes an alert
// of its own. A window that is away only for a moment (a capture hides it) is waited for. Alerts come one
// at a time, and one raised while a sheet (any modal window) is up waits until it is gone. Questions to the
// person take the same road: over the window they belong to, or the one in front. Main thread only; other
// threads report through platform::presentError.
class RKErrorPresenter : public QObject {
    Q_OBJECT

public:
    // Makes the single presenter the road of platform::presentError; called once at start by each program.
    static RKErrorPresenter *install();
    static RKErrorPresenter *sharedPresenter();

    // Over the given window (or the report's owner) when it is up, else over our window in front, else as
    // a notice.
    void present(const platform::ErrorReport &report, QWidget *window = nullptr);
    // Shows the question as a sheet and tells answered (when given) once the person answered; the question
    // shown, which closes without an answer (button -1) when rejected by its owner.
    QDialog *ask(const RKQuestion &question, std::function<void(const RKAnswer &answer)> answered = {});
    // The same question, returning once it is answered.
    RKAnswer askNow(const RKQuestion &question);
    // The window an alert for the given one goes over: it, when a person can see it, else our window in
    // front, else any window of ours that is up; nothing when none is.
    static QWidget *windowForAlert(QWidget *preferred);
    // The same for a question: the window given when no other is up.
    static QWidget *windowForQuestion(QWidget *preferred);
    // The alert shown now, if any.
    QMessageBox *currentAlert() const;
    // Whether the program's window is hidden for a moment and shows again by itself (asked when no window
    // can carry an alert); a report then waits for a window to show, for a few seconds at most.
    void setWindowComesBack(std::function<bool()> comesBack) { mWindowComesBack = std::move(comesBack); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending {
        platform::ErrorReport report;
        QPointer<QWidget> window;
        // Shown as an alert of its own: no window carries it and no notice could be shown.
        bool alone = false;
        bool waitedForWindow = false;
    };

    RKErrorPresenter() = default;
    void showNext();
    void showNextLater();
    void waitFor(QWidget *modal);
    void waitForAWindow();
    void presentAlone(const platform::ErrorReport &report);
    bool alreadyWaiting(const platform::ErrorReport &report) const;

    std::deque<Pending> mPending;
    QPointer<QMessageBox> mAlert;
    platform::ErrorReport mShown;
    QPointer<QWidget> mWaitingFor;
    std::function<bool()> mWindowComesBack;
    bool mWaitingForAWindow = false;
};
