/*
 * Decides at launch whether the prompt is due and then leads through two sheets, the choice and
 * its confirmation. didTriggerAppLaunch either runs the completion at once or stores it and
 * schedules handlePromotion, which shows the first sheet or waits for the program to be idle with
 * its window visible. A choice creates a BFAppPromoter, with this object as its delegate and
 * datasource. Success runs the stored completion, while a failure or a dismissed sheet starts the
 * week again through remindLater.
 */
#include "Application Controller/BFPromoteLaunchTrigger.h"

#include "Application Controller/RKAboutController.h"
#include "Application Controller/RKAppController.h"
#include "Application Controller/RKApplicationExt.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorHandler.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

BFPromoteLaunchTrigger::Environment programEnvironment(QObject *owner)
{
    BFPromoteLaunchTrigger::Environment environment;
    environment.now = [] { return QDateTime::currentDateTime(); };
    // The owner is the timer's context object: if it is destroyed before the delay is over, Qt
    // drops the timer and the work, which captures the trigger, does not run.
    environment.after = [owner](std::chrono::milliseconds delay, std::function<void()> work) {
        QTimer::singleShot(delay, owner, std::move(work));
    };
    environment.mainWindow = [] {
        // The cast gives null when the application object is of another class; mainWindowIsVisible
        // then reports false.
        const auto *application = qobject_cast<RKApplicationExt *>(QCoreApplication::instance());
        return application ? application->appWindow() : nullptr;
    };
    environment.appStatus = [] { return RKAppStatus::appStatus()->getAppStatus(); };
    return environment;
}

QPushButton *addButton(QHBoxLayout *row, const QString &key, QDialog *sheet)
{
    auto *button = new QPushButton(platform::localized(key), sheet);
    row->addWidget(button);
    return button;
}

} // namespace

BFPromoteLaunchTrigger::BFPromoteLaunchTrigger(platform::UserDefaults &defaults, uint64_t launchType)
    : BFPromoteLaunchTrigger(defaults, launchType, programEnvironment(this))
{
}

BFPromoteLaunchTrigger::BFPromoteLaunchTrigger(platform::UserDefaults &defaults, uint64_t launchType,
                                               Environment environment)
    : mDefaults(defaults), mLaunchType(launchType), mEnvironment(std::move(environment))
{
}

// Observation ends first, because the registered handler captures this object. The sheets may
// already be gone with their parent window; their QPointers are null then, and deleting null does
// nothing.
BFPromoteLaunchTrigger::~BFPromoteLaunchTrigger()
{
    stopObserving();
    delete mWindow;
    delete mPromoteWindow;
}

// On an ordinary launch the delay is what is left of the week. First launched two days ago,
// 172800000 ms of 604800000 have passed, so handlePromotion runs in 432000000 ms, five days from
// now. After eight days the prompt is overdue and comes ten seconds after the launch.
void BFPromoteLaunchTrigger::didTriggerAppLaunch(std::function<void()> completion)
{
    const auto schedule = [this](std::chrono::milliseconds delay) {
        mEnvironment.after(delay, [this] { handlePromotion(); });
    };
    switch (mLaunchType) {
    case RKAppStatus::kUpgradeLaunch:
        // Rated once is rated for good, also across versions.
        if (BFAppPromoter::isHandledPromoteOption(kBFPromoteOptionRate)) {
            completion();
            return;
        }
        [[fallthrough]];
    case RKAppStatus::kFirstLaunch:
        // An upgrade without a stored rating shares the path of a first launch: earlier answers
        // are reset and a full week is waited for.
        BFAppPromoter::resetPromotion();
        mCompletion = std::move(completion);
        schedule(kPromoteAfter);
        return;
    default:
        break;
    }
    const QDateTime firstLaunchedOn = mDefaults.objectForKey(kFirstLaunchedOn).toDateTime();
    // Without a valid stored date there is nothing to count the week from, so this case ends like
    // an answered prompt.
    if (BFAppPromoter::isPrmoteRejected() || BFAppPromoter::isHandledPromoteOption(kBFPromoteOptionRate) ||
        BFAppPromoter::isHandledPromoteOption(kBFPromoteOptionFeedback) || !firstLaunchedOn.isValid()) {
        completion();
        return;
    }
    mCompletion = std::move(completion);
    const qint64 elapsedMs = firstLaunchedOn.msecsTo(mEnvironment.now());
    const qint64 dueMs = std::chrono::duration_cast<std::chrono::milliseconds>(kPromoteAfter).count();
    if (elapsedMs > dueMs)
        schedule(kOverdueDelay);
    else
        schedule(std::chrono::milliseconds(dueMs - elapsedMs));
}

// Qt counts a minimized window as visible, hence the separate test.
bool BFPromoteLaunchTrigger::mainWindowIsVisible() const
{
    const QWidget *window = mEnvironment.mainWindow();
    return window && window->isVisible() && !window->isMinimized();
}

void BFPromoteLaunchTrigger::handlePromotion()
{
    // Up to a week may have passed since this was scheduled, so the stored answer is read again.
    if (BFAppPromoter::isHandledPromoteOption(kBFPromoteOptionRate))
        return;
    const bool busy = mEnvironment.appStatus() != 0;
    // The flag keeps a second call from registering the same handler twice. If the program is busy
    // and its window is hidden as well, both observations are set up, and whichever fires first
    // checks both conditions.
    if (busy && !mObservesStatus) {
        mObservesStatus = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            RKAppStatusChangeNotification, nullptr,
            [this](const platform::Notification &) { reschedulePromotionWindowDisplay(); }, this);
    }
    if (!busy && mainWindowIsVisible()) {
        showPromotionWindow();
        return;
    }
    if (!mainWindowIsVisible() && !mWindowObservation)
        mWindowObservation =
            connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
                // Qt sends this signal with null when focus leaves the program's windows; that is
                // no sign that the main window is up.
                if (window)
                    reschedulePromotionWindowDisplay();
            });
}

// Runs on either event but goes on only when the program is idle and the window visible at the
// same moment. Observation stops before the five seconds begin, so that further events in that
// time do not schedule a second display.
void BFPromoteLaunchTrigger::reschedulePromotionWindowDisplay()
{
    if (mEnvironment.appStatus() != 0 || !mainWindowIsVisible())
        return;
    stopObserving();
    mEnvironment.after(kQuietDelay, [this] { showPromotionWindow(); });
}

// May be called when nothing is observed: the flag guards the first part, and disconnecting an
// empty connection has no effect.
void BFPromoteLaunchTrigger::stopObserving()
{
    if (mObservesStatus)
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    mObservesStatus = false;
    disconnect(mWindowObservation);
    mWindowObservation = {};
}

void BFPromoteLaunchTrigger::showPromotionWindow()
{
    // A sheet that still exists is not doubled. The QPointer turns null once the sheet is deleted,
    // after which a new one can be made.
    if (mWindow)
        return;
    QWidget *owner = mEnvironment.mainWindow();
    mWindow = new QDialog(owner);
    mWindow->setObjectName(QStringLiteral("RKPromoteWindow"));
    mWindow->setWindowTitle(platform::localized(QStringLiteral("PROMOTE_TITLE")));
    auto *layout = new QVBoxLayout(mWindow);
    auto *question = new QLabel(platform::localized(QStringLiteral("PROMOTE_QUESTION")), mWindow);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto *row = new QHBoxLayout;
    QPushButton *feedback = addButton(row, QStringLiteral("PROMOTE_FEEDBACK_BUTTON"), mWindow);
    QPushButton *rate = addButton(row, QStringLiteral("PROMOTE_RATE_BUTTON"), mWindow);
    rate->setDefault(true);
    layout->addLayout(row);
    connect(rate, &QPushButton::clicked, this, &BFPromoteLaunchTrigger::rateRavik);
    connect(feedback, &QPushButton::clicked, this, &BFPromoteLaunchTrigger::feedbackRavik);
    displaySheet(mWindow);
}

void BFPromoteLaunchTrigger::rateRavik()
{
    endSheet(mWindow);
    startPromotion(kBFPromoteOptionRate);
}

void BFPromoteLaunchTrigger::feedbackRavik()
{
    endSheet(mWindow);
    startPromotion(kBFPromoteOptionFeedback);
}

void BFPromoteLaunchTrigger::startPromotion(unsigned type)
{
    // Stored before the promotion is triggered, because displayPromoteOptions takes its texts from
    // this member and not from the list it is passed.
    mPromoteType = type;
    mPromoter = std::make_unique<BFAppPromoter>();
    mPromoter->setOrderedPromoteOptions({type});
    mPromoter->setDelegate(this);
    mPromoter->setDatasource(this);
    mPromoter->didTriggerPromotion();
}

void BFPromoteLaunchTrigger::displayPromoteOptions(const std::vector<unsigned> &)
{
    if (mPromoteWindow)
        return;
    mPromoteWindow = new QDialog(mEnvironment.mainWindow());
    mPromoteWindow->setObjectName(QStringLiteral("RKAppPromoteUI"));
    auto *layout = new QVBoxLayout(mPromoteWindow);
    auto *top = new QHBoxLayout;
    mImage = new QLabel(mPromoteWindow);
    // The program's picture, also for feedback ("Appicon_alert", as alerts show it).
    mImage->setPixmap(RKAboutController::applicationPicture().scaled(64, 64, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation));
    top->addWidget(mImage, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    mTitle = new QLabel(platform::localized(QStringLiteral("Rate_Title")), mPromoteWindow);
    QFont bold = mTitle->font();
    bold.setBold(true);
    mTitle->setFont(bold);
    mBodyText = new QLabel(platform::localized(QStringLiteral("Rate_body")), mPromoteWindow);
    mBodyText->setWordWrap(true);
    texts->addWidget(mTitle);
    texts->addWidget(mBodyText);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *cancelButton = addButton(row, QStringLiteral("Cancel"), mPromoteWindow);
    QPushButton *yes = addButton(row, QStringLiteral("Continue"), mPromoteWindow);
    yes->setDefault(true);
    layout->addLayout(row);
    connect(yes, &QPushButton::clicked, this, &BFPromoteLaunchTrigger::continuePromoteAction);
    connect(cancelButton, &QPushButton::clicked, this, &BFPromoteLaunchTrigger::cancel);
    if (mPromoteType == kBFPromoteOptionFeedback) {
        mTitle->setText(platform::localized(QStringLiteral("Feedback_Title")));
        mBodyText->setText(platform::localized(QStringLiteral("Feedback_body")));
    }
    mPromoteWindow->setWindowTitle(mTitle->text());
    displaySheet(mPromoteWindow);
}

void BFPromoteLaunchTrigger::continuePromoteAction()
{
    endSheet(mPromoteWindow);
    if (mPromoter)
        mPromoter->didExecutePromoteOption(mPromoteType);
}

// The Cancel button ends the sheet through endSheet, so rejected is not emitted and remindLater
// does not run from here; the promoter is told of the cancel instead.
void BFPromoteLaunchTrigger::cancel()
{
    endSheet(mPromoteWindow);
    if (mPromoter)
        mPromoter->didCancelPromotion();
}

// The member is empty as soon as this returns, while the object lives until the event loop runs
// again. The application is the timer's context, so the deletion happens even if this trigger is
// destroyed first.
void BFPromoteLaunchTrigger::releasePromoter()
{
    // Called from inside the promoter: it goes once its call is over.
    if (BFAppPromoter *done = mPromoter.release())
        QTimer::singleShot(0, qApp, [done] { delete done; });
}

void BFPromoteLaunchTrigger::didCompletionPromoteExecution(unsigned)
{
    releasePromoter();
    // The member is emptied before the call, so the completion runs at most once even if it leads
    // back here.
    if (std::function<void()> completion = std::exchange(mCompletion, nullptr))
        completion();
}

void BFPromoteLaunchTrigger::didFailPromoteExecution(unsigned, const QString &reason)
{
    releasePromoter();
    remindLater();
    // After the promoter's call, on the main window as the prompt was.
    QTimer::singleShot(0, this, [this, reason] {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("PROMOTE_FAILED_TITLE")), reason,
            platform::localized(QStringLiteral("OK")), {}, {}, mEnvironment.mainWindow());
    });
}

// The stored date becomes the present moment, so a launch two days from now finds five days still
// to wait.
void BFPromoteLaunchTrigger::remindLater()
{
    BFAppPromoter().didOptPromotionReminder();
    // The week is counted again from now, so the prompt does not come back at the next launch.
    mDefaults.setObject(mEnvironment.now(), kFirstLaunchedOn);
    mDefaults.synchronize();
}

void BFPromoteLaunchTrigger::displaySheet(QDialog *sheet)
{
    // A sheet: modal for the main window only.
    sheet->setWindowModality(sheet->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // Escape or the window's close button leave the sheet without a choice: asked again later.
    connect(sheet, &QDialog::rejected, this, [this, sheet] {
        // Deletion is deferred because the sheet is still emitting its own signal here.
        sheet->deleteLater();
        remindLater();
    });
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

// Takes the pointer by reference and clears it first, so window() and promoteWindow() report null
// at once. Hiding does not emit rejected, which keeps a choice made by button from being treated
// as a dismissal.
void BFPromoteLaunchTrigger::endSheet(QPointer<QDialog> &sheet)
{
    if (QDialog *ended = sheet.data()) {
        sheet = nullptr;
        ended->hide();
        ended->deleteLater();
    }
}
