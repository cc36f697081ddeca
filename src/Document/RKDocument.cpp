#include "Document/RKDocument.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageExporter.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKXmlWriter.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKUtilities.h"
#include "Platform/Foundation/DeferredWrites.h"
#include "Platform/Foundation/FileSyncQueue.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VersionComparator.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Platform/System/FolderPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <future>

Q_LOGGING_CATEGORY(lcDocument, "ravik.document")

namespace {

// The most pixels per point a stored picture is taken to have; a larger stored scale is not believed.
constexpr double kMaximumImageScale = 16.0;

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

QString urlPath(const QVariant &value)
{
    if (value.canConvert<QUrl>() && value.userType() == QMetaType::QUrl)
        return value.toUrl().toLocalFile();
    const QString text = value.toString();
    const QUrl url(text);
    return url.isLocalFile() ? url.toLocalFile() : text;
}

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

} // namespace

RKDocument::RKDocument() = default;

RKDocument::RKDocument(const QString &importFilePath) : mImportFilePath(importFilePath)
{
}

RKDocument::~RKDocument() = default;

int RKDocument::documentTypeFromFilepath(const QString &path)
{
    const QString extension = QFileInfo(path).suffix();
    if (extension == kDocumentExtension) {
        const QString summary = path + kSummaryPlist;
        if (!QFileInfo::exists(summary))
            return kDocumentMediaTypeImage;
        return platform::PropertyList::readFile(summary).toMap().value(kDocMediaType).toInt();
    }
    static const QStringList movieExtensions{
        QStringLiteral("mov"), QStringLiteral("MOV"), QStringLiteral("mp4"), QStringLiteral("m4v"),
        QStringLiteral("m4V"), QStringLiteral("avi"), QStringLiteral("3gp")};
    return movieExtensions.contains(extension) ? kDocumentMediaTypeMovie : kDocumentMediaTypeImage;
}

// Identity and metadata.

QString RKDocument::documentPath() const
{
    QMutexLocker locker(&mFieldMutex);
    return mDocumentPath;
}

void RKDocument::setDocumentPath(const QString &path)
{
    QMutexLocker locker(&mFieldMutex);
    mDocumentPath = path;
}

QString RKDocument::documentKey() const
{
    QMutexLocker locker(&mFieldMutex);
    return mDocumentKey;
}

void RKDocument::setDocumentKey(const QString &key)
{
    QMutexLocker locker(&mFieldMutex);
    mDocumentKey = key;
}

QSizeF RKDocument::documentSize() const
{
    return mDocumentInfo.documentSize();
}

void RKDocument::updateDocumentAnnotationState(bool annotated)
{
    mDocumentIsAnnotated = annotated;
#ifndef RAVIK_PREVIEW_BUILD
    if (RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared())
        services->updateDocumentAnnotationState(annotated, documentKey());
#endif
}

QByteArray RKDocument::webArchive() const
{
    QMutexLocker locker(&mFieldMutex);
    return mWebArchive;
}

void RKDocument::setWebArchive(const QByteArray &archive)
{
    QMutexLocker locker(&mFieldMutex);
    mWebArchive = archive;
}

void RKDocument::setWebPageName(const QString &name)
{
    QMutexLocker locker(&mFieldMutex);
    mWebPageName = name;
}

QString RKDocument::webArchiveFileName(const QString &pageName)
{
    return RKPackageFiles::safeFileName(pageName) + QLatin1Char('.') + kWebArchiveExtension;
}

QString RKDocument::webArchivePath() const
{
    const QString package = documentPath();
    if (!platform::isFolder(package))
        return {};
    QString found;
    for (const QString &entry : RKPackageFiles::folderEntries(package)) {
        if (QFileInfo(entry).suffix() == kWebArchiveExtension)
            found = joined(package, entry);
    }
    return found;
}

// Load state.

platform::Error RKDocument::documentLoadError() const
{
    QMutexLocker locker(&mFieldMutex);
    return mDocumentLoadError;
}

void RKDocument::setError(const platform::Error &error)
{
    QMutexLocker locker(&mFieldMutex);
    mDocumentLoadError = error;
}

QString RKDocument::versionNumber() const
{
    QMutexLocker locker(&mFieldMutex);
    return mVersionNumber;
}

void RKDocument::setVersionNumber(const QString &version)
{
    QMutexLocker locker(&mFieldMutex);
    mVersionNumber = version;
}

// View state.

void RKDocument::setZoomRatioInPercentage(double zoom)
{
    if (mZoomRatioInPercentage != zoom)
        mZoomRatioInPercentage = zoom;
}

void RKDocument::setScrollPointRatio(QPointF ratio)
{
    if (mZoomLocked)
        return;
    if (mScrollPointRatio != ratio)
        mScrollPointRatio = ratio;
}

void RKDocument::loadZoomValueIfSaved()
{
    if (!mDocumentZoomValueIsLoaded)
        loadDocumentProperties(documentPath());
    mDocumentZoomValueIsLoaded = true;
}

bool RKDocument::hasOwnViewState(const QString &packagePath) const
{
    // Until it is loaded or its stored view state is read, a document only has the defaults, and
    // writing them would reset the zoom and scroll position its package keeps.
    return mDocumentLoaded || mDocumentZoomValueIsLoaded ||
           !QFileInfo::exists(joined(packagePath, kDocumentPropertiesFileName));
}

bool RKDocument::saveDocumentProperties(const QString &packagePath)
{
    const bool wasLocked = mZoomLocked;
    mZoomLocked = false;
    // The editor answers at once by pushing its current zoom and scroll position into the document.
    center().post(kSaveDocumentPropertiesNotification, this);
    const QVariantMap properties{
        {kZoomRatioInPercentage, float(mZoomRatioInPercentage)},
        {kScrollPointRatio, QVariantMap{{QStringLiteral("x"), float(mScrollPointRatio.x())},
                                        {QStringLiteral("y"), float(mScrollPointRatio.y())}}},
        {kImageScale, float(mDocumentScaleFactor)},
        {kCustomZoomed, mCustomZoomed},
    };
    mZoomLocked = wasLocked;
    if (!platform::isFolder(packagePath))
        return false;
    return platform::PropertyList::writeFile(properties, joined(packagePath, kDocumentPropertiesFileName));
}

void RKDocument::loadDocumentProperties(const QString &packagePath)
{
    const QString path = joined(packagePath, kDocumentPropertiesFileName);
    if (packagePath.isEmpty() || !QFileInfo::exists(path))
        return;
    const QVariantMap properties = platform::PropertyList::readFile(path).toMap();
    // The file comes with the package, from anywhere: what is not a usable value is taken as unset, so
    // that no infinite or unbounded number reaches the scroll bars or the export's scaling.
    const double zoom = properties.value(kZoomRatioInPercentage).toDouble();
    if (std::isfinite(zoom) && zoom >= kMinimumZoomPercentage) {
        setZoomRatioInPercentage(zoom);
        mCustomZoomed = properties.value(kCustomZoomed).toBool();
    } else {
        mCustomZoomed = false;
    }
    const QVariantMap ratio = properties.value(kScrollPointRatio).toMap();
    const double x = ratio.value(QStringLiteral("x"), 0.5).toDouble();
    const double y = ratio.value(QStringLiteral("y"), 0.5).toDouble();
    // The centre of the visible part, as a fraction of the picture.
    mScrollPointRatio = QPointF(std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.5,
                                std::isfinite(y) ? std::clamp(y, 0.0, 1.0) : 0.5);
    const double scale = properties.value(kImageScale, 1.0).toDouble();
    mDocumentScaleFactor = std::isfinite(scale) && scale >= 1 && scale <= kMaximumImageScale ? scale : 1.0;
    mZoomLocked = true;
}

// Load.

void RKDocument::initMembers()
{
    mProgress = 0;
    mIsDirty = true;
    mStopParsing = false;
    setError(platform::Error());
}

void RKDocument::unloadDocument()
{
    mDocumentLoaded = false;
    mIsDirty = false;
}

void RKDocument::performOnMainThread(std::function<void(RKDocument &)> fn)
{
    std::weak_ptr<RKDocument> weak = weak_from_this();
    if (weak.expired()) {
        qCWarning(lcDocument)
            << "A document not held by a shared pointer cannot hand work to the main thread";
        return;
    }
    platform::onMainThread([weak, fn = std::move(fn)] {
        if (std::shared_ptr<RKDocument> document = weak.lock())
            fn(*document);
    });
}

void RKDocument::beginLoad()
{
    setError(platform::Error());
    const QString package = documentPath();
    if (!platform::isFolder(package)) {
        const platform::Error error = platform::Error::withDescription(
            kDocumentNotFoundErrorMsg, -1, platform::localized(kDocumentNotFoundErrorMsg));
        performOnMainThread([error](RKDocument &document) { document.sendError(error); });
        return;
    }
    loadDocumentProperties(package);
    platform::Error error;
    {
        QMutexLocker locker(&mLock);
        initMembers();
        loadZoomValueIfSaved();
        error = startParsing(package + kRavikXmlFile);
    }
    // A package that did not load is left exactly as it is on disk.
    mPackageRefused = bool(error);
    if (error)
        performOnMainThread([error](RKDocument &document) { document.sendError(error); });
}

void RKDocument::endLoad()
{
    if (mProgress < 100) {
        mProgress = 100;
        mDocumentLoaded = false;
        mStopParsing = true;
    }
}

void RKDocument::abortParsing()
{
    mStopParsing = true;
}

platform::Error RKDocument::startParsing(const QString &xmlPath)
{
    if (!QFileInfo::exists(xmlPath))
        return platform::Error::withDescription(kDocumentNotFoundErrorMsg, -1,
                                                platform::localized(kDocumentNotFoundErrorMsg));
    QFile file(xmlPath);
    // A pipe or a device in the package's place would never end: only a file is read.
    if (!QFileInfo(xmlPath).isFile() || !file.open(QIODevice::ReadOnly))
        return platform::Error(
            platform::kXmlParserErrorDomain, platform::kXmlParserReadFailed,
            {{platform::kLocalizedDescriptionKey,
              QStringLiteral("The file \"%1\" could not be opened: %2").arg(xmlPath, file.errorString())},
             {platform::kFilePathErrorKey, xmlPath}});
    return parseDocumentData(file.readAll());
}

platform::Error RKDocument::parseDocumentData(const QByteArray &data)
{
    platform::XmlParser parser(data);
    parser.setDelegate(this);
    mXmlParser = &parser;
    parser.parse();
    platform::Error error = parser.parserError();
    mXmlParser = nullptr;
    if (error && platform::compareVersions(versionNumber(), kDocumentVersion) > 0) {
        // The parser only says it was stopped; the user needs to know why.
        return platform::Error::withDescription(error.domain(), error.code(),
                                                platform::localized(kDocumentOfNewerVersionErrorMsg));
    }
    return error;
}

bool RKDocument::isNewerFormat(const QString &packagePath)
{
    QFile file(packagePath + kRavikXmlFile);
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // The root element is enough; the file is not read any further.
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            if (reader.name() != kRavikDocumentName)
                return false;
            const QString version = reader.attributes().value(kDocumentVersionKey).toString();
            return platform::compareVersions(version, kDocumentVersion) > 0;
        }
    }
    return false;
}

void RKDocument::didStartElement(platform::XmlParser &parser, const QString &name,
                                 const platform::XmlAttributes &attributes)
{
    if (mStopParsing) {
        parser.abortParsing();
        return;
    }
    if (name != kRavikDocumentName)
        return;
    setVersionNumber(attributes.value(kDocumentVersionKey));
    if (platform::compareVersions(versionNumber(), kDocumentVersion) > 0) {
        qCWarning(lcDocument) << "The document" << documentPath() << "has the newer format"
                              << versionNumber();
        endLoad();
        parser.abortParsing();
    }
}

void RKDocument::didEndDocument(platform::XmlParser &parser)
{
    if (mStopParsing) {
        parser.abortParsing();
        return;
    }
    performOnMainThread([](RKDocument &document) { document.postNotification(); });
}

void RKDocument::postNotification()
{
    refreshUI();
}

void RKDocument::sendError(const platform::Error &error)
{
    if (error.code() == kDiskFullErrorCode) {
        center().post(KErrorWhileSavingDocumentNotification, this,
                      {{KErrorWhileSavingDocumentNotification, QVariant::fromValue(error)}});
        return;
    }
    // A load can also fail after parsing (a movie that does not play): the package stays as it is.
    mPackageRefused = true;
    unloadDocument();
    setError(error);
    QVariantMap userInfo;
    if (error)
        userInfo.insert(kDocumentLoadError, QVariant::fromValue(error));
    center().post(kDocumentLoadError, this, userInfo);
}

// Save.

void RKDocument::saveDocument()
{
    if (mWithdrawn)
        return;
    const QString package = documentPath();
    if (mPackageRefused) {
        qCWarning(lcDocument) << "Not saving" << package
                              << ": it did not load, or was made by a newer version";
        center().post(KErrorWhileSavingDocumentNotification, this);
        return;
    }
    // One save of a document at a time, and each decides what to write only once the one before it is
    // done: two saves asked for together (the library's and the editor's) otherwise both found the
    // document unsaved and both wrote it whole.
    QMutexLocker saving(&mLock);
    // The save this one waited for may have withdrawn the document.
    if (mWithdrawn)
        return;
    // A first save makes the package before anything goes into it, the view state included.
    if (!mDocumentIsSaved && !package.isEmpty() && !platform::isFolder(package) &&
        !RKPackageFiles::createPackageFolder(package)) {
        qCWarning(lcDocument) << "Not saving" << package << ": its folder cannot be made";
        if (mWithdrawOnFailedSave.exchange(false))
            mWithdrawn = true;
        saving.unlock();
        center().post(KErrorWhileSavingDocumentNotification, this);
        return;
    }
    // The view state is a convenience: the document's content is saved without it.
    if (hasOwnViewState(package) && !saveDocumentProperties(package))
        qCWarning(lcDocument) << "The view state of" << package << "was not saved";
    if (mDocumentIsSaved) {
#ifndef RAVIK_PREVIEW_BUILD
        if (mDocumentInfo.isInfoUpdated() && !writeInfo(package) && !mWithdrawn) {
            qCWarning(lcDocument) << "The summary of" << package << "was not saved";
            saving.unlock();
            center().post(KErrorWhileSavingDocumentNotification, this);
        }
#endif
        return;
    }
    const bool written = writeDataIntoDocument(package);
    const bool withdrawnByThisSave = mWithdrawOnFailedSave.exchange(false) && !written;
    if (withdrawnByThisSave)
        mWithdrawn = true;
    saving.unlock();
    bool result = written;
    QByteArray archive;
    QString pageName;
    {
        QMutexLocker locker(&mFieldMutex);
        archive = mWebArchive;
        pageName = mWebPageName;
    }
    if (result && !archive.isEmpty() && !pageName.isEmpty() &&
        platform::UserDefaults::standardUserDefaults().boolForKey(kSaveWebArchiveState) &&
        !RKPackageFiles::writeFileAtomically(archive, joined(package, webArchiveFileName(pageName)))) {
        // The page is part of the capture: without it the save failed, and the next save tries again.
        result = false;
        mDocumentIsSaved = false;
    }
    // A document removed from the library while it was written is not saved, and that is no failure.
    if (!result && mWithdrawn && !withdrawnByThisSave)
        return;
    center().post(result ? KDocumentIsSavedNotification : KErrorWhileSavingDocumentNotification, this);
}

bool RKDocument::writeDataIntoDocument(const QString &packagePath)
{
    if (packagePath.isEmpty() || !RKPackageFiles::createPackageFolder(packagePath))
        return false;
    // A package without a summary is not a library item; a first save writes it even when nothing
    // in the record was changed through the library.
    bool result = true;
    // The preview generator never writes a summary: the library's record is not its to change.
#ifndef RAVIK_PREVIEW_BUILD
    if (mDocumentInfo.isInfoUpdated() || !QFileInfo::exists(packagePath + kSummaryPlist))
        result = writeInfo(packagePath);
#endif
    // The thumbnail is written on a thread of its own while the document and its pictures are: a
    // capture's package is whole the sooner.
    std::future<bool> thumbnailWritten;
    if (result)
        thumbnailWritten = std::async(std::launch::async, [this, packagePath] {
            return writeThumbanilImageInsideDocument(packagePath);
        });
    if (mDocumentLoaded && result)
        result = writeDataToXml(packagePath + kRavikXmlFile);
    if (thumbnailWritten.valid() && !thumbnailWritten.get())
        result = false;
    mDocumentIsSaved = result;
    return result;
}

bool RKDocument::writeDataToXml(const QString &xmlPath)
{
    RKXmlWriter writer;
    return serializeWithObject(writer, xmlPath);
}

bool RKDocument::serializeWithObject(RKXmlWriter &, const QString &)
{
    return false;
}

void RKDocument::startRootElement(RKXmlWriter &writer)
{
    writer.startElement(kRavikDocumentName);
    writer.setStringAttribute(kDocumentVersionKey, kDocumentVersion);
}

bool RKDocument::writeInfo(const QString &packagePath)
{
    QVariantMap info;
    fillInfo(info);
    platform::Error error;
    if (!platform::PropertyList::writeFile(info, packagePath + kSummaryPlist, &error)) {
        qCWarning(lcDocument) << "Cannot write the summary of" << packagePath << ":"
                              << error.localizedDescription();
        return false;
    }
    return true;
}

void RKDocument::readSummary(const QString &packagePath)
{
    mDocumentLoaded = false;
    mProgress = 0;
    QString path = packagePath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    setDocumentPath(path);
#ifndef RAVIK_PREVIEW_BUILD
    setDocumentName(QFileInfo(path).completeBaseName());
#endif
    mPackageRefused = isNewerFormat(path);
    const QVariant summary = platform::PropertyList::readFile(path + kSummaryPlist);
    readInfo(summary.toMap());
}

void RKDocument::readInfo(const QVariantMap &info)
{
#ifdef RAVIK_PREVIEW_BUILD
    Q_UNUSED(info);
#else
    mDocumentInfo.setInfo(info);
#endif
}

void RKDocument::fillInfo(QVariantMap &info) const
{
    mDocumentInfo.fillInfo(info);
}

QString RKDocument::movieName() const
{
    QMutexLocker locker(&mFieldMutex);
    return mMovieName;
}

void RKDocument::setMovieName(const QString &name)
{
    QMutexLocker locker(&mFieldMutex);
    mMovieName = name;
}

QString RKDocument::durationString() const
{
    QMutexLocker locker(&mFieldMutex);
    return mDurationString;
}

void RKDocument::setDurationString(const QString &text)
{
    QMutexLocker locker(&mFieldMutex);
    mDurationString = text;
}

bool RKDocument::renameWithName(const QString &name, const QString &packagePath)
{
    const QString current = documentPath();
    if (current.isEmpty() || packagePath.isEmpty() || QFileInfo::exists(packagePath) ||
        !QDir().rename(current, packagePath)) {
        qCWarning(lcDocument) << "Cannot move the package" << current << "to" << packagePath;
        return false;
    }
    const QString summaryPath = packagePath + kSummaryPlist;
    QVariantMap summary = platform::PropertyList::readFile(summaryPath).toMap();
    summary.insert(kDocName, name);
    if (!platform::PropertyList::writeFile(summary, summaryPath)) {
        qCWarning(lcDocument) << "Cannot write the new name into" << summaryPath;
        // A package whose summary still names the old document is no rename: it goes back where it was.
        if (QDir().rename(packagePath, current))
            return false;
        qCWarning(lcDocument) << "Cannot move the package back from" << packagePath << "to" << current;
        setDocumentPath(packagePath);
        return false;
    }
    setDocumentName(name);
    setDocumentPath(packagePath);
    return true;
}

// Import and export.

QString RKDocument::importFilePath() const
{
    QMutexLocker locker(&mFieldMutex);
    return mImportFilePath;
}

void RKDocument::setImportFilePath(const QString &path)
{
    QMutexLocker locker(&mFieldMutex);
    mImportFilePath = path;
}

bool RKDocument::importWithOutPostingNotification(bool)
{
    const QString source = importFilePath();
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return false;
    const QString package = documentPath();
    QString location = platform::UserDefaults::standardUserDefaults().stringForKey(kPackageLocation);
    if (location.isEmpty())
        location = QFileInfo(package).absolutePath();
    const std::optional<qint64> size = fileSize(source);
    const std::optional<qint64> free = freeSpaceOnDisk(location);
    if (!free)
        qCWarning(lcDocument) << "Free space of" << location << "unknown; importing" << source << "anyway";
    else if (size && *free < *size)
        return false;
    setCreationDate(QDateTime::currentDateTime());
    if (package.isEmpty() || QFileInfo::exists(package))
        return false;
    return RKPackageFiles::createPackageFolder(package);
}

// The package is made in the library's staging folder and renamed into place whole once its files are on
// the disk, so an import cut short never leaves a half-made package under a name: what the staging
// folder holds is removed at the library's next open. Answers the staged package (empty when the import
// failed); the document's path stays its destination.
QString RKDocument::importIntoStaging()
{
    const QString destination = documentPath();
    if (destination.isEmpty() || QFileInfo::exists(destination))
        return {};
    const QFileInfo place(destination);
    const QString library = QFileInfo(place.absolutePath()).absolutePath();
    const QString staging = library + u'/' + kImportStagingFolder + u'/' + place.fileName();
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(QFileInfo(staging).absolutePath()))
        return {};
    setDocumentPath(staging);
    const bool result = importWithOutPostingNotification(false);
    setDocumentPath(destination);
    if (result)
        return staging;
    QDir(staging).removeRecursively();
    return {};
}

bool RKDocument::moveStagedPackage(const QString &staging)
{
    const QString destination = documentPath();
    if (QDir().mkpath(QFileInfo(destination).absolutePath()) && !QFileInfo::exists(destination) &&
        QDir().rename(staging, destination)) {
#ifndef RAVIK_PREVIEW_BUILD
        // The picture named from the staging folder follows the package to its place.
        const QString picture =
            QStringLiteral("%1/%2/%3.png").arg(destination, kThumbnailImageFolder, kThumbnailName);
        if (QFileInfo::exists(picture))
            platform::FolderPicture::setPicture(destination, picture);
#endif
        return true;
    }
    qCWarning(lcDocument) << "Cannot move the imported package into" << destination;
    QDir(staging).removeRecursively();
    return false;
}

void RKDocument::import(platform::FileSyncQueue *durability)
{
    if (!durability) {
        const QString staged = importIntoStaging();
        const bool result = !staged.isEmpty() && moveStagedPackage(staged);
        performOnMainThread(
            [result](RKDocument &document) { document.sendImportProgressNotification(result); });
        return;
    }
    platform::PendingWrites writes;
    QString staged;
    {
        const platform::DeferredSyncScope deferred(writes);
        staged = importIntoStaging();
    }
    if (staged.isEmpty())
        writes.discard();
    // The report waits for the disk: a package gets its name, and a row, only once its files are all there.
    durability->add(std::move(writes), [document = shared_from_this(), staged](bool durable) {
        bool result = false;
        if (!staged.isEmpty()) {
            if (durable)
                result = document->moveStagedPackage(staged);
            else
                QDir(staged).removeRecursively();
        }
        document->sendImportProgressNotification(result);
    });
}

void RKDocument::sendImportProgressNotification(bool status)
{
    setImportFilePath(QString());
    center().post(kDocumentIsImported, this, {{kStatus, status}});
}

void RKDocument::setExportInfo(const QVariantMap &info)
{
    QMutexLocker locker(&mFieldMutex);
    mExportInfo = info;
}

QVariantMap RKDocument::exportInfo() const
{
    QMutexLocker locker(&mFieldMutex);
    return mExportInfo;
}

bool RKDocument::exportDocument()
{
    mExportProgress = 1;
    const QVariant url = exportInfo().value(kExportURL);
    const bool result = doExport(QUrl::fromLocalFile(urlPath(url)));
    performOnMainThread([result](RKDocument &document) { document.exportCompleted(result); });
    return result;
}

bool RKDocument::doExport(const QUrl &)
{
    return true;
}

void RKDocument::exportCompleted(bool status)
{
    mExportProgress = 100;
    sendProgessNotification(status, 1);
}

void RKDocument::sendProgessNotification(bool status, int progressType)
{
    QVariantMap userInfo{{KProgressType, progressType}, {kStatus, status}};
    if (progressType == 1)
        userInfo.insert(kExportURL, exportInfo().value(kExportURL));
    center().post(kProgressNotification, this, userInfo);
}

bool RKDocument::appendTagsToURL(const QUrl &url, platform::Error *error) const
{
#ifdef RAVIK_PREVIEW_BUILD
    Q_UNUSED(url);
    Q_UNUSED(error);
    return false;
#else
    if (RKSystem::OSVersion() < kOSVersion10_9)
        return false;
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    platform::Error failure;
    if (platform::setFileTags(path, tagNames(), &failure))
        return true;
    qCWarning(lcDocument) << "Cannot tag" << path << ":" << failure.localizedDescription();
    if (error)
        *error = failure;
    return false;
#endif
}

// Thumbnails.

QImage RKDocument::thumbnail() const
{
    QMutexLocker locker(&mFieldMutex);
    return mThumbnail;
}

void RKDocument::setThumbnail(const QImage &image)
{
    QMutexLocker locker(&mFieldMutex);
    mThumbnail = image;
}

QImage RKDocument::getThumbnail()
{
    return getThumbnailFromThumbnailManager(true);
}

QImage RKDocument::getThumbnailFromThumbnailManager(bool)
{
    QImage image = thumbnail();
    const QString package = documentPath();
    if (!platform::isFolder(package) && !mDocumentLoaded) {
        RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared();
        return services ? services->notAvailableImage() : QImage();
    }
    if (image.isNull()) {
        const QString thumbnails = joined(package, kThumbnailImageFolder);
        const QString originals = joined(package, kOriginalImageFolder);
        if (platform::isFolder(thumbnails))
            image = readThumbnailAtLocation(thumbnails);
        else if (platform::isFolder(originals))
            image = createThumbnailFromFileAtPath(
                QStringLiteral("%1/%2/%3.png").arg(package, kOriginalImageFolder, documentName()));
        setThumbnail(image);
    }
    return image;
}

QString RKDocument::thumbnailPath() const
{
    const QString folder = joined(documentPath(), kThumbnailImageFolder);
    const QStringList entries = RKPackageFiles::folderEntries(folder);
    return entries.isEmpty() ? QString() : joined(folder, entries.first());
}

QImage RKDocument::readThumbnailAtLocation(const QString &folder) const
{
    const QStringList entries = RKPackageFiles::folderEntries(folder);
    if (entries.isEmpty())
        return {};
    return CreateCGImageFromFile(joined(folder, entries.first()));
}

QImage RKDocument::createThumbnailFromFileAtPath(const QString &path)
{
    const QString folder = QFileInfo(path).path();
    const QStringList entries = RKPackageFiles::folderEntries(folder);
    if (entries.isEmpty())
        return {};
    QImage image = thumbnailImageForFile(joined(folder, entries.first()));
    // The thumbnail is made again next time when it cannot be kept.
    if (!image.isNull() && !createFolderAndWriteImage(image, documentPath(), kThumbnailImageFolder))
        qCWarning(lcDocument) << "The thumbnail of" << documentPath() << "was not kept";
    return image;
}

QImage RKDocument::thumbnailImageForFile(const QString &path) const
{
    std::shared_ptr<platform::ImageSource> source = platform::ImageSource::imageSourceWithPath(path);
    if (!source)
        return {};
    // The pixels stay as stored: the thumbnail file carries the orientation tag beside them. Decoded at
    // the thumbnail's size, as every other thumbnail is: a full-size copy would be written back whole.
    return source->imageWithin(kThumbnailBox.toSize(), platform::ImageSource::Reading::AsStored);
}

bool RKDocument::createFolderAndWriteImage(const QImage &image, const QString &folderPath,
                                           const QString &folderName)
{
    const QString folder = QStringLiteral("%1/%2").arg(folderPath, folderName);
    if (!platform::isFolder(folder) && !QDir().mkdir(folder)) {
        qCWarning(lcDocument) << "Cannot create" << folder;
        return false;
    }
    // The orientation travels with this export alone, so concurrent saves never mix theirs up.
    if (!RKImageExporter::exportWithType(
            image, platform::kImageTypePNG,
            QUrl::fromLocalFile(joined(folder, kThumbnailName + QStringLiteral(".png"))),
            mThumbnailOrientation)) {
        qCWarning(lcDocument) << "Cannot write the thumbnail in" << folder;
        return false;
    }
#ifndef RAVIK_PREVIEW_BUILD
    // File managers show the package as its thumbnail.
    if (folderName == kThumbnailImageFolder)
        platform::FolderPicture::setPicture(folderPath,
                                            joined(folder, kThumbnailName + QStringLiteral(".png")));
#endif
    return true;
}

bool RKDocument::writeThumbanilImageInsideDocument(const QString &packagePath)
{
    const QImage image = thumbnail();
    if (image.isNull())
        return true;
    return createFolderAndWriteImage(image, packagePath, kThumbnailImageFolder);
}

// Browser item.

QString RKDocument::imageSubtitle() const
{
    return platform::localized(documentMediaType() == kDocumentMediaTypeMovie ? QStringLiteral("Video")
                                                                              : QStringLiteral("Image"));
}

RKDocument::RepresentationType RKDocument::imageRepresentationType() const
{
    RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared();
    if (documentMediaType() == kDocumentMediaTypeMovie || (services && services->isActiveDocument(this)))
        return RepresentationType::Image;
    if (!thumbnailPath().isEmpty() && platform::isFolder(documentPath()))
        return RepresentationType::Path;
    return RepresentationType::Image;
}

QVariant RKDocument::imageRepresentation()
{
    if (imageRepresentationType() == RepresentationType::Path)
        return thumbnailPath();
    const QImage image = getThumbnailFromThumbnailManager(true);
    if (documentMediaType() == kDocumentMediaTypeMovie) {
        // A movie's frame is made afresh each time; keep no copy of it.
        performOnMainThread([](RKDocument &document) { document.setThumbnail(QImage()); });
    }
    return image;
}
