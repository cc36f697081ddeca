#pragma once

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <functional>

class QProgressBar;
class QWebEngineProfile;
class QWebEngineView;

// The Tumblr sign-in sheet: the service's authorisation page in a web view of its own (a private profile
// made for each sign-in, so no cookie of an earlier one is left), on the given window, with Cancel. A
// navigation to the callback address ends it: the address goes to the session and the page never loads.
class RKTumblrLoginController : public QDialog {
    Q_OBJECT

public:
    using CallbackHandler = std::function<void(const QUrl &url)>;
    using CancelHandler = std::function<void()>;

    RKTumblrLoginController(QWidget *window, QString callbackURL, CallbackHandler onCallback,
                            CancelHandler onCancel);
    ~RKTumblrLoginController() override;

    void authenticateWithRequest(const QUrl &loginRequest);
    // Closes the sheet without telling anyone.
    void dismissSheet();
    void cancelLogin();

private:
    QString mCallbackURL;
    CallbackHandler mOnCallback;
    CancelHandler mOnCancel;
    QWebEngineProfile *mProfile = nullptr;
    QWebEngineView *mLoginView = nullptr;
    QProgressBar *loginProgress = nullptr;
    bool mEnded = false;
};
