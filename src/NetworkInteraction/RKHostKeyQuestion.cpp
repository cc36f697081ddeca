/*
 * Lets a worker thread block until the person answers a dialog on the main thread. The two sides
 * meet in one State, guarded by its mutex: ask() resets it, posts the dialog and waits, while the
 * dialog's callbacks or withdraw() fill it in and wake the waiter. Withdrawing is final for the
 * object, and the destructor does it too.
 */
#include "NetworkInteraction/RKHostKeyQuestion.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "UI/RKErrorPresenter.h"

#include <QDialog>
#include <QLoggingCategory>

#include <condition_variable>
#include <mutex>

Q_LOGGING_CATEGORY(lcHostKey, "ravik.accounts.hostkey")

struct RKHostKeyQuestion::State {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool answer = false;
    // Once withdrawn, every later question answers no at once.
    bool withdrawn = false;
};

RKHostKeyQuestion::RKHostKeyQuestion() : mState(std::make_shared<State>())
{
}

RKHostKeyQuestion::~RKHostKeyQuestion()
{
    withdraw();
}

void RKHostKeyQuestion::withdraw()
{
    std::lock_guard lock(mState->mutex);
    mState->withdrawn = true;
    mState->answer = false;
    mState->answered.notify_all();
}

bool RKHostKeyQuestion::ask(const QPointer<QWidget> &window, const QString &host, const QString &fingerprint)
{
    // This copy, like those in the callbacks, keeps the mutex and the condition alive even if the
    // question object is destroyed during the wait.
    const std::shared_ptr<State> state = mState;
    {
        std::lock_guard lock(state->mutex);
        if (state->withdrawn)
            return false;
        state->done = false;
        state->answer = false;
    }
    qCInfo(lcHostKey).noquote() << "asking about the unknown key of" << host << fingerprint;
    platform::onMainThread([state, window, host, fingerprint] {
        RKQuestion question;
        question.objectName = QStringLiteral("SFTPHostKeyQuestion");
        question.icon = RKQuestion::Icon::Question;
        question.windowTitle = platform::localized(QStringLiteral("SFTP_UNKNOWN_HOST_KEY_TITLE"));
        question.title =
            platform::localized(QStringLiteral("SFTP_UNKNOWN_HOST_KEY_MESSAGE")).arg(host, fingerprint);
        question.buttons = {
            {platform::localized(QStringLiteral("SFTP_TRUST_HOST_KEY")), RKQuestion::Role::Accept},
            {platform::localized(QStringLiteral("SFTP_DO_NOT_TRUST_HOST_KEY")), RKQuestion::Role::Reject}};
        // Index 1 is the rejecting button, so both Return and Escape refuse the key.
        question.defaultButton = 1;
        question.escapeButton = 1;
        question.window = window.data();
        QDialog *shown = RKErrorPresenter::sharedPresenter()->ask(question, [state](const RKAnswer &answer) {
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->answer = answer.button == 0;
            state->answered.notify_all();
        });
        // A question closed without a button (its window went away) answers no.
        QObject::connect(shown, &QObject::destroyed, [state] {
            std::lock_guard lock(state->mutex);
            // The answer is left alone here: after a click it keeps the clicked value, otherwise
            // it is still the false set before asking.
            state->done = true;
            state->answered.notify_all();
        });
    });
    std::unique_lock lock(state->mutex);
    // The condition is checked before sleeping and after each wake-up, so an early answer is not
    // missed and a spurious wake-up does not end the wait.
    state->answered.wait(lock, [&] { return state->done || state->withdrawn; });
    if (state->withdrawn)
        return false;
    qCInfo(lcHostKey).noquote() << "the key of" << host << (state->answer ? "is trusted" : "is not trusted");
    return state->answer;
}
