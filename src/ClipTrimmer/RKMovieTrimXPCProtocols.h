#pragma once

#include <QString>
#include <QStringList>

// The link between the main application and the trim helper. The helper registers the name; the main
// application connects, and each side serves the other's calls on the same connection. Locations cross as
// absolute paths.
//
// Calls wait for their answer for at most the link's time-out, and a trim takes as long as the person
// likes, so the begin request is answered at once and the trim's result comes back later as a call of the
// main application's "didCompleteTrimWithSuccess" (success, document path or "").
inline const QString kClipTrimmerServiceName = QStringLiteral("K9PLX3QW7B.com.brightfold.Ravik.ClipTrimmer");
inline const QString kClipTrimmerExecutableName = QStringLiteral("ClipTrimmer");

// Served by the helper: (movie path) → true.
inline const QString kBeginTrimmingForMovieBookmark = QStringLiteral("beginTrimmingForMovieBookmark");
inline const QStringList kMovieTrimXPCHelperProtocol = {kBeginTrimmingForMovieBookmark};

// Served by the main application: (movie path) → [document path, movie destination path]; () → nothing;
// (success, document path) → nothing.
inline const QString kCreateNewDocumentForMovieURL = QStringLiteral("createNewDocumentForMovieURL");
inline const QString kTerminate = QStringLiteral("terminate");
inline const QString kDidCompleteTrimWithSuccess = QStringLiteral("didCompleteTrimWithSuccess");
inline const QStringList kMovieTrimXPCHandlerProtocol = {kCreateNewDocumentForMovieURL, kTerminate,
                                                         kDidCompleteTrimWithSuccess};
