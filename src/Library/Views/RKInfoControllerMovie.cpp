/*
 * Fills in a movie's pixel size and duration where the library does not hold them yet. Two
 * notifications lead here, one for a document becoming active and one for an import reporting a
 * document's key; both move to the main thread and end in updateMovieInfo. That method stores just
 * the missing values and refreshes the panel's labels when the movie is the single document shown.
 * Tagging the movie's file is a separate path, and the one that reports a failure to the user
 * rather than to the log.
 */
#include "Library/Views/RKInfoController.h"

#include "Document/RKDocumentInfo.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKMovieDocument.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKUtilities.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKMovie.h"

#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcInfoMovie, "ravik.library.info.movie")

// The import that reports each document it took into the library by its key.
constexpr int kImportProgressType = 0;

// Two codes, 0 and 101, count as stored; the callers log any other value together with the
// document's name.
bool succeeded(int result)
{
    return result == 0 || result == 101;
}

} // namespace

void RKInfoController::observeMovieInfo()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    // The blocks handed to the main thread may run after the controller is gone; the guarded
    // pointer is null by then and the block does nothing.
    QPointer<RKInfoController> self(this);
    // A movie that became the active document has loaded: it is the one opened, whatever its row.
    center.addObserver(
        kSetActiveDocumentNotification, nullptr,
        [self](const platform::Notification &notification) {
            // Kept as a bare address for comparison and not dereferenced. If another document has
            // become active before the block runs, the addresses differ and nothing is updated.
            const void *object = notification.object;
            platform::onMainThread([self, object] {
                const auto active = RKEngine::sharedEngine()->getActiveDocument();
                if (self && active && active.get() == object)
                    self->updateMovieInfo(active);
            });
        },
        this);
    center.addObserver(
        kProgressNotification, nullptr,
        [self](const platform::Notification &notification) {
            const QVariantMap &info = notification.userInfo;
            // The test for presence matters: a missing value converts to 0, which equals
            // kImportProgressType, so progress without a type would pass for an import.
            if (!info.contains(KProgressType) || info.value(KProgressType).toInt() != kImportProgressType)
                return;
            const QString key = info.value(kDocumentKey).toString();
            if (key.isEmpty())
                return;
            platform::onMainThread([self, key] {
                if (self)
                    self->updateMovieInfo(RKOrganizerHandler::sharedOrganizerHandler()->documentForKey(key));
            });
        },
        this);
}

void RKInfoController::updateMovieInfo(const std::shared_ptr<RKDocument> &document)
{
    // The cast gives null both for a null document and for one that is no movie, so callers pass
    // on whatever they found.
    const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document);
    if (!movie || movie->documentKey().isEmpty())
        return;
    const QString key = movie->documentKey();
    const QString file = movie->moviePath();
    // Nothing is known of a movie whose file is gone; its row keeps waiting for the file.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Labels are touched only when exactly one document is selected and its key is this movie's;
    // otherwise they would describe another document.
    const bool shown = mInfoView && mDocList.size() == 1 && mDocList.first()->documentKey() == key;
    RKDocumentInfo &info = movie->documentInfo();
    if (info.documentSize().isEmpty()) {
        const QSizeF size = movie->documentSize();
        // A movie that reports no size leaves the result at 0: nothing is stored, nothing is
        // logged, and a later call tries again.
        const int result = size.isEmpty() ? 0 : info.updateDocumentSize(size, key);
        if (!succeeded(result))
            qCWarning(lcInfoMovie) << "the size of" << movie->documentName() << "was not stored:" << result;
        else if (shown && !size.isEmpty()) {
            mDocSize->setText(pixelSizeText(size));
            updateFileSizeForDocument(movie);
        }
    }
    if (movie->durationString().isEmpty()) {
        const QString duration = RKMovie::movieDurationString(file);
        // The document and the label take the duration before the library row does, so they show
        // it even when storing it fails below.
        movie->setDurationString(duration);
        if (shown)
            mDocDuration->setText(duration);
        const int result =
            RKOrganizerHandler::sharedOrganizerHandler()->updateDocumentDurationString(duration, key);
        if (!succeeded(result))
            qCWarning(lcInfoMovie) << "the duration of" << movie->documentName()
                                   << "was not stored:" << result;
    }
}

void RKInfoController::tagMovieFile(const std::shared_ptr<RKDocument> &document)
{
    const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document);
    if (!movie)
        return;
    platform::Error error;
    // No error with a refusal: this system keeps no file tags at all.
    if (movie->appendTagsToURL(QUrl::fromLocalFile(movie->moviePath()), &error) || !error)
        return;
    // Both values go into one arg() call, which fills the places in a single pass; a movie name
    // containing "%2" is therefore left as it is.
    platform::presentError(platform::localized(QStringLiteral("Info_Movie_Tags_Failed_Title")),
                           platform::localized(QStringLiteral("Info_Movie_Tags_Failed_Msg"))
                               .arg(movie->documentName(), error.localizedDescription()),
                           infoView());
}
