/*
 * Offers the export and trim commands for the movie document on screen and carries them out. Both
 * take the engine's active document, go no further unless it is a loaded movie, and pass its
 * export path to a handler. Trimming keeps one handler, which calls back here for its source and
 * destination paths and to report its end. Export takes a handler anew each time and holds the
 * window pool paused while it runs.
 */
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKWindowState.h"
#include "Document/RKMovieDocument.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKCustomMovieTrimHandler.h"
#include "UI/Editor/RKMainWindowNotifications.h"
#include "UI/Editor/RKVideoExportHandler.h"
#include "UI/Editor/RKWindowPool.h"
#include "UI/PolishedWindow.h"

#include <QAction>
#include <QKeySequence>

namespace {

const QString kIsHazardousComponentsVerifiedForWebCamAction =
    QStringLiteral("IsHazardousComponentsVerifiedForWebCamAction");

// Null when there is no active document or when it is not a movie, so callers test the result
// before using it.
std::shared_ptr<RKMovieDocument> activeMovieDocument()
{
    return std::dynamic_pointer_cast<RKMovieDocument>(RKEngine::sharedEngine()->getActiveDocument());
}

} // namespace

void RKMainUIController::installMovieItemsIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    // Only a movie that plays is on screen to act on.
    const auto movieShown = [this](const QAction *) {
        const auto document = activeMovieDocument();
        return document && document->isLoaded() && RKWindowState::isKeyWindowWithoutSheet(mWindow);
    };
    menu.addItem(
        M::File, QStringLiteral("exportVideo:"), platform::localized(QStringLiteral("ExportVideoTitle")),
        [this](QAction *) { exportVideoWithShowFormats(true); }, movieShown, 0,
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    menu.addItem(
        M::File, QStringLiteral("trimVideoUsingQuickTime:"),
        platform::localized(QStringLiteral("TrimVideoTitle")),
        [this](QAction *) { trimVideoUsingQuickTime(); }, movieShown, 0,
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
}

void RKMainUIController::trimVideoUsingQuickTime()
{
    // Checked again here: a key fires without the menu's check.
    const auto document = activeMovieDocument();
    if (!document || !document->isLoaded())
        return;
    // Made at the first trim and used again afterwards; from then on just the movie's path
    // changes.
    if (!mMovieTrimHandler) {
        mMovieTrimHandler = RKCustomMovieTrimHandler::movieTrimHandler();
        mMovieTrimHandler->setDataSource(this);
        mMovieTrimHandler->setDelegate(this);
    }
    mMovieTrimHandler->setMovieURL(document->movieExportPath());
    mMovieTrimHandler->showTrimmingAgent();
}

// The trimmer's question goes back to the handler held here, not to the one passed in. Without a
// handler the answer is an empty path.
QString RKMainUIController::documentURLForTrimmer(RKMovieTrimHandler *, const QString &movieURL)
{
    return mMovieTrimHandler ? mMovieTrimHandler->sourceTrimURLForDocumentURL(movieURL) : QString();
}

QString RKMainUIController::movieDestinationURLForTrimmer(RKMovieTrimHandler *, const QString &documentURL)
{
    return RKCustomMovieTrimHandler::destinationTrimURLForDocumentURL(documentURL);
}

// A failed or abandoned trim posts nothing. The notification goes through onMainThread, so its
// observers need not care on which thread the trimmer reports.
void RKMainUIController::trimmingDidEndForTrimmer(RKMovieTrimHandler *, bool success, const QString &)
{
    // The trimmed copy is the library's newest document; the application comes forward to show it.
    if (success)
        platform::onMainThread(
            [] { platform::NotificationCenter::defaultCenter().post(kActivateRavikNotification); });
}

void RKMainUIController::applicationWillTerminate()
{
    // The camera commands check for incompatible components again at their next use.
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(false, kIsHazardousComponentsVerifiedForWebCamAction);
    // Written out at once, because the application is about to end.
    defaults.synchronize();
    RKMovieTrimHandler::clipTrimmerSetEnabled(false);
}

// showFormats is passed on to the export handler; the menu item calls with true.
void RKMainUIController::exportVideoWithShowFormats(bool showFormats)
{
    const auto document = activeMovieDocument();
    if (!document || !document->isLoaded())
        return;
    // The pause is lifted by the last line alone, so a return added in between would leave the
    // pool paused.
    RKWindowPool::sharedWindowPool()->setPaused(true);
    mExportHandler = RKVideoExportHandler::exportHandler();
    // The path, window, formats and tags are set before exportVideo, which starts work with them.
    mExportHandler->setVideoURL(document->movieExportPath());
    mExportHandler->setBaseWindow(mWindow);
    mExportHandler->setShowFormats(showFormats);
    mExportHandler->setTags(document->tagNames());
    mExportHandler->exportVideo();
    RKWindowPool::sharedWindowPool()->setPaused(false);
}
