#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Image file types, named by their uniform type identifiers.
inline const QString kImageTypePNG = QStringLiteral("public.png");
inline const QString kImageTypeJPEG = QStringLiteral("public.jpeg");
inline const QString kImageTypeTIFF = QStringLiteral("public.tiff");
inline const QString kImageTypeGIF = QStringLiteral("com.compuserve.gif");
inline const QString kImageTypeBMP = QStringLiteral("com.microsoft.bmp");
inline const QString kImageTypePDF = QStringLiteral("com.adobe.pdf");

// Error domain of image reading and writing.
inline const QString kImageErrorDomain = QStringLiteral("PlatformImaging");

enum ImageErrorCode : qint64 {
    ImageErrorCannotOpen = 1,   // the file cannot be read
    ImageErrorUnknownType = 2,  // the content is not a known image type
    ImageErrorCannotDecode = 3, // known type, but the pixels cannot be read (damaged, truncated, no decoder)
    ImageErrorUnsupportedType = 4, // the type cannot be written
    ImageErrorCannotEncode = 5,    // the encoder failed
    ImageErrorCannotWrite = 6,     // the destination cannot be written
};

// The type identifier of image content, judged by its first bytes; empty when none matches.
QString imageTypeOfData(const QByteArray &data);

// Whether images of the type can be written.
bool isWritableImageType(const QString &type);

} // namespace platform
