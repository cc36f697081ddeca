#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Turns a library result code into an alert on the caller's window and tells the caller when it has
// ended. Each request keeps its own caller and type, and a request that finds another modal window up
// waits for it instead of being dropped: every code that alerts is shown, and its caller always hears
// back. Main thread only.
class RKOrganizeErrorHandler : public QObject {
    Q_OBJECT

public:
    // The return code of the alert and the caller's own error type.
    using Finished = std::function<void(int returnCode, int errorType)>;
    struct Texts {
        QString title;
        QString message;
    };

    static RKOrganizeErrorHandler *sharedOrganizerErrorHandler();

    // The alert's texts for a code (the library location filled in where the message names it); none for
    // the two success codes.
    static std::optional<Texts> textsForCode(qint64 code, const QString &libraryLocation);
    static bool isSuccess(qint64 code) { return code == 0 || code == 101; }

    // Shows the alert for the code on the window (application-modal without one) once nothing else modal
    // is up, with the detail (what failed) on a line of its own under the message. Success codes show
    // nothing and call nothing.
    void putupErrorSheetWithErrorCode(qint64 code, QWidget *window, int errorType, Finished finished,
                                      const QString &detail = {});
    int pendingAlerts() const { return int(mQueue.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Request {
        Texts texts;
        QPointer<QWidget> window;
        int errorType = 0;
        Finished finished;
    };
    RKOrganizeErrorHandler() = default;
    void showNext();
    // The modal window that is in the way, if any.
    QWidget *blockingModal() const;

    QList<Request> mQueue;
    bool mShowing = false;
    bool mScheduled = false;
    QPointer<QWidget> mWaitingFor;
};
