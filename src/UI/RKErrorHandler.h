#pragma once

#include "UI/RKQuestion.h"

#include <QString>
#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

// The shared alert presenter: a title, a message shown literally and up to three buttons, either
// application-modal or as a sheet on a window. It is one face of the error road (RKErrorPresenter): an
// alert with only its default button is a failure, shown over the window it belongs to or the one in
// front, else as a desktop notice, else as an alert of its own; one with more buttons is a question over
// that window. Main thread only.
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
    const Presenter &presenter() const { return mPresenter; }
    // The alert the standard presenter shows, run until a button is pressed; answers its code.
    static int runAlert(const Alert &alert);
    // The same alert built but not run, owned by its window (none: the caller's): for callers that show
    // it without waiting.
    static QMessageBox *makeAlert(const Alert &alert);
    // The code of the alert's button that closed it.
    static int codeOfButton(const QMessageBox &box, const QAbstractButton *clicked);
    // The question built but not shown, over the window given (none: of its own).
    static QMessageBox *makeQuestion(const RKQuestion &question, QWidget *window);
    // What the person answered to a question made by makeQuestion.
    static RKAnswer answerOf(const QMessageBox &box);

private:
    RKErrorHandler() = default;

    int mReturnCode = kDefaultReturn;
    Presenter mPresenter;
};
