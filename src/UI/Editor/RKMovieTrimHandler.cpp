/*
 * Links this program to the trim helper and carries one movie at a time through a trim. A request
 * first tries the helper's registered name, then starts the helper and polls the name on a timer
 * until a link is made or the wait runs out. Once linked, the movie is sent, and the helper calls
 * back through the operations exported here to get a document package, to report the result or to
 * quit the application. Packages handed out are noted in mPreparedDocuments, which also tells
 * whether a dying link took an unfinished trim with it.
 */
#include "UI/Editor/RKMovieTrimHandler.h"

#include "ClipTrimmer/RKMovieTrimXPCProtocols.h"
#include "Platform/Foundation/ChildProcess.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTrim, "ravik.editor.trim")

namespace {

// Also the unit of the time-out: connectWhenRegistered multiplies it by the number of tries.
constexpr int kConnectIntervalMs = 100;

// A function-local static is built on first use, so it does not depend on the order in which
// globals are set up. The reference lets the setter write through it, for all handlers at once.
QString &programOverride()
{
    static QString path;
    return path;
}

std::function<void()> &terminateAction()
{
    static std::function<void()> action;
    return action;
}

// The helper this program started; it is stopped when the application quits.
platform::ChildProcess &startedHelper()
{
    static platform::ChildProcess process;
    return process;
}

} // namespace

RKMovieTrimHandler::RKMovieTrimHandler(const QString &movieURL, bool showTrimmer) : mMovieURL(movieURL)
{
    mConnectTimer.setInterval(kConnectIntervalMs);
    connect(&mConnectTimer, &QTimer::timeout, this, [this] { connectWhenRegistered(); });
    if (showTrimmer)
        showTrimmingAgent();
}

RKMovieTrimHandler::~RKMovieTrimHandler()
{
    if (mTrimmerConnection)
        mTrimmerConnection->invalidate();
}

// The path set in code wins over the environment variable, which wins over the application's
// folder. Setting an empty path brings the other two back.
QString RKMovieTrimHandler::trimmerProgram()
{
    if (!programOverride().isEmpty())
        return programOverride();
    if (qEnvironmentVariableIsSet("RAVIK_CLIPTRIMMER_PATH"))
        return qEnvironmentVariable("RAVIK_CLIPTRIMMER_PATH");
    return QDir(QCoreApplication::applicationDirPath()).filePath(kClipTrimmerExecutableName);
}

void RKMovieTrimHandler::setTrimmerProgram(const QString &path)
{
    programOverride() = path;
}

void RKMovieTrimHandler::setTerminateAction(std::function<void()> action)
{
    terminateAction() = std::move(action);
}

// Looks at the process this program started, not at the registered name, so callers try the name
// first. Otherwise a second helper could be started beside one left by an earlier run.
bool RKMovieTrimHandler::clipTrimmerSetEnabled(bool flag)
{
    platform::ChildProcess &helper = startedHelper();
    if (!flag)
        return helper.stop(3000);
    if (helper.isRunning())
        return true;
    if (!helper.start(trimmerProgram(), {}, 5000)) {
        qCWarning(lcTrim) << "the trim helper" << trimmerProgram()
                          << "cannot be started:" << helper.errorString();
        return false;
    }
    return true;
}

bool RKMovieTrimHandler::isConnected() const
{
    return mTrimmerConnection && mTrimmerConnection->isValid();
}

void RKMovieTrimHandler::showTrimmingAgent()
{
    showTrimmingUI_Mavericks();
}

void RKMovieTrimHandler::showTrimmingUI_Mavericks()
{
    if (isConnected()) {
        sendBeginRequest();
        return;
    }
    mTrimmerConnection.reset();
    // A helper already running (left by an earlier run) is used as it is.
    mConnectAttempts = 0;
    // The timer is not yet running on a first request, so a failed try here stays silent and leads
    // on to starting the helper.
    connectWhenRegistered();
    // With a link made, connectWhenRegistered has already sent the movie.
    if (isConnected())
        return;
    if (!clipTrimmerSetEnabled(true)) {
        reportUnreachable();
        return;
    }
    mConnectTimer.start();
}

void RKMovieTrimHandler::connectWhenRegistered()
{
    ++mConnectAttempts;
    std::shared_ptr<platform::IpcConnection> connection =
        platform::IpcConnection::connectToName(kClipTrimmerServiceName);
    if (!connection) {
        // A helper that has exited will not register any more, so the wait ends early instead of
        // running to the time-out.
        const bool helperEnded = mConnectTimer.isActive() && !startedHelper().isRunning();
        // Tries stand in for elapsed time: at 100 ms each, try 200 gives 20000, which is not yet
        // over the limit, and try 201 gives up.
        if (mConnectTimer.isActive() &&
            (helperEnded || mConnectAttempts * kConnectIntervalMs > kHelperStartTimeoutMs)) {
            mConnectTimer.stop();
            reportUnreachable();
        }
        return;
    }
    // Stopped before linking, so that no later tick makes a second connection over this one.
    mConnectTimer.stop();
    auto root = std::make_shared<platform::IpcExportedObject>();
    QPointer<RKMovieTrimHandler> self(this);
    // Answered within the call, because the helper needs the package and the movie path to go on.
    // The handler is held weakly, as the exported object can outlive it.
    root->addOperation(kCreateNewDocumentForMovieURL, 1, [self](const QVariantList &arguments) {
        if (!self)
            return platform::IpcExportedObject::failure(QStringLiteral("no trim request"));
        const QVariantList answer = self->createNewDocumentForMovieURL(arguments.value(0).toString());
        return answer.isEmpty() ? platform::IpcExportedObject::failure(QStringLiteral("no document"))
                                : QVariant(answer);
    });
    // Both are answered first and carried out from the event loop, outside the link's own work.
    root->addOperation(kTerminate, 0, [self](const QVariantList &) {
        QTimer::singleShot(0, self, [self] { self->terminate(); });
        return QVariant(true);
    });
    root->addOperation(kDidCompleteTrimWithSuccess, 2, [self](const QVariantList &arguments) {
        const bool success = arguments.value(0).toBool();
        const QString document = arguments.value(1).toString();
        QTimer::singleShot(
            0, self, [self, success, document] { self->didCompleteTrimWithSuccess(success, document); });
        return QVariant(true);
    });
    // Set before the movie is sent, so the operations are in place when the helper starts calling
    // back.
    connection->setRootObject(root);
    connection->setProtocol(kMovieTrimXPCHelperProtocol);
    connect(connection.get(), &platform::IpcConnection::connectionDidDie, this, [this] {
        // Cleared for the next request, once the link has finished reporting. A request the helper took
        // with it has failed: the packages made for it go.
        QTimer::singleShot(0, this, [this] {
            // A new request may have replaced the link before this runs, and a valid one must
            // stay.
            if (mTrimmerConnection && !mTrimmerConnection->isValid())
                mTrimmerConnection.reset();
            if (!mPreparedDocuments.isEmpty())
                didCompleteTrimWithSuccess(false, {});
        });
    });
    mTrimmerConnection = std::move(connection);
    sendBeginRequest();
}

// A refused movie also ends the link, so the next request begins with a fresh one.
bool RKMovieTrimHandler::sendBeginRequest()
{
    const platform::IpcReply reply = mTrimmerConnection->call(kBeginTrimmingForMovieBookmark, {mMovieURL});
    if (reply)
        return true;
    qCWarning(lcTrim) << "the trim helper refused the movie:" << reply.error;
    mTrimmerConnection->invalidate();
    reportUnreachable();
    return false;
}

void RKMovieTrimHandler::reportUnreachable()
{
    platform::presentError(platform::localized(QStringLiteral("QUICKTIME_PLAYER_NOT_FOUND_TITLE")),
                           platform::localized(QStringLiteral("QUICKTIME_PLAYER_NOT_FOUND_MSG")));
}

// An empty list means no package could be made, and the helper gets a failure. The package is
// noted before its movie path is asked for, so it is already known to the clean-up.
QVariantList RKMovieTrimHandler::createNewDocumentForMovieURL(const QString &movieURL)
{
    if (!mDataSource)
        return {};
    const QString document = mDataSource->documentURLForTrimmer(this, movieURL);
    if (document.isEmpty())
        return {};
    mPreparedDocuments.append(document);
    return {document, mDataSource->movieDestinationURLForTrimmer(this, document)};
}

void RKMovieTrimHandler::terminate()
{
    if (terminateAction())
        terminateAction()();
    else
        QCoreApplication::quit();
}

// Passes the result on and leaves the list of prepared packages alone; a subclass that overrides
// this clears it with clearPreparedDocuments.
void RKMovieTrimHandler::didCompleteTrimWithSuccess(bool success, const QString &documentURL)
{
    if (mDelegate)
        mDelegate->trimmingDidEndForTrimmer(this, success, documentURL);
}
