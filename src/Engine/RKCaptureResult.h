#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariantMap>

class RKImageDocument;

// What a capture result from the helper holds, read the same way wherever a document is made of it.
namespace RKCaptureResult {

// The picture to show: the pixels when they came beside the picture's file (shown as they came), else the
// picture, else the file decoded.
QImage shownImage(const QVariantMap &info);
// The picture's file as the helper encoded it, empty when the result holds none.
QByteArray encodedImage(const QVariantMap &info);
// The document's base picture keeps the file as it came when its pixels came too (no second encode), and
// the document takes the result's scale, web page, address, tags, description and title.
void applyToDocument(const QVariantMap &info, RKImageDocument &document);

} // namespace RKCaptureResult
