#pragma once

#include "UI/Editor/RKMovieTrimHandler.h"

// The library's side of a trim: the new movie document's package and the movie file in it, and the
// package made a library document when the helper wrote the trimmed copy into it. Packages this side made
// for a request that failed are removed; nothing else is ever removed or taken, whatever path the helper
// names.
class RKCustomMovieTrimHandler : public RKMovieTrimHandler {
    Q_OBJECT

public:
    // The creation type of trimmed copies.
    static constexpr int kTrimmedDocumentType = 5;

    static std::shared_ptr<RKCustomMovieTrimHandler> movieTrimHandler();
    static std::shared_ptr<RKCustomMovieTrimHandler> movieTrimHandlerWithURL(const QString &url,
                                                                             bool showTrimmer);
    using RKMovieTrimHandler::RKMovieTrimHandler;

    // A new package in the library's movies, with the folder its movie goes into.
    QString sourceTrimURLForDocumentURL(const QString &documentURL);
    static QString destinationTrimURLForDocumentURL(const QString &documentURL);

    void didCompleteTrimWithSuccess(bool success, const QString &documentURL) override;
};
