#include "UI/RKErrorPresenter.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/System/UserNotifications.h"
#include "UI/RKErrorHandler.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace {

// Windows a person works in: overlays, panels and menus that float over the desktop are not.
bool canCarryAlert(const QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->isMinimized())
        return false;
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) &&
           !window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) &&
           !window->testAttribute(Qt::WA_DontShowOnScreen);
}

bool sameReport(const platform::ErrorReport &a, const platform::ErrorReport &b)
{
    return a.title == b.title && a.message == b.message;
}

} // namespace

RKErrorPresenter *RKErrorPresenter::sharedPresenter()
{
    static RKErrorPresenter *presenter = new RKErrorPresenter;
    return presenter;
}

RKErrorPresenter *RKErrorPresenter::install()
{
    RKErrorPresenter *presenter = sharedPresenter();
    platform::setErrorPresenter(
        [presenter](const platform::ErrorReport &report) { presenter->present(report); });
    return presenter;
}

QMessageBox *RKErrorPresenter::currentAlert() const
{
    return mAlert;
}

void RKErrorPresenter::present(const platform::ErrorReport &report, QWidget *window)
{
    // A failure that repeats while its alert is still up or waiting is shown once.
    if (alreadyWaiting(report))
        return;
    mPending.push_back({report, window});
    showNext();
}

bool RKErrorPresenter::alreadyWaiting(const platform::ErrorReport &report) const
{
    if (mAlert && sameReport(mShown, report))
        return true;
    for (const Pending &pending : mPending)
        if (sameReport(pending.report, report))
            return true;
    return false;
}

QWidget *RKErrorPresenter::windowForAlert(QWidget *preferred)
{
    if (canCarryAlert(preferred))
        return preferred;
    QWidget *active = QApplication::activeWindow();
    if (canCarryAlert(active))
        return active;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (canCarryAlert(window))
            return window;
    return nullptr;
}

void RKErrorPresenter::showNext()
{
    while (!mAlert && !mPending.empty()) {
        const Pending next = mPending.front();
        QWidget *window = windowForAlert(next.window);
        if (!window) {
            mPending.pop_front();
            platform::UserNotifications::post(QCoreApplication::applicationName(), next.report.title,
                                              next.report.message);
            continue;
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            waitFor(modal);
            return;
        }
        mPending.pop_front();
        const RKErrorHandler::Alert alert{next.report.title,
                                          next.report.message,
                                          platform::localized(QStringLiteral("OK")),
                                          {},
                                          {},
                                          window};
        // Programs and tests without a person answer through the handler's own presenter.
        if (const RKErrorHandler::Presenter &answer = RKErrorHandler::sharedErrorHandler()->presenter()) {
            answer(alert);
            continue;
        }
        QMessageBox *box = RKErrorHandler::makeAlert(alert);
        box->setAttribute(Qt::WA_DeleteOnClose);
        mAlert = box;
        mShown = next.report;
        connect(box, &QDialog::finished, this, [this] {
            mAlert = nullptr;
            showNextLater();
        });
        box->open();
    }
}

void RKErrorPresenter::showNextLater()
{
    QTimer::singleShot(0, this, [this] { showNext(); });
}

void RKErrorPresenter::waitFor(QWidget *modal)
{
    if (mWaitingFor == modal)
        return;
    if (mWaitingFor)
        mWaitingFor->removeEventFilter(this);
    mWaitingFor = modal;
    modal->installEventFilter(this);
    connect(modal, &QObject::destroyed, this, [this] { showNextLater(); });
}

bool RKErrorPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mWaitingFor && event->type() == QEvent::Hide) {
        mWaitingFor->removeEventFilter(this);
        mWaitingFor = nullptr;
        showNextLater();
    }
    return QObject::eventFilter(watched, event);
}
