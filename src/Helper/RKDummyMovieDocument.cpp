/*
 * Completes a recorded movie's package by adding what the recording did not write. saveDocument()
 * drives the work: the summary property list first, then a PNG thumbnail of a frame read from the
 * movie, then the XML that names the movie. The names and paths come from the package path given
 * to the constructor, so the movie file has to be in place there under the package's own name
 * before saving.
 */
#include "Helper/RKDummyMovieDocument.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKXmlWriter.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKHelperFiles.h"
#include "Platform/Imaging/PngEncoder.h"
#include "UI/Editor/RKMovie.h"

#include <QFileInfo>

// completeBaseName() cuts just the last extension, so a package "a.b.ext" is named "a.b" and its
// movie is "a.b.mov".
RKDummyMovieDocument::RKDummyMovieDocument(const QString &filePath)
    : mDocumentPath(filePath), mDocumentName(QFileInfo(filePath).completeBaseName())
{
}

QString RKDummyMovieDocument::movieName() const
{
    return QStringLiteral("%1.mov").arg(mDocumentName);
}

QString RKDummyMovieDocument::moviePath() const
{
    // Has to give the same path as RKDocumentSaveHandler::generateMoviepathFromDocumentPath(),
    // which names the file the recording is checked for.
    return QStringLiteral("%1/%2/%3").arg(mDocumentPath, kOriginalMovieFolder, movieName());
}

bool RKDummyMovieDocument::saveDocument()
{
    const bool summary = writeInfoAt(mDocumentPath);
    const QImage frame = RKMovie::thumbnailAtPath(moviePath());
    if (frame.isNull() || !saveThumbnail(frame))
        qCWarning(lcHelper) << "no thumbnail for the movie" << moviePath();
    // Written even if the summary failed; the two results are joined afterwards.
    const bool xml = writeDataToXml(mDocumentPath + kRavikXmlFile);
    return summary && xml;
}

bool RKDummyMovieDocument::writeInfoAt(const QString &packagePath)
{
    QVariantMap summary{{kDocName, mDocumentName},
                        {kMovieName, movieName()},
                        {kDocType, 4},
                        {kDocMediaType, kDocumentMediaTypeMovie}};
    // Without a date set by the caller the summary has no creation date entry at all.
    if (mCreationDate.isValid())
        summary.insert(kDocCreationDate, mCreationDate);
    return RKHelperFiles::writePropertyList(summary, packagePath + kSummaryPlist);
}

bool RKDummyMovieDocument::saveThumbnail(const QImage &image)
{
    const QString folder = mDocumentPath + QLatin1Char('/') + kThumbnailImageFolder;
    if (!RKHelperFiles::createFolder(folder))
        return false;
    const QString file = QStringLiteral("%1/%2.png").arg(folder, kThumbnailName);
    const QByteArray data = platform::PngEncoder().encode(image);
    return RKHelperFiles::writeFile(data, file);
}

bool RKDummyMovieDocument::writeDataToXml(const QString &xmlPath)
{
    RKXmlWriter writer;
    return serializeWithObject(writer, xmlPath);
}

bool RKDummyMovieDocument::serializeWithObject(RKXmlWriter &writer, const QString &xmlPath)
{
    RKHelperFiles::startDocumentRoot(writer);
    writer.startElement(kMovieElement);
    writer.setStringAttribute(kMovieName, movieName());
    writer.endElement();
    // Closes the root element that startDocumentRoot() opened.
    writer.endElement();
    return RKHelperFiles::restrict(writer.writeToFile(xmlPath), xmlPath);
}
