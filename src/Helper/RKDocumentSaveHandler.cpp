#include "Helper/RKDocumentSaveHandler.h"

#include "Document/RKDocumentKeys.h"
#include "Engine/RKKeptCapture.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCapturedDocument.h"
#include "Helper/RKDocumentCopyToClipBoardOperation.h"
#include "Helper/RKDummyMovieDocument.h"
#include "Helper/RKHelperFiles.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKPictureDraft.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VersionComparator.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

// Inside the library package, beside Images and Videos, where no reader of the library looks.
const QString kStagingFolderName = QStringLiteral(".HelperSaving");

QString packageName(const QString &packagePath)
{
    return QFileInfo(packagePath).completeBaseName();
}

} // namespace

RKDocumentSaveHandler::RKDocumentSaveHandler(platform::UserDefaults &defaults)
    : mDefaults(defaults), mPathGenerator(defaults), mDatabase(RKDatabaseInterface::sharedDatabaseInterface())
{
}

RKDocumentSaveHandler::~RKDocumentSaveHandler() = default;

QString RKDocumentSaveHandler::stagingFolder() const
{
    return mPathGenerator.libraryLocation() + QLatin1Char('/') + kStagingFolderName;
}

void RKDocumentSaveHandler::prepareForSaving()
{
    if (!mDefaults.objectForKey(kPackageLoaction).isValid()) {
        mDefaults.setObject(
            QStringLiteral("%1/%2").arg(QDir::home().filePath(kLibraryPackageFolder), kLibraryPackageName),
            kPackageLoaction);
        mDefaults.synchronize();
    }
    const QString library = mDefaults.stringForKey(kPackageLoaction);
    // Packages of a save that never finished (the helper was killed) are not captures anyone was told of.
    QDir(stagingFolder()).removeRecursively();

    const QString databaseFolder = QStringLiteral("%1/%2").arg(library, kLibraryDatabaseFolder);
    const QString databasePath = QStringLiteral("%1/%2").arg(databaseFolder, kLibraryDatabaseFileName);
    mLibraryState = LibraryState::PackagesOnly;
    if (!QFileInfo(databasePath).isFile()) {
        // The main application would restore the backup copy and never see packages saved without rows.
        if (QFileInfo(databaseFolder + QLatin1Char('/') + kLibraryDatabaseBackupFileName).isFile()) {
            qCWarning(lcHelper)
                << "the library has only a backup of its database; captures wait for the main "
                   "application";
            mLibraryState = LibraryState::Unusable;
        }
        return;
    }
    // The helper never creates the database, and never writes into one it does not know the form of.
    if (!mDatabase->openDatabaseAtPath(databasePath)) {
        qCWarning(lcHelper) << "cannot open the library database" << databasePath
                            << "; captures wait for the main application";
        mLibraryState = LibraryState::Unusable;
        return;
    }
    const QString version = mDatabase->databaseVersionInfo();
    if (version.isEmpty() || platform::compareVersions(version, kCurrentDatabaseVersion) > 0 ||
        !mDatabase->prepareDatabaseForReadAndWrite()) {
        qCWarning(lcHelper) << "the library database" << databasePath << "(version" << version
                            << ") cannot take rows from the helper; captures wait for the main application";
        mDatabase->closeDatabase();
        mLibraryState = LibraryState::Unusable;
        return;
    }
    mDatabase->raiseKeyCountsAboveStoredKeys();
    mLibraryState = LibraryState::WithDatabase;
}

std::shared_ptr<RKCapturedDocument>
RKDocumentSaveHandler::getCapturedDocumentWithInfo(const QVariantMap &info) const
{
    const QVariant value = info.value(kCapturedImage);
    std::shared_ptr<RKCapturedDocument> document;
    if (value.typeId() == QMetaType::QImage) {
        document = RKCapturedDocument::initWithImage(value.value<QImage>());
        if (document)
            document->setPictureDraft(
                info.value(kCapturedImageDraft).value<std::shared_ptr<RKPictureDraft>>());
    } else if (value.userType() == qMetaTypeId<RKCapturedBitmap>()) {
        document = RKCapturedDocument::initWithImage(value.value<RKCapturedBitmap>().image);
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray data = value.toByteArray();
        document = RKCapturedDocument::initWithPNGData(data);
        if (!document)
            document = RKCapturedDocument::initWithImage(QImage::fromData(data));
    }
    if (!document)
        return nullptr;
    document->setImageScaleFactor(info.contains(kImageScale) ? info.value(kImageScale).toLongLong() : 1);
    document->setDocumentCreationDate(QDateTime::currentDateTime());
    document->setDocumentMediaType(kDocumentMediaTypeImage);
    document->setDocumentType(0);
    return document;
}

QVariantList RKDocumentSaveHandler::saveCapturedImageInfo(const QVariantList &results)
{
    QVariantList unsaved;
    QList<std::shared_ptr<RKCapturedDocument>> saved;
    for (qsizetype index = 0; index < results.size(); ++index) {
        const QVariantMap info = results.at(index).toMap();
        const auto document = getCapturedDocumentWithInfo(info);
        if (!document) {
            qCWarning(lcHelper) << "capture" << index << "holds no picture; nothing to save";
            continue;
        }
        bool inLibrary = false;
        if (mLibraryState == LibraryState::WithDatabase || mLibraryState == LibraryState::PackagesOnly) {
            inLibrary = saveCapturedDocument(*document, info) == Saved::Yes;
        } else {
            qCWarning(lcHelper) << "the library cannot take the capture now; it goes to the pictures folder";
            document->setDocumentName(
                mPathGenerator.documentNameForDocumentWithCreationDate(document->documentCreationDate()));
        }
        if (inLibrary) {
            saved.append(document);
            tell(info, CaptureStep::InLibrary, document->documentPath());
        } else if (const QString file = keepOutsideTheLibrary(*document); !file.isEmpty()) {
            tell(info, CaptureStep::InPicturesFolder, file);
        } else {
            unsaved.append(info);
        }
    }
    if (mCopyToClipBoard && !saved.isEmpty())
        addToclipBoard({saved.last()});
    return unsaved;
}

QString RKDocumentSaveHandler::keepOutsideTheLibrary(const RKCapturedDocument &document)
{
    const QByteArray png = document.pngData();
    return RKKeptCapture::keepOutsideTheLibrary(png.isEmpty() ? document.documentImage() : QImage(), png,
                                                document.documentName());
}

void RKDocumentSaveHandler::tell(const QVariantMap &info, CaptureStep step, const QString &path) const
{
    if (mCaptureStep)
        mCaptureStep(info, step, path);
}

RKDocumentSaveHandler::Saved RKDocumentSaveHandler::saveCapturedDocument(RKCapturedDocument &document,
                                                                         const QVariantMap &info)
{
    const QString path =
        mPathGenerator.documentPathForMediaType(kDocumentMediaTypeImage, document.documentCreationDate());
    if (path.isEmpty())
        return Saved::PackageNotWritten;
    const QString name = packageName(path);
    document.setDocumentName(name);

    // Written aside and moved into Images in one step: the library never holds half a package.
    const QString staging = stagingFolder() + QLatin1Char('/') + QFileInfo(path).fileName();
    QDir(staging).removeRecursively();
    document.setDocumentPath(staging);
    const bool written = RKHelperFiles::createFolder(stagingFolder()) && document.saveDocument() &&
                         RKHelperFiles::createFolder(QFileInfo(path).path());
    // The package's place is noted with the capture before the move: a helper killed right after the move
    // finds the package there at its next start and does not save the capture a second time (a move that
    // never happened leaves no folder there, and the capture is handed on again).
    if (written)
        tell(info, CaptureStep::PackageInLibrary, path);
    if (!written || !QDir().rename(staging, path)) {
        qCWarning(lcHelper) << "the package" << path << "could not be written";
        QDir(staging).removeRecursively();
        return Saved::PackageNotWritten;
    }
    document.setDocumentPath(path);
    // From here the library holds the capture: an open of the library lists a package without its row.

    QVariantMap record{{kDocumentName, name},
                       {kDocumentType, document.documentType()},
                       {kDocumentCreationDate, document.documentCreationDate()},
                       {kDocumentState, false},
                       {kDocumentIsAnnotated, false},
                       {kDocumentMediaType, kDocumentMediaTypeImage}};
    if (!document.documentTitle().isEmpty())
        record.insert(kDocumentTitle, document.documentTitle());
    QString key;
    if (!addRow(record, key)) {
        // A package the database does not list would be a document nobody finds: it goes, and the capture
        // is kept as a picture instead.
        QDir(path).removeRecursively();
        return Saved::RowRefused;
    }
    qCInfo(lcHelper) << "saved the capture as" << path << (key.isEmpty() ? QString() : key);
    if (!key.isEmpty())
        storeLastSavedDocument(key, kDocumentMediaTypeImage);
    return Saved::Yes;
}

bool RKDocumentSaveHandler::addRow(QVariantMap &record, QString &key)
{
    key.clear();
    if (mLibraryState != LibraryState::WithDatabase)
        return true;
    // The main application may have listed the package on its own while it opened the library: its row
    // is then the capture's.
    QVariantList records{record};
    const int code = mDatabase->writePackageRows(records);
    record = records.first().toMap();
    if (!RKDatabaseInterface::isSuccess(code) || record.value(kDocumentKey).toString().isEmpty()) {
        qCWarning(lcHelper) << "the library database refused the row of" << record.value(kDocumentName)
                            << "with result" << code;
        return false;
    }
    key = record.value(kDocumentKey).toString();
    return true;
}

void RKDocumentSaveHandler::storeLastSavedDocument(const QString &key, int mediaType)
{
    mDefaults.setObject(QVariantMap{{kDocumentKey, key}, {kDocumentMediaType, mediaType}},
                        kLastSavedDocumentDetails);
    mDefaults.synchronize();
}

void RKDocumentSaveHandler::addToclipBoard(const QList<std::shared_ptr<RKCapturedDocument>> &documents)
{
    RKDocumentCopyToClipBoardOperation operation(documents, QStringLiteral("png"));
    operation.setImageScaleDownIsRequired(mShouldDownscaleImageWhileExporting);
    operation.main();
}

QString RKDocumentSaveHandler::generateMovieDocumentPath()
{
    return mPathGenerator.documentPathForMediaType(kDocumentMediaTypeMovie, QDateTime::currentDateTime());
}

QString RKDocumentSaveHandler::generateMoviepathFromDocumentPath(const QString &documentPath)
{
    return QStringLiteral("%1/%2/%3.mov").arg(documentPath, kOriginalMovieFolder, packageName(documentPath));
}

bool RKDocumentSaveHandler::saveMovieDoumentWithInfo(const QVariantMap &info)
{
    const QString path = info.value(kRecordDocumentPath).toString();
    if (path.isEmpty() || !QFileInfo(generateMoviepathFromDocumentPath(path)).isFile()) {
        qCWarning(lcHelper) << "the recording names no movie to save:" << path;
        return false;
    }
    if (mLibraryState != LibraryState::WithDatabase && mLibraryState != LibraryState::PackagesOnly)
        return false;
    // A package left elsewhere (the temporary place of a recording started without a new name) would get
    // a row the library never finds; the main application moves it into the library instead.
    if (QDir(QFileInfo(path).absolutePath()).absolutePath() !=
        QDir(mPathGenerator.libraryLocation() + QLatin1Char('/') + kLibraryVideosFolder).absolutePath()) {
        qCWarning(lcHelper) << "the recording" << path << "lies outside the library's Videos folder";
        return false;
    }
    RKDummyMovieDocument document(path);
    // The package is completed before its row: a listed movie always has its summary and XML.
    if (!document.saveDocument()) {
        qCWarning(lcHelper) << "the movie package" << path << "could not be completed";
        return false;
    }
    const QString name = document.documentName();
    QVariantMap record{{kDocumentName, name},
                       {kDocumentType, 4},
                       {kDocumentCreationDate, QDateTime::currentDateTime()},
                       {kDocumentState, false},
                       {kDocumentIsAnnotated, false},
                       {kDocumentMediaType, kDocumentMediaTypeMovie},
                       {kMovieName, QStringLiteral("%1.mov").arg(name)}};
    QString key;
    if (!addRow(record, key))
        return false;
    qCInfo(lcHelper) << "saved the recording as" << path << (key.isEmpty() ? QString() : key);
    if (!key.isEmpty())
        storeLastSavedDocument(key, kDocumentMediaTypeMovie);
    return true;
}

void RKDocumentSaveHandler::endSaving()
{
    if (mDefaults.objectForKey(kPackageLoaction).isValid() && mLibraryState == LibraryState::WithDatabase &&
        !mDatabase->isDatabaseClosed()) {
        mDatabase->saveDatabaseInfo();
        mDatabase->closeDatabase();
    }
    mLibraryState = LibraryState::Unprepared;
}
