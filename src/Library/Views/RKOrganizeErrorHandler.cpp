/*
 * Queues alerts for library result codes and shows them one at a time from the event loop.
 * putupErrorSheetWithErrorCode looks up the texts and queues a request, and showNext takes
 * requests off in the order they came. If a modal window is up, showNext stops and watches it
 * through eventFilter, which starts the queue again when that window goes.
 */
#include "Library/Views/RKOrganizeErrorHandler.h"

#include "Library/RKPackageController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorHandler.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcOrganizeErrors, "ravik.library.alerts")
} // namespace

RKOrganizeErrorHandler *RKOrganizeErrorHandler::sharedOrganizerErrorHandler()
{
    // Only the pointer is static: the handler is never deleted, so no destructor runs at exit.
    static RKOrganizeErrorHandler *handler = new RKOrganizeErrorHandler;
    return handler;
}

std::optional<RKOrganizeErrorHandler::Texts>
RKOrganizeErrorHandler::textsForCode(qint64 code, const QString &libraryLocation)
{
    if (isSuccess(code))
        return std::nullopt;
    const auto texts = [](const char *title, const char *message) {
        return Texts{platform::localized(QString::fromLatin1(title)),
                     platform::localized(QString::fromLatin1(message))};
    };
    // Several codes may share one text. Codes 3, 8, 10 and 14 also get the library location put
    // into the message: for 14, the place marker in the open error's message is replaced by that
    // path.
    switch (code) {
    case 3:
    case 8:
    case 10: {
        Texts found = texts("Database Readonly error title", "Database Readonly error message");
        found.message = found.message.arg(libraryLocation);
        return found;
    }
    case 7:
    case 13:
        return texts("Database diskfull error title", "Database diskfull error message");
    case 14: {
        Texts found = texts("Database open error title", "Database open error message");
        found.message = found.message.arg(libraryLocation);
        return found;
    }
    case -1:
        return texts("MovieDiskFullErrorTitle", "MovieDiskFullErrorMessage");
    case -2:
        return texts("DocumentSave error title", "DocumentSave error message");
    case -3:
        return texts("Import error title", "Import error message");
    default:
        // Every other code is a database failure too, the ones the table does not name included.
        return texts("Database error title", "Database error message");
    }
}

void RKOrganizeErrorHandler::putupErrorSheetWithErrorCode(qint64 code, QWidget *window, int errorType,
                                                          Finished finished, const QString &detail)
{
    const QString location = platform::UserDefaults::standardUserDefaults().stringForKey(kPackageLocationKey);
    std::optional<Texts> texts = textsForCode(code, location);
    if (!texts)
        return;
    if (!detail.isEmpty())
        texts->message += QStringLiteral("\n\n") + detail;
    // The window is held by a QPointer, so one that is deleted while the request waits reads as
    // null later.
    mQueue.append({*texts, window, errorType, std::move(finished)});
    // Shown from the event loop, so the caller goes on at once and hears back when the alert ends.
    if (!mScheduled) {
        // One timer serves a whole burst: three errors reported in one pass start it once, and
        // showNext then works through the three requests.
        mScheduled = true;
        QTimer::singleShot(0, this, [this] {
            mScheduled = false;
            showNext();
        });
    }
}

QWidget *RKOrganizeErrorHandler::blockingModal() const
{
    return QApplication::activeModalWidget();
}

void RKOrganizeErrorHandler::showNext()
{
    // The alert call returns only with its answer, and events may run meanwhile. A timer firing
    // then finds mShowing set and leaves, and this loop picks up what was added once the alert
    // ends.
    while (!mShowing && !mQueue.isEmpty()) {
        if (QWidget *modal = blockingModal()) {
            // Wait for the sheet or modal window to go, then show what waits.
            if (mWaitingFor != modal) {
                // Another modal window is now in front, so the filter moves to it and only one
                // window is watched at a time.
                if (mWaitingFor)
                    mWaitingFor->removeEventFilter(this);
                mWaitingFor = modal;
                modal->installEventFilter(this);
            }
            return;
        }
        Request request = mQueue.takeFirst();
        mShowing = true;
        qCWarning(lcOrganizeErrors).noquote()
            << "Error shown:" << request.texts.title << "-" << request.texts.message;
        // A hidden or deleted window cannot carry the alert, which is then shown without one.
        QWidget *window = request.window && request.window->isVisible() ? request.window.data() : nullptr;
        const int code = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            request.texts.title, request.texts.message, platform::localized(QStringLiteral("OK")), {}, {},
            window);
        // Cleared before the callback, so alerts are not held up if the callback runs an event
        // loop of its own.
        mShowing = false;
        if (request.finished)
            request.finished(code, request.errorType);
    }
}

bool RKOrganizeErrorHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mWaitingFor && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) {
        mWaitingFor->removeEventFilter(this);
        mWaitingFor = nullptr;
        // Put off to the event loop, because the modal window is still in the middle of closing
        // when this event arrives.
        QTimer::singleShot(0, this, [this] { showNext(); });
    }
    return QObject::eventFilter(watched, event);
}
