#pragma once

#include "Helper/RKDocumentPathGenerator.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class RKCapturedDocument;
class RKDatabaseInterface;

namespace platform {
class UserDefaults;
}

// Saves captures and recordings into the library while the main application is away: each becomes a
// document package in the library and, when the library database exists, a row in it. A capture that
// cannot become both (package and, with a database, its row) is kept as a picture in the pictures folder at
// once and the person told where: the capture exists nowhere else, and a library that refuses it now
// gives no reason to think it would take it later. Nothing half-made stays in the library. A recording
// that cannot be saved is handed back to the caller, for the main application. Main thread only.
class RKDocumentSaveHandler {
public:
    // The library's state as preparing found it.
    enum class LibraryState {
        Unprepared,
        // The database file exists and is open: every document gets its row.
        WithDatabase,
        // No database yet: packages only; the main application builds the rows from them when it starts.
        PackagesOnly,
        // A database that cannot take rows (unreadable, of a newer version, or only its backup copy, which
        // the main application would restore without these packages): nothing is saved here.
        Unusable,
    };

    explicit RKDocumentSaveHandler(platform::UserDefaults &defaults);
    ~RKDocumentSaveHandler();
    RKDocumentSaveHandler(const RKDocumentSaveHandler &) = delete;
    RKDocumentSaveHandler &operator=(const RKDocumentSaveHandler &) = delete;

    void prepareForSaving();
    void setDocumentsNameList(const QStringList &names) { mPathGenerator.setDocumentNamesList(names); }
    // Saves each capture as an image document, in order, and answers the captures that are kept nowhere:
    // neither in the library nor, after it refused them, in the pictures folder (the person was told).
    // Results without a picture are left out with a log line: there is nothing to keep.
    QVariantList saveCapturedImageInfo(const QVariantList &results);
    // Told of each capture as it gets further: its package moved into the library (path: the package),
    // then the capture whole in the library, or else kept in the pictures folder (path: the file).
    enum class CaptureStep { PackageInLibrary, InLibrary, InPicturesFolder };
    using CaptureStepHandler =
        std::function<void(const QVariantMap &info, CaptureStep step, const QString &path)>;
    void setCaptureStepHandler(CaptureStepHandler handler) { mCaptureStep = std::move(handler); }
    QString generateMovieDocumentPath();
    static QString generateMoviepathFromDocumentPath(const QString &documentPath);
    // Completes the package a recording was written into and adds its row; false when the recording must
    // go to the main application instead (its movie is left where it is).
    [[nodiscard]] bool saveMovieDoumentWithInfo(const QVariantMap &info);
    void endSaving();

    bool copyToClipBoard() const { return mCopyToClipBoard; }
    void setCopyToClipBoard(bool copy) { mCopyToClipBoard = copy; }
    bool shouldDownscaleImageWhileExporting() const { return mShouldDownscaleImageWhileExporting; }
    void setShouldDownscaleImageWhileExporting(bool scale) { mShouldDownscaleImageWhileExporting = scale; }

    LibraryState libraryState() const { return mLibraryState; }
    RKDocumentPathGenerator &pathGenerator() { return mPathGenerator; }
    // Where packages are written before they are moved into the library in one step.
    QString stagingFolder() const;

private:
    std::shared_ptr<RKCapturedDocument> getCapturedDocumentWithInfo(const QVariantMap &info) const;
    enum class Saved {
        Yes,
        // The package could not be written into the library (its disk or folders take none).
        PackageNotWritten,
        // Written, but the database did not list it: it was taken out again.
        RowRefused,
    };
    [[nodiscard]] Saved saveCapturedDocument(RKCapturedDocument &document, const QVariantMap &info);
    // Inserts the row; answers its key (null without a database), and false when the insert failed.
    bool addRow(QVariantMap &record, QString &key);
    void storeLastSavedDocument(const QString &key, int mediaType);
    void addToclipBoard(const QList<std::shared_ptr<RKCapturedDocument>> &documents);
    // Keeps the document's picture in the pictures folder; the file, or empty when it could not be kept
    // there either.
    QString keepOutsideTheLibrary(const RKCapturedDocument &document);
    void tell(const QVariantMap &info, CaptureStep step, const QString &path = {}) const;

    platform::UserDefaults &mDefaults;
    RKDocumentPathGenerator mPathGenerator;
    std::shared_ptr<RKDatabaseInterface> mDatabase;
    LibraryState mLibraryState = LibraryState::Unprepared;
    bool mCopyToClipBoard = false;
    bool mShouldDownscaleImageWhileExporting = false;
    CaptureStepHandler mCaptureStep;
};
