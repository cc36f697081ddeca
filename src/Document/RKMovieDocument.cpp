/*
 * Manages a document whose content is one movie file inside its package. Reading the XML makes a
 * movie model from the movie element; when the XML cannot be read, the model is built from the
 * file found in the package. refreshUI loads that model, and movieDidLoad marks the document
 * loaded and announces it. Import and rename bring the file to its place first and only then
 * record its name in the summary and the XML. The model pointer has its own mutex, while the
 * movie's path is never stored here but worked out at each call from package, document name and
 * movie name.
 */
#include "Document/RKMovieDocument.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImportRefusal.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKXmlWriter.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "UI/Editor/RKMovie.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcMovieDocument, "ravik.document.movie")

namespace {

// The creation type of a new movie document until its maker says otherwise.
constexpr int kScreenRecordingDocumentType = 4;

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

RKMovieDocument::RKMovieDocument()
{
    setDocumentMediaType(kDocumentMediaTypeMovie);
    setDocumentType(kScreenRecordingDocumentType);
    setDocumentSaveState(false);
#ifndef RAVIK_PREVIEW_BUILD
    setCreationDate(QDateTime::currentDateTime());
#endif
}

RKMovieDocument::RKMovieDocument(const QString &importFilePath) : RKMovieDocument()
{
    setImportFilePath(importFilePath);
}

RKMovieDocument::~RKMovieDocument() = default;

QString RKMovieDocument::movieFileInPackage(const QString &packagePath, const QString &movieName)
{
    // With the package P, a.mov gives P/Original/a.mov, while ../a.mov, a name with a null
    // character and an empty name give an empty path. Callers must test for that.
    if (packagePath.isEmpty() || movieName.isEmpty() || movieName.contains(QLatin1Char('/')) ||
        movieName.contains(QChar(0)) || movieName == QStringLiteral(".") || movieName == QStringLiteral(".."))
        return {};
    return QStringLiteral("%1/%2/%3").arg(packagePath, kOriginalMovieFolder, movieName);
}

QString RKMovieDocument::movieFilepath(const QString &packagePath)
{
    const QString summary = packagePath + kSummaryPlist;
    if (!QFileInfo::exists(summary))
        return {};
    // A summary that cannot be read as a dictionary, or holds no movie name, yields an empty name
    // here and so an empty path.
    const QString name = platform::PropertyList::readFile(summary).toMap().value(kMovieName).toString();
    return movieFileInPackage(packagePath, name);
}

// Fields.

std::shared_ptr<RKMovie> RKMovieDocument::getMovie() const
{
    // The caller gets its own reference, so the model stays alive while it is used even if another
    // thread replaces it meanwhile.
    QMutexLocker locker(&mMovieMutex);
    return mMovie;
}

void RKMovieDocument::setMovie(std::shared_ptr<RKMovie> movie)
{
    // Declared outside the locked block so that the old model outlives it. The mutex is not
    // recursive: a destructor that came back to getMovie under the lock would deadlock.
    std::shared_ptr<RKMovie> previous;
    {
        QMutexLocker locker(&mMovieMutex);
        previous = std::exchange(mMovie, std::move(movie));
    }
    // The old model (and its player) goes outside the lock.
    previous.reset();
}

// For a document named Talk, TalkVideo.mov in Original wins if it is there; otherwise the stored
// movie name decides. That second path is not checked, so it may be empty or lead to no file.
QString RKMovieDocument::moviePath() const
{
    const QString package = documentPath();
    // A recording the helper wrote is named after its document.
    const QString recorded =
        QStringLiteral("%1/%2/%3%4").arg(package, kOriginalMovieFolder, documentName(), kVideoFileName);
    if (!package.isEmpty() && !documentName().isEmpty() && QFileInfo(recorded).isFile())
        return recorded;
    return movieFileInPackage(package, movieName());
}

QString RKMovieDocument::existingMovieFile() const
{
    const QString path = moviePath();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    const QString folder = QStringLiteral("%1/%2").arg(documentPath(), kOriginalMovieFolder);
    // The entries come sorted by name, hidden ones included, so the first file is the lowest name
    // that is a file; folders are passed over.
    for (const QString &entry : RKPackageFiles::folderEntries(folder)) {
        if (QFileInfo(folder + QLatin1Char('/') + entry).isFile())
            return folder + QLatin1Char('/') + entry;
    }
    return {};
}

double RKMovieDocument::duration()
{
    // The preview generator measures no movie.
#ifdef RAVIK_PREVIEW_BUILD
    return 0;
#else
    double seconds = mDocumentInfo.documentDuration();
    // The exact comparison works because -1 is a marker and not a computed value. The measured
    // length goes into the record, and later calls take it from there.
    if (seconds == -1.0) {
        seconds = RKMovie::movieDuration(moviePath());
        mDocumentInfo.setDocumentDuration(seconds);
    }
    return seconds;
#endif
}

QSizeF RKMovieDocument::documentSize() const
{
    return RKMovie::movieDimension(moviePath());
}

// Load.

void RKMovieDocument::initMembers()
{
    // The base runs first, so that its own resets cannot overwrite the values set here.
    RKDocument::initMembers();
    setProgress(0);
    setDirtyFlag(false);
    setIsDocLoaded(false);
    setDocumentSaveState(true);
}

void RKMovieDocument::unloadDocument()
{
#ifdef RAVIK_PREVIEW_BUILD
    QMutexLocker locker(&documentLock());
    setMovie(nullptr);
#else
    RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared();
    // The active document keeps its model, and the base is not unloaded either. Without library
    // services there is nothing to ask, and the unload goes ahead.
    if (services && services->isActiveDocument(this))
        return;
    QMutexLocker locker(&documentLock());
    setMovie(nullptr);
    RKDocument::unloadDocument();
#endif
}

void RKMovieDocument::didStartElement(platform::XmlParser &parser, const QString &name,
                                      const platform::XmlAttributes &attributes)
{
    RKDocument::didStartElement(parser, name, attributes);
    // The base has already seen the element, whatever its name; only the movie element makes a
    // model, and none is made after a stop request.
    if (stopRequested() || name != kMovieElement)
        return;
    auto movie = std::make_shared<RKMovie>();
    movie->setAttributes(attributes);
    // A document built from a library row without its movie name takes the one the XML stores.
    if (movieName().isEmpty())
        setMovieName(movie->movieName());
    // This must follow the name: moviePath falls back on movieName, so asking earlier could give
    // the model an empty path when only the XML knows the name.
    movie->setMoviePath(moviePath());
    setMovie(std::move(movie));
}

platform::Error RKMovieDocument::startParsing(const QString &xmlPath)
{
    const platform::Error error = RKDocument::startParsing(xmlPath);
    if (!error) {
        // A clean parse counts only if there is a model. Without one refreshUI would return at
        // once and the document would never be reported as loaded.
        if (getMovie())
            return error;
        return platform::Error::withDescription(kDocumentNotFoundErrorMsg, -1,
                                                QStringLiteral("The document names no movie."));
    }
    const QString package = documentPath();
    // After a stop request, or when there is no package folder to search, the parse error is
    // passed on and nothing is rebuilt.
    if (stopRequested() || !isFolder(package))
        return error;
    // Without a readable XML the package still holds its movie: the file the summary names, else the
    // first file of Original.
    const QString path = existingMovieFile();
    if (path.isEmpty())
        return error;
    qCInfo(lcMovieDocument) << "The XML of" << package << "is unreadable; loading" << path;
    auto movie = std::make_shared<RKMovie>(path);
    // The stored name is kept if it already leads to the file found. If it says a.mov and the
    // folder holds only b.mov, the name is taken from the new model instead.
    if (movieName().isEmpty() || QFileInfo(moviePath()) != QFileInfo(path))
        setMovieName(movie->movieName());
    setMovie(std::move(movie));
    // The next save writes the missing XML.
    setDocumentSaveState(false);
    performOnMainThread([](RKDocument &document) { document.refreshUI(); });
    // The parse error is dropped: an empty error tells the caller that the document was read.
    return {};
}

void RKMovieDocument::refreshUI()
{
    const std::shared_ptr<RKMovie> movie = getMovie();
    if (!movie)
        return;
    // The handler holds weak references only, so a load under way keeps neither the document nor
    // the model alive. If either is gone by then, the result is dropped.
    std::weak_ptr<RKDocument> weakDocument = weak_from_this();
    std::weak_ptr<RKMovie> weakMovie = movie;
    movie->loadMovieWithCompletionHandler([weakDocument, weakMovie](const platform::Error &error) {
        const std::shared_ptr<RKDocument> document = weakDocument.lock();
        const std::shared_ptr<RKMovie> loaded = weakMovie.lock();
        if (document && loaded)
            static_cast<RKMovieDocument &>(*document).movieDidLoad(loaded, error);
    });
}

void RKMovieDocument::movieDidLoad(const std::shared_ptr<RKMovie> &movie, const platform::Error &error)
{
    // A model dropped or replaced meanwhile (the document was unloaded) reports nothing.
    if (getMovie() != movie)
        return;
    // On an error the loaded flag stays as it was and neither notification goes out.
    if (error) {
        sendError(error);
        return;
    }
    // The flag and the progress are set before the posts, so an observer that asks the document
    // finds it loaded.
    setIsDocLoaded(true);
    setProgress(100);
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.post(kSetActiveDocumentNotification, this);
    center.post(kDocumentIsLoadedNotification, this);
}

// Save.

bool RKMovieDocument::serializeWithObject(RKXmlWriter &writer, const QString &xmlPath)
{
    startRootElement(writer);
    writer.startElement(kMovieElement);
    // A document without a model writes the name it keeps itself, so the saved element still names
    // the movie.
    if (const std::shared_ptr<RKMovie> movie = getMovie())
        movie->serializeWithObject(writer);
    else
        writer.setStringAttribute(kVideoName, movieName());
    writer.endElement();
    // Closes the root element that startRootElement opened.
    writer.endElement();
    return writer.writeToFile(xmlPath);
}

void RKMovieDocument::fillInfo(QVariantMap &info) const
{
    RKDocument::fillInfo(info);
    const QString name = movieName();
    // An empty name is left out. readInfo turns the missing key back into an empty name, so both
    // directions agree.
    if (!name.isEmpty())
        info.insert(kMovieName, name);
}

void RKMovieDocument::readInfo(const QVariantMap &info)
{
    RKDocument::readInfo(info);
    setMovieName(info.value(kMovieName).toString());
}

// Import and export.

bool RKMovieDocument::initializeDocument()
{
    // True moves the source into the package instead of copying it, and also skips the check for
    // playable tracks.
    const bool result = importWithOutPostingNotification(true);
    setImportFilePath(QString());
    setDirtyFlag(false);
    // The import ends by setting this state to true; it is put back to false here, after the
    // import, so that the new document still counts as unsaved.
    setDocumentSaveState(false);
    return result;
}

bool RKMovieDocument::importWithOutPostingNotification(bool moveSource)
{
    // An outside file that no track of can be played never becomes a document (a recording of our own
    // is taken whatever it holds: it is all there is of it).
    if (!moveSource) {
        if (const QString refusal = RKImportRefusal::forFile(importFilePath(), kDocumentMediaTypeMovie);
            !refusal.isEmpty()) {
            qCWarning(lcMovieDocument) << "Not importing" << importFilePath() << ":" << refusal;
            return false;
        }
    }
    if (!RKDocument::importWithOutPostingNotification(moveSource))
        return false;
    const QString package = documentPath();
    const QString folder = QStringLiteral("%1/%2").arg(package, kOriginalMovieFolder);
    const QString source = importFilePath();
    bool result = QDir().mkpath(folder);
    const QString extension = QFileInfo(source).suffix();
    // For the document Talk, clip.mp4 becomes Talk.mp4 and a source without an extension becomes
    // Talk. Only the part after the last dot counts as the extension.
    const QString target = extension.isEmpty()
                               ? QStringLiteral("%1/%2").arg(folder, documentName())
                               : QStringLiteral("%1/%2.%3").arg(folder, documentName(), extension);
    // QFile::rename does not overwrite an existing target; it fails, and the import fails with it.
    if (result)
        result = moveSource ? QFile::rename(source, target) : platform::copyFile(source, target);
    if (result) {
        // Set before the files are written, because serializeWithObject and fillInfo take the name
        // from the document.
        setMovieName(QFileInfo(target).fileName());
        // The library, the preview generator and the file managers show the package by its thumbnail.
        const QImage thumbnail = RKMovie::thumbnailAtPath(target);
        // A movie that gives no picture is still imported, and a thumbnail or XML that cannot be
        // written is only logged.
        if (!thumbnail.isNull()) {
            setThumbnail(thumbnail);
            if (!writeThumbanilImageInsideDocument(package))
                qCWarning(lcMovieDocument) << "Cannot write the thumbnail of" << package;
        }
        // The package is whole with its document file: later opens read the movie from it.
        if (!writeDataToXml(package + kRavikXmlFile))
            qCWarning(lcMovieDocument) << "Cannot write the document file of" << package;
    } else {
        qCWarning(lcMovieDocument) << "Cannot bring" << source << "into" << package;
        QFile::remove(target);
    }
    // Without its summary the package could not be read back: that is a failed import too.
    result = writeInfo(package) && result;
    setDocumentSaveState(true);
    return result;
}

bool RKMovieDocument::doExport(const QUrl &destination)
{
    // The path may name a file that is not there, so its presence is tested before the destination
    // is touched.
    const QString source = moviePath();
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return false;
    // The file at the destination is replaced only by a complete copy.
    return RKPackageFiles::replaceItemWithCopy(source, destination.toLocalFile());
}

bool RKMovieDocument::describeArrivedMovie()
{
    const QString package = documentPath();
    const QString movie = moviePath();
    if (package.isEmpty() || movie.isEmpty() || !QFileInfo(movie).isFile())
        return false;
    // Size and length are measured even if the record already holds values, unlike in duration,
    // and before the summary and the XML are written.
    mDocumentInfo.setDocumentSize(RKMovie::movieDimension(movie));
    mDocumentInfo.setDocumentDuration(RKMovie::movieDuration(movie));
    const QImage thumbnail = RKMovie::thumbnailAtPath(movie);
    if (!thumbnail.isNull())
        setThumbnail(thumbnail);
    // The writes run in this order and stop at the first failure. A movie without a picture skips
    // the last one and still succeeds.
    return writeInfo(package) && writeDataToXml(package + kRavikXmlFile) &&
           (thumbnail.isNull() || writeThumbanilImageInsideDocument(package));
}

// Thumbnails.

QImage RKMovieDocument::getThumbnailFromThumbnailManager(bool flag)
{
    QImage image = RKDocument::getThumbnailFromThumbnailManager(flag);
    if (!image.isNull())
        return image;
    image = RKMovie::thumbnailAtPath(moviePath());
    if (!image.isNull()) {
        setThumbnail(image);
        return image;
    }
    RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared();
    return services ? services->notAvailableImage() : QImage();
}

bool RKMovieDocument::writeThumbanilImageInsideDocument(const QString &packagePath)
{
    const QString named =
        QStringLiteral("%1/%2/%3.png").arg(packagePath, kThumbnailImageFolder, documentName());
    // A picture named after the document, Talk.png for Talk, is left as it is and counts as
    // written.
    if (QFileInfo::exists(named))
        return true;
    return RKDocument::writeThumbanilImageInsideDocument(packagePath);
}

// New names.

bool RKMovieDocument::renameWithName(const QString &name, const QString &packagePath)
{
    // The file that plays now, found before the package and the document name change.
    const QString current = QFileInfo(moviePath()).fileName();
    if (!RKDocument::renameWithName(name, packagePath))
        return false;
    // The bare file name is joined to packagePath because the earlier full path may be gone.
    // Asking moviePath now would miss a recording: TalkVideo.mov would be looked for under the new
    // document name.
    return moveMovieFileFrom(movieFileInPackage(packagePath, current), name);
}

bool RKMovieDocument::moveMovieFile(const QString &newName)
{
    // Unlike renameWithName, this also accepts the first file of Original, so a movie whose stored
    // name leads nowhere can still be renamed.
    return moveMovieFileFrom(existingMovieFile(), newName);
}

bool RKMovieDocument::moveMovieFileFrom(const QString &source, const QString &newName)
{
    saveDocument();
    const QString package = documentPath();
    // The file keeps its own extension.
    const QString extension = QFileInfo(source).suffix();
    const QString fileName = extension.isEmpty() ? newName : QStringLiteral("%1.%2").arg(newName, extension);
    // TalkVideo.mov renamed to Demo becomes Demo.mov. A new name with a slash gives an empty
    // target, and the move is refused below.
    const QString target = movieFileInPackage(package, fileName);
    // A source that already has the target name counts as moved, so the names are still recorded.
    // A different file at the target is not overwritten, and the move fails.
    bool moved = false;
    if (source.isEmpty() || target.isEmpty() || !QFileInfo(source).isFile())
        moved = false;
    else if (QFileInfo(source) == QFileInfo(target))
        moved = true;
    else if (!QFileInfo::exists(target))
        moved = QFile::rename(source, target);
    // The names change only with the file, so the document, its model and the library never name a file
    // that is not there.
    if (moved) {
        setMovieName(fileName);
        // A loaded model keeps its own name and path, so both are changed along with the
        // document's.
        if (const std::shared_ptr<RKMovie> movie = getMovie()) {
            movie->setMovieName(fileName);
            movie->setMoviePath(target);
        }
#ifndef RAVIK_PREVIEW_BUILD
        if (RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared())
            services->updateDocumentMovieName(fileName, documentKey());
#endif
        // The package's own files name the movie too; an unloaded document would otherwise read the
        // old name back.
        if (!writeInfo(package) ||
            (QFileInfo::exists(package + kRavikXmlFile) && !writeDataToXml(package + kRavikXmlFile)))
            qCWarning(lcMovieDocument) << "The package" << package << "still names the movie" << source;
        // The picture is read from the package and not made from the movie; if there is none, the
        // current thumbnail stays.
        const QImage thumbnail =
            readThumbnailAtLocation(QStringLiteral("%1/%2").arg(package, kThumbnailImageFolder));
        if (!thumbnail.isNull())
            setThumbnail(thumbnail);
    } else {
        qCWarning(lcMovieDocument) << "Cannot give the movie" << source << "the name" << fileName;
    }
    setDocumentSaveState(false);
    return moved;
}
