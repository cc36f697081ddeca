#include "Document/RKImageExporter.h"

#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageTypes.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcImageExporter, "ravik.document.exporter")

bool RKImageExporter::exportWithType(const platform::CIImage &image, const QString &type,
                                     const QUrl &url) const
{
    if (!platform::isWritableImageType(type) || image.isNull() || image.isInfinite())
        return false;
    const QImage bitmap = platform::CIContext().createCGImage(image, image.extent());
    if (bitmap.isNull())
        return false;
    return exportWithType(bitmap, type, url, 0);
}

bool RKImageExporter::exportWithType(const QImage &image, const QString &type, const QUrl &url,
                                     int orientation)
{
    if (!platform::isWritableImageType(type) || !url.isLocalFile())
        return false;
    if (image.isNull())
        return false;
    platform::ImageWriteOptions options;
    options.orientation = orientation;
    platform::Error error;
    if (!platform::ImageDestination::writeImage(image, url.toLocalFile(), type, options, &error)) {
        qCWarning(lcImageExporter) << "Cannot write" << url.toLocalFile() << ":"
                                   << error.localizedDescription();
        return false;
    }
    return true;
}
