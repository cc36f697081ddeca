#pragma once

#include <QString>
#include <functional>

class QWidget;

// The shared alert presenter: a title, a message shown literally and up to three buttons, either
// application-modal or as a sheet on a window. Main thread only.
class RKErrorHandler {
public:
    // The standard alert return codes.
    static constexpr int kDefaultReturn = 1;
    static constexpr int kAlternateReturn = 0;
    static constexpr int kOtherReturn = -1;

    struct Alert {
        QString title;
        QString message;
        QString defaultButton;
        QString alternateButton;
        QString otherButton;
        QWidget *window = nullptr;
    };
    // Answers the code of the button pressed; tests and programs without a user put their own in place.
    using Presenter = std::function<int(const Alert &alert)>;

    static RKErrorHandler *sharedErrorHandler();
    RKErrorHandler(const RKErrorHandler &) = delete;
    RKErrorHandler &operator=(const RKErrorHandler &) = delete;

    // Application-modal; returns once a button was pressed. An empty button title leaves the button out
    // (an alert without any button gets "OK").
    void indicateErrorConditionWithTitle(const QString &title, const QString &subTitle,
                                         const QString &defaultButton, const QString &alternateButton = {},
                                         const QString &otherButton = {});
    // A sheet on the window (application-modal without one); blocks until a button is pressed and answers
    // its code.
    int indicateErrorConditionWithTitle(const QString &title, const QString &subTitle,
                                        const QString &defaultButton, const QString &alternateButton,
                                        const QString &otherButton, QWidget *window);
    int returnCode() const { return mReturnCode; }

    void setPresenter(Presenter presenter) { mPresenter = std::move(presenter); }
    // The alert the standard presenter shows, built but not run: for callers that run it as a sheet
    // without waiting.
    static int runAlert(const Alert &alert);

private:
    RKErrorHandler() = default;

    int mReturnCode = kDefaultReturn;
    Presenter mPresenter;
};
