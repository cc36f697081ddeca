/*
 * Gives a trim a new package to write into and turns the result into a library document. One
 * method makes the package and its movie folder, another names the movie file in it, and the
 * completion method checks that file, removes what is of no use and passes the outcome to the base
 * class.
 */
#include "UI/Editor/RKCustomMovieTrimHandler.h"

#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "Library/RKOrganizerHandler.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTrim)

std::shared_ptr<RKCustomMovieTrimHandler> RKCustomMovieTrimHandler::movieTrimHandler()
{
    return std::make_shared<RKCustomMovieTrimHandler>();
}

std::shared_ptr<RKCustomMovieTrimHandler>
RKCustomMovieTrimHandler::movieTrimHandlerWithURL(const QString &url, bool showTrimmer)
{
    return std::make_shared<RKCustomMovieTrimHandler>(url, showTrimmer);
}

// The argument is not used: each call asks the organizer for a new document path. An empty answer
// means that the movie's folder could not be made.
QString RKCustomMovieTrimHandler::sourceTrimURLForDocumentURL(const QString &)
{
    const QString document = RKOrganizerHandler::sharedOrganizerHandler()->newDocumentPath(true);
    const QString movie = RKOrganizerHandler::movieDocumentPath(document);
    if (!QDir().mkpath(QFileInfo(movie).path())) {
        qCWarning(lcTrim) << "the folder for the trimmed movie cannot be made in" << document;
        return {};
    }
    return document;
}

QString RKCustomMovieTrimHandler::destinationTrimURLForDocumentURL(const QString &documentURL)
{
    return RKOrganizerHandler::movieDocumentPath(documentURL);
}

void RKCustomMovieTrimHandler::didCompleteTrimWithSuccess(bool success, const QString &documentURL)
{
    // Copied before the list is cleared, since the check and the removal below still need it.
    const QStringList prepared = preparedDocuments();
    clearPreparedDocuments();
    const bool ours = !documentURL.isEmpty() && prepared.contains(documentURL);
    if (success && !ours)
        qCWarning(lcTrim) << "the trim helper named a document this side did not make:" << documentURL;
    // A missing file has size 0, so an absent or empty movie counts as a failure even when success
    // was reported.
    const bool made = success && ours && QFileInfo(destinationTrimURLForDocumentURL(documentURL)).size() > 0;
    // Every package of the request that holds no result goes, however the helper answered.
    for (const QString &package : prepared)
        if (!(made && package == documentURL))
            QDir(package).removeRecursively();
    QString result;
    if (made) {
        // The engine names the document after its package, and may move it to a name of its own.
        RKEngine *engine = RKEngine::sharedEngine();
        engine->createMovieDocumentFromPath(documentURL, kTrimmedDocumentType);
        const auto document = engine->getActiveDocument();
        result = document ? document->documentPath() : documentURL;
    }
    // The base class gets the checked outcome, with an empty path on failure.
    RKMovieTrimHandler::didCompleteTrimWithSuccess(made, result);
}
