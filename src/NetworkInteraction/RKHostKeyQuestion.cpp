#include "NetworkInteraction/RKHostKeyQuestion.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"

#include <QLoggingCategory>
#include <QMessageBox>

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
        auto *question = new QMessageBox(
            QMessageBox::Question, platform::localized(QStringLiteral("SFTP_UNKNOWN_HOST_KEY_TITLE")),
            platform::localized(QStringLiteral("SFTP_UNKNOWN_HOST_KEY_MESSAGE")).arg(host, fingerprint),
            QMessageBox::Yes | QMessageBox::No, window.data());
        question->setObjectName(QStringLiteral("SFTPHostKeyQuestion"));
        question->setTextFormat(Qt::PlainText);
        question->setDefaultButton(QMessageBox::No);
        question->setEscapeButton(QMessageBox::No);
        question->setAttribute(Qt::WA_DeleteOnClose);
        if (window)
            question->setWindowModality(Qt::WindowModal);
        QObject::connect(question, &QMessageBox::finished, question, [state, question] {
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->answer = question->clickedButton() == question->button(QMessageBox::Yes);
            state->answered.notify_all();
        });
        // A question closed without a button (its window went away) answers no.
        QObject::connect(question, &QObject::destroyed, [state] {
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->answered.notify_all();
        });
        question->open();
    });
    std::unique_lock lock(state->mutex);
    state->answered.wait(lock, [&] { return state->done || state->withdrawn; });
    if (state->withdrawn)
        return false;
    qCInfo(lcHostKey).noquote() << "the key of" << host << (state->answer ? "is trusted" : "is not trusted");
    return state->answer;
}
