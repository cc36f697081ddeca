#pragma once

#include "Platform/Foundation/ErrorPresentation.h"

#include <QObject>
#include <QPointer>

#include <deque>

class QMessageBox;
class QWidget;

// The program's error road: a report becomes a window-modal alert over our window when one is up, and a
// desktop notice when none is. Alerts come one at a time, and one raised while a sheet (any modal window)
// is up waits until it is gone. Main thread only; other threads report through platform::presentError.
class RKErrorPresenter : public QObject {
    Q_OBJECT

public:
    // Makes the single presenter the road of platform::presentError; called once at start by each program.
    static RKErrorPresenter *install();
    static RKErrorPresenter *sharedPresenter();

    // Over the given window when it is up, else over our window that is up, else as a notice.
    void present(const platform::ErrorReport &report, QWidget *window = nullptr);
    // The alert shown now, if any.
    QMessageBox *currentAlert() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending {
        platform::ErrorReport report;
        QPointer<QWidget> window;
    };

    RKErrorPresenter() = default;
    void showNext();
    void showNextLater();
    void waitFor(QWidget *modal);
    bool alreadyWaiting(const platform::ErrorReport &report) const;
    static QWidget *windowForAlert(QWidget *preferred);

    std::deque<Pending> mPending;
    QPointer<QMessageBox> mAlert;
    platform::ErrorReport mShown;
    QPointer<QWidget> mWaitingFor;
};
