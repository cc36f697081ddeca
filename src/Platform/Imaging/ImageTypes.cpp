#include "Platform/Imaging/ImageTypes.h"

#include <QStringList>

namespace platform {

QString imageTypeOfData(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return kImageTypePNG;
    if (data.startsWith("\xff\xd8\xff"))
        return kImageTypeJPEG;
    if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4)))
        return kImageTypeTIFF;
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return kImageTypeGIF;
    if (data.startsWith("BM") && data.size() >= 26)
        return kImageTypeBMP;
    if (data.startsWith("%PDF-"))
        return kImageTypePDF;
    return {};
}

bool isWritableImageType(const QString &type)
{
    static const QStringList types{kImageTypePNG, kImageTypeJPEG, kImageTypeTIFF,
                                   kImageTypeGIF, kImageTypeBMP,  kImageTypePDF};
    return types.contains(type);
}

} // namespace platform
