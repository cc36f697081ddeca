#pragma once

#include "Application Controller/RKLaunchTriggerHandler.h"
#include "BFAppPromote/BFAppPromote.h"
#include "BFAppPromote/BFAppPromoter.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <memory>

namespace platform {
class UserDefaults;
}

// Asks once, a week after the first launch of a version, whether the person would rate the program or
// send feedback: it waits until nothing runs and the main window is up, puts the choice on the main window
// as a sheet, then a confirmation of the chosen action, and lets the promotion kit carry it out.
//
// Its chain's completion is called only when no prompt is due or once a chosen action is done; after a
// cancel, or when the process ends first, never (so it is the last of its chain). Main thread only.
class BFPromoteLaunchTrigger : public QObject,
                               public RKLaunchTriggerInterface,
                               public BFAppPromoteDelegate,
                               public BFAppPromoteDatasource {
    Q_OBJECT

public:
    // What the trigger asks of its surroundings; each has the program's own unless replaced (tests).
    struct Environment {
        std::function<QDateTime()> now;
        // Runs the work once, after the delay, on the main thread.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> work)> after;
        // The window the sheets go on; visible means shown and not minimized.
        std::function<QWidget *()> mainWindow;
        // The application's status bits (captures, recordings, updates, uploads under way).
        std::function<int32_t()> appStatus;
    };

    static constexpr std::chrono::seconds kPromoteAfter{604800};
    static constexpr std::chrono::seconds kOverdueDelay{10};
    static constexpr std::chrono::seconds kQuietDelay{5};

    BFPromoteLaunchTrigger(platform::UserDefaults &defaults, uint64_t launchType);
    BFPromoteLaunchTrigger(platform::UserDefaults &defaults, uint64_t launchType, Environment environment);
    ~BFPromoteLaunchTrigger() override;

    void didTriggerAppLaunch(std::function<void()> completion) override;
    void handlePromotion();
    void reschedulePromotionWindowDisplay();
    void showPromotionWindow();

    void rateRavik();
    void feedbackRavik();
    void continuePromoteAction();
    void cancel();

    void displayPromoteOptions(const std::vector<unsigned> &options) override;
    void didCompletionPromoteExecution(unsigned option) override;
    // Told, and asked again a week later: a failure is not an answer.
    void didFailPromoteExecution(unsigned option, const QString &reason) override;
    // The person closed a sheet without choosing: the prompt comes back a week later.
    void remindLater();

    // The sheets while they are up (null otherwise).
    QDialog *window() const { return mWindow; }
    QDialog *promoteWindow() const { return mPromoteWindow; }
    QLabel *titleField() const { return mTitle; }
    QLabel *bodyTextField() const { return mBodyText; }

private:
    void startPromotion(unsigned type);
    void releasePromoter();
    void displaySheet(QDialog *sheet);
    void endSheet(QPointer<QDialog> &sheet);
    bool mainWindowIsVisible() const;
    void stopObserving();

    platform::UserDefaults &mDefaults;
    uint64_t mLaunchType;
    Environment mEnvironment;
    std::unique_ptr<BFAppPromoter> mPromoter;
    unsigned mPromoteType = 0;
    std::function<void()> mCompletion;
    QPointer<QDialog> mWindow;
    QPointer<QDialog> mPromoteWindow;
    QPointer<QLabel> mTitle;
    QPointer<QLabel> mBodyText;
    QPointer<QLabel> mImage;
    bool mObservesStatus = false;
    QMetaObject::Connection mWindowObservation;
};
