/*
 * Holds one captured picture, as an image or as PNG bytes, and saves it as a package folder.
 * Whichever form is missing is made on demand and kept. saveDocument drives the writing:
 * properties, summary, then the XML, whose serialization also writes the picture before the XML
 * file itself. The path and name of the document are used throughout, so they have to be set
 * before saving.
 */
#include "Helper/RKCapturedDocument.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKHelperFiles.h"
#include "Helper/RKPictureDraft.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Imaging/PngEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

std::shared_ptr<RKCapturedDocument> RKCapturedDocument::initWithImage(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    std::shared_ptr<RKCapturedDocument> document(new RKCapturedDocument);
    document->mDocumentImage = image;
    document->mImageSize = image.size();
    return document;
}

std::shared_ptr<RKCapturedDocument> RKCapturedDocument::initWithPNGData(const QByteArray &data)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // writeImage later stores these bytes unchanged under a .png name, so anything without the PNG
    // signature, empty data included, is refused here.
    if (!data.startsWith(signature))
        return nullptr;
    QBuffer buffer;
    buffer.setData(data);
    // The reader opens the buffer itself. Only the size is asked for, which PNG keeps in its
    // header; the pixels are decoded when documentImage first needs them.
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return nullptr;
    std::shared_ptr<RKCapturedDocument> document(new RKCapturedDocument);
    document->mPNGData = data;
    document->mImageSize = size;
    return document;
}

QImage RKCapturedDocument::documentImage() const
{
    if (mDocumentImage.isNull() && !mPNGData.isEmpty())
        mDocumentImage = QImage::fromData(mPNGData, "PNG");
    return mDocumentImage;
}

QByteArray RKCapturedDocument::pngData() const
{
    if (!mPNGData.isEmpty() || mDocumentImage.isNull())
        return mPNGData;
    // The package's own picture, once written, is the same file: read back rather than encoded again.
    if (mImageWritten) {
        // This has to be the path serializeAnnotationContainer wrote to. If the file cannot be
        // opened or is empty, the picture is encoded below instead.
        QFile file(QStringLiteral("%1/%2/%3.png").arg(mDocumentPath, kOriginalImageFolder, mDocumentName));
        if (file.open(QIODevice::ReadOnly))
            mPNGData = file.readAll();
    }
    if (mPNGData.isEmpty())
        mPNGData = platform::PngEncoder().encode(mDocumentImage);
    return mPNGData;
}

// Only a failure to write the properties is tolerated. Any other failed step ends the save with
// false, and what earlier steps wrote stays in the folder.
bool RKCapturedDocument::saveDocument()
{
    const QString package = mDocumentPath;
    if (!RKHelperFiles::createFolder(package))
        return false;
    if (!saveDocumentProperties(package))
        qCWarning(lcHelper) << "the document properties of" << package << "were not written; saving goes on";
    if (!writeInfoAt(package))
        return false;
    return writeDataToXml(package + kRavikXmlFile);
}

bool RKCapturedDocument::saveDocumentProperties(const QString &packagePath)
{
    const QVariantMap properties{{kImageScale, double(mImageScaleFactor)}};
    return RKHelperFiles::writePropertyList(properties,
                                            packagePath + QLatin1Char('/') + kDocumentPropertiesFileName);
}

bool RKCapturedDocument::writeInfoAt(const QString &packagePath)
{
    QVariantMap summary;
    summary.insert(kDocName, mDocumentName);
    // An invalid date, like an empty title below, leaves its key out of the summary instead of
    // storing an empty value.
    if (mDocumentCreationDate.isValid())
        summary.insert(kDocCreationDate, mDocumentCreationDate);
    summary.insert(kDocType, mDocumentType);
    if (!mDocumentTitle.isEmpty())
        summary.insert(kDocTitle, mDocumentTitle);
    summary.insert(kDocMediaType, mDocumentMediaType);
    return RKHelperFiles::writePropertyList(summary, packagePath + kSummaryPlist);
}

bool RKCapturedDocument::writeDataToXml(const QString &xmlPath)
{
    RKXmlWriter writer;
    return serializeWithObject(writer, xmlPath);
}

bool RKCapturedDocument::serializeWithObject(RKXmlWriter &writer, const QString &xmlPath)
{
    RKHelperFiles::startDocumentRoot(writer);
    writer.startElement(kAnnotationContainerElement);
    // The picture is written during this call, so when that fails the function returns before the
    // XML file is written.
    if (!serializeAnnotationContainer(writer))
        return false;
    writer.endElement();
    writer.endElement();
    return RKHelperFiles::restrict(writer.writeToFile(xmlPath), xmlPath);
}

bool RKCapturedDocument::serializeAnnotationContainer(RKXmlWriter &writer)
{
    // The canvas and the base picture a document made from a picture holds, written by their own element
    // writers, so that both writers of a package agree on every attribute.
    const QRectF extent(QPointF(0.0, 0.0), QSizeF(mImageSize));
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    // The last component is the opacity: at 0.0 the grey canvas is fully transparent.
    canvas->changeColor(platform::Color::colorWithDeviceRed(0.67, 0.67, 0.67, 0.0));
    auto image = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    image->setImageType(kBaseImageType);
    // The XML refers to the picture by this name, and the file below is written under the same
    // one; the two have to stay equal.
    const QString imageFile = QStringLiteral("%1.png").arg(mDocumentName);
    image->setImageName(imageFile);
    // The helper's packages have always stored their picture unlocked.
    image->setLockState(false);
    const QList<std::shared_ptr<RKDrawableObject>> objects{canvas, image};
    for (const std::shared_ptr<RKDrawableObject> &object : objects) {
        // Both objects start as unit rectangles and are stretched over the whole picture: for 1920
        // by 1080 they get that size and the centre (960, 540).
        object->setSize(extent.size());
        object->moveToLocation(extent.center());
        // The main application reads each property element right after its annotation, beside it.
        writer.startElement(kAnnotationElement);
        writer.setStringAttribute(kClassName, object->className());
        writer.setStringAttribute(kToolIdKey, QString());
        writer.endElement();
        object->serializeWithObject(writer);
    }

    // A package that names a picture it does not hold would open empty: a failed picture stops the save.
    const QString original = mDocumentPath + QLatin1Char('/') + kOriginalImageFolder;
    if (!RKHelperFiles::createFolder(original))
        return false;
    return writeImage(original + QLatin1Char('/') + imageFile);
}

bool RKCapturedDocument::writeImage(const QString &filePath)
{
    // Bytes that already are a PNG picture are written as they came.
    if (!mPNGData.isEmpty())
        return RKHelperFiles::writeFile(mPNGData, filePath);
    // A picture goes to the file while it is being encoded.
    const std::shared_ptr<const platform::PngEncoder::Draft> draft =
        mPictureDraft ? mPictureDraft->encoding() : nullptr;
    // The draft serves one save only. The shared pointer taken above keeps its encoding alive
    // until the write is done; without a draft the encoder gets null.
    mPictureDraft.reset();
    // Success lets pngData read the file back. After a failure the flag is false and pngData
    // encodes the image itself.
    mImageWritten = RKHelperFiles::writeFileFrom(
        [&](const RKHelperFiles::ByteSink &sink) {
            return platform::PngEncoder().encode(mDocumentImage, sink, draft.get());
        },
        filePath);
    if (!mImageWritten)
        qCWarning(lcHelper) << "the captured picture could not be encoded for" << filePath;
    return mImageWritten;
}
