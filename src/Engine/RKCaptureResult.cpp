/*
 * Turns a capture result map into a picture or document fields. The picture may come as decoded
 * pixels under one key, or as an image or encoded bytes under another. applyToDocument expects the
 * document's base picture to be set already, since without one the encoded file is not kept.
 */
#include "Engine/RKCaptureResult.h"

#include "Capture/RKCaptureProtocols.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngineKeys.h"
#include "Platform/Imaging/ImagePixels.h"

namespace RKCaptureResult {

QImage shownImage(const QVariantMap &info)
{
    // Pixels the link left where they came, already a picture.
    if (const QVariant shown = info.value(kCapturedImagePixels); shown.typeId() == QMetaType::QImage)
        return shown.value<QImage>();
    // The pixels may also be a map; a null image from it falls through to the picture key.
    if (const QImage pixels = platform::imageFromPixelsValue(info.value(kCapturedImagePixels).toMap());
        !pixels.isNull())
        return pixels;
    const QVariant value = info.value(kCapturedImage);
    if (value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    if (value.typeId() == QMetaType::QByteArray)
        return QImage::fromData(value.toByteArray());
    return {};
}

QByteArray encodedImage(const QVariantMap &info)
{
    const QVariant value = info.value(kCapturedImage);
    // A picture stored as a QImage has no encoded file, so it gives an empty array.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

void applyToDocument(const QVariantMap &info, RKImageDocument &document)
{
    if (info.contains(kCapturedImagePixels))
        if (const QByteArray file = encodedImage(info); !file.isEmpty())
            if (const std::shared_ptr<RKImageObject> base = document.getbaseImage())
                base->setEncodedImage(file);
    // The scale is written even when the result has none, while the fields below then keep the
    // document's own value.
    document.setDocumentScaleFactor(info.contains(kImageScale) ? double(info.value(kImageScale).toFloat())
                                                               : 1.0);
    if (info.contains(kWebArchiveData))
        document.setWebArchive(info.value(kWebArchiveData).toByteArray());
    if (info.contains(kWebPageName))
        document.setWebPageName(info.value(kWebPageName).toString());
    if (info.contains(kCaptureURL))
        document.setDocumentURL(info.value(kCaptureURL).toString());
    if (info.contains(kCaptureTag))
        document.setDocumentTags(info.value(kCaptureTag).toStringList());
    if (info.contains(kCaptureDescription))
        document.setDocumentDescription(info.value(kCaptureDescription).toString());
    // An empty title leaves the document's title alone.
    if (const QString title = info.value(kCaptureTitle).toString(); !title.isEmpty())
        document.setDocumentTitle(title);
}

} // namespace RKCaptureResult
