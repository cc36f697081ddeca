/*
 * Shows the service's authorisation page in a modal sheet and reports one of two ends. LoginPage
 * looks at each navigation request and hands the callback address to mOnCallback, while the Cancel
 * button or a rejected dialog goes through cancelLogin to mOnCancel. Both paths set mEnded and
 * close the sheet before calling out, so only the first end is reported.
 */
#include "Plugins/Tumblr/RKTumblrLoginController.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Catches every navigation to the callback address.
class LoginPage : public QWebEnginePage {
public:
    LoginPage(QWebEngineProfile *profile, QString callback, std::function<void(const QUrl &)> caught,
              QObject *parent)
        : QWebEnginePage(profile, parent), mCallback(std::move(callback)), mCaught(std::move(caught))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        // A prefix match, so the callback address is also caught with a query after it. The empty
        // check is needed because every string starts with the empty one, which would end the
        // sign-in at the first page.
        if (!mCallback.isEmpty() && url.toString(QUrl::FullyEncoded).startsWith(mCallback)) {
            mCaught(url);
            return false;
        }
        return true;
    }

private:
    QString mCallback;
    std::function<void(const QUrl &)> mCaught;
};

} // namespace

RKTumblrLoginController::RKTumblrLoginController(QWidget *window, QString callbackURL,
                                                 CallbackHandler onCallback, CancelHandler onCancel)
    : QDialog(window), mCallbackURL(std::move(callbackURL)), mOnCallback(std::move(onCallback)),
      mOnCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("RKTumblrLoginController"));
    setWindowTitle(QStringLiteral("Tumblr"));
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    resize(720, 560);
    auto *column = new QVBoxLayout(this);
    // Off the record: nothing of the sign-in outlives the sheet.
    mProfile = new QWebEngineProfile(this);
    mLoginView = new QWebEngineView(this);
    mLoginView->setPage(new LoginPage(
        mProfile, mCallbackURL,
        [this](const QUrl &url) {
            if (mEnded)
                return;
            mEnded = true;
            dismissSheet();
            if (mOnCallback)
                mOnCallback(url);
        },
        mLoginView));
    loginProgress = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    loginProgress->setRange(0, 0);
    loginProgress->setTextVisible(false);
    column->addWidget(loginProgress);
    column->addWidget(mLoginView, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &RKTumblrLoginController::cancelLogin);
    // Escape rejects the dialog without going through the button box, so both signals lead to
    // cancelLogin.
    connect(this, &QDialog::rejected, this, &RKTumblrLoginController::cancelLogin);
    connect(mLoginView, &QWebEngineView::loadStarted, loginProgress, &QWidget::show);
    connect(mLoginView, &QWebEngineView::loadFinished, loginProgress, &QWidget::hide);
}

RKTumblrLoginController::~RKTumblrLoginController()
{
    // The page before its profile.
    delete mLoginView;
}

void RKTumblrLoginController::authenticateWithRequest(const QUrl &loginRequest)
{
    open();
    mLoginView->load(loginRequest);
}

void RKTumblrLoginController::dismissSheet()
{
    // Keeps done() from emitting accepted and finished to listeners.
    const QSignalBlocker quiet(this);
    done(QDialog::Accepted);
    // Deferred because this can run inside the page's own acceptNavigationRequest, where deleting
    // the view and its page at once would destroy an object still in use.
    deleteLater();
}

void RKTumblrLoginController::cancelLogin()
{
    if (mEnded)
        return;
    mEnded = true;
    mLoginView->stop();
    dismissSheet();
    if (mOnCancel)
        mOnCancel();
}
