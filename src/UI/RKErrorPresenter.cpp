/*
 * Queues error reports and turns each into an alert over a window, a desktop notice or an alert of
 * its own. present() and presentAlone() append to mPending, and showNext() drains it from the
 * front until an alert is up, a modal window blocks it or a wait for a window begins. Each of
 * these stops has its own way back into showNext(): the alert's finished signal, the modal
 * window's hiding or destruction, and a window's Show event or a timer. Questions skip the queue
 * and go up directly.
 */
#include "UI/RKErrorPresenter.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/System/UserNotifications.h"
#include "UI/RKErrorHandler.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

// Windows a person works in: overlays, panels and menus that float over the desktop are not.
bool canCarryAlert(const QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->isMinimized())
        return false;
    // The type is compared whole: Qt::Popup, Qt::Tool and Qt::ToolTip contain the Qt::Window bit,
    // so a bit test would let them through.
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) &&
           !window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) &&
           !window->testAttribute(Qt::WA_DontShowOnScreen);
}

// The owner is left out, so the same text reported by two owners counts as one report.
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
    // The raw pointer may be captured because the presenter is never deleted.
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
    // An owner that is no widget, or is gone, gives null here, and windowForAlert then looks for
    // another window.
    if (!window)
        window = qobject_cast<QWidget *>(report.owner.data());
    mPending.push_back({report, window});
    showNext();
}

QDialog *RKErrorPresenter::ask(const RKQuestion &question,
                               std::function<void(const RKAnswer &answer)> answered)
{
    QMessageBox *box = RKErrorHandler::makeQuestion(question, windowForQuestion(question.window));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QDialog::finished, box, [box, answered = std::move(answered)] {
        if (answered)
            answered(RKErrorHandler::answerOf(*box));
    });
    // open() returns at once; answered runs later from the event loop, while the box still exists
    // to be read.
    box->open();
    return box;
}

RKAnswer RKErrorPresenter::askNow(const RKQuestion &question)
{
    // Owned here rather than deleted on close, since answerOf reads the box after exec() has
    // returned.
    std::unique_ptr<QMessageBox> box(
        RKErrorHandler::makeQuestion(question, windowForQuestion(question.window)));
    box->exec();
    return RKErrorHandler::answerOf(*box);
}

bool RKErrorPresenter::alreadyWaiting(const platform::ErrorReport &report) const
{
    // mShown keeps the last report after its alert has closed, so it counts only while mAlert is
    // set.
    if (mAlert && sameReport(mShown, report))
        return true;
    for (const Pending &pending : mPending)
        if (sameReport(pending.report, report))
            return true;
    return false;
}

QWidget *RKErrorPresenter::windowForAlert(QWidget *preferred)
{
    if (preferred && canCarryAlert(preferred->window()))
        return preferred->window();
    QWidget *active = QApplication::activeWindow();
    if (canCarryAlert(active))
        return active;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (canCarryAlert(window))
            return window;
    return nullptr;
}

QWidget *RKErrorPresenter::windowForQuestion(QWidget *preferred)
{
    // A question for a window that is not up yet still belongs to it: it shows when the window does.
    if (QWidget *window = windowForAlert(preferred))
        return window;
    // This window may be hidden; without a preferred one the question gets no parent.
    return preferred ? preferred->window() : nullptr;
}

void RKErrorPresenter::showNext()
{
    // A report that ends as a notice, or is answered by the handler's presenter, leaves these
    // conditions alone, so the loop goes straight on to the next one.
    while (!mAlert && !mPending.empty() && !mWaitingForAWindow) {
        Pending &next = mPending.front();
        QWidget *window = next.alone ? nullptr : windowForAlert(next.window);
        if (!window && !next.alone) {
            // Our window is away for a moment only (a capture hides it): the alert goes over it.
            if (!next.waitedForWindow && mWindowComesBack && mWindowComesBack()) {
                // Marked on the queued entry itself, so that after a wait without result the same
                // report goes on to a notice instead of waiting again.
                next.waitedForWindow = true;
                waitForAWindow();
                return;
            }
            // Copied before the pop, because next refers to the queue's front and ends with it.
            // The pop must also come before the post, or presentAlone would find the report still
            // queued and drop it.
            const platform::ErrorReport report = next.report;
            mPending.pop_front();
            QPointer<RKErrorPresenter> self(this);
            platform::UserNotifications::post(QCoreApplication::applicationName(), report.title,
                                              report.message, [self, report] {
                                                  if (self)
                                                      self->presentAlone(report);
                                              });
            continue;
        }
        // A sheet that is up holds the alert back, unless the failure is the sheet's own.
        if (QWidget *modal = QApplication::activeModalWidget();
            modal && !(next.window && next.window->window() == modal)) {
            // The entry stays at the front and its window is chosen afresh once the modal window
            // is gone.
            waitFor(modal);
            return;
        }
        const Pending shown = next;
        mPending.pop_front();
        const RKErrorHandler::Alert alert{shown.report.title,
                                          shown.report.message,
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
        mShown = shown.report;
        connect(box, &QDialog::finished, this, [this] {
            // Cleared by hand: the box is deleted only after this signal, so the QPointer would
            // still be set and would hold up the queue.
            mAlert = nullptr;
            showNextLater();
        });
        if (window) {
            box->open();
        } else {
            // An alert of its own holds up nothing else: the helper's hot keys go on working under it.
            box->setWindowModality(Qt::NonModal);
            box->show();
            box->raise();
        }
    }
}

void RKErrorPresenter::presentAlone(const platform::ErrorReport &report)
{
    if (alreadyWaiting(report))
        return;
    // The first true is alone, which skips both the window search and the notice, so a report
    // cannot go back and forth between the two.
    mPending.push_back({report, nullptr, true, true});
    showNext();
}

void RKErrorPresenter::waitForAWindow()
{
    // Any of our windows showing ends the wait; without one in a few seconds the report goes on without.
    constexpr int kWindowWaitMs = 5000;
    mWaitingForAWindow = true;
    // Installed on the application because the window that ends the wait is not known beforehand.
    qApp->installEventFilter(this);
    QTimer::singleShot(kWindowWaitMs, this, [this] {
        // The timer is not cancelled when a window shows first; the flag tells that the wait is
        // already over.
        if (!mWaitingForAWindow)
            return;
        mWaitingForAWindow = false;
        qApp->removeEventFilter(this);
        showNext();
    });
}

void RKErrorPresenter::showNextLater()
{
    // A zero timer fires once control is back in the event loop, so the window now closing, hiding
    // or showing finishes that first.
    QTimer::singleShot(0, this, [this] { showNext(); });
}

void RKErrorPresenter::waitFor(QWidget *modal)
{
    // Each report raised under the same modal window comes through here; without this check the
    // destroyed connections would pile up.
    if (mWaitingFor == modal)
        return;
    if (mWaitingFor)
        mWaitingFor->removeEventFilter(this);
    mWaitingFor = modal;
    modal->installEventFilter(this);
    // Covers a modal window that is deleted without its Hide event reaching the filter.
    connect(modal, &QObject::destroyed, this, [this] { showNextLater(); });
}

bool RKErrorPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (mWaitingForAWindow && event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow() && canCarryAlert(static_cast<QWidget *>(watched))) {
        mWaitingForAWindow = false;
        qApp->removeEventFilter(this);
        showNextLater();
    }
    if (watched == mWaitingFor && event->type() == QEvent::Hide) {
        mWaitingFor->removeEventFilter(this);
        mWaitingFor = nullptr;
        showNextLater();
    }
    // The base returns false, so watching never holds an event back.
    return QObject::eventFilter(watched, event);
}
