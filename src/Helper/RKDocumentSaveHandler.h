#pragma once

#include "Helper/RKDocumentPathGenerator.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class RKCapturedDocument;
class RKDatabaseInterface;

namespace platform {
class UserDefaults;
}

// Saves captures and recordings into the library while the main application is away: each becomes a
// document package in the library and, when the library database exists, a row in it. A capture that
// cannot become both (package and, with a database, its row) is handed back to the caller, which keeps it
// for the main application, unless its package could not be written at all: the main application could
// not write it either, so its picture is kept in the pictures folder and the person told where. Nothing
// half-made stays in the library. Main thread only.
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
    // Saves each capture as an image document, in order, and answers the captures that were not saved
    // (they must go to the main application instead); one whose package could not be written is kept as
    // a picture file instead. Results without a picture are left out with a log
    // line: there is nothing to keep.
    QVariantList saveCapturedImageInfo(const QVariantList &results);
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
    [[nodiscard]] Saved saveCapturedDocument(RKCapturedDocument &document);
    // Inserts the row; answers its key (null without a database), and false when the insert failed.
    bool addRow(QVariantMap &record, QString &key);
    void storeLastSavedDocument(const QString &key, int mediaType);
    void addToclipBoard(const QList<std::shared_ptr<RKCapturedDocument>> &documents);

    platform::UserDefaults &mDefaults;
    RKDocumentPathGenerator mPathGenerator;
    std::shared_ptr<RKDatabaseInterface> mDatabase;
    LibraryState mLibraryState = LibraryState::Unprepared;
    bool mCopyToClipBoard = false;
    bool mShouldDownscaleImageWhileExporting = false;
};
