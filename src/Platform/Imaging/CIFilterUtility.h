#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Imaging/CIImage.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

// Small filter operations the effects, annotations, documents and exporter share; each makes a new
// filter by name and answers its output.
namespace CIFilterUtility {

// Only "CISourceOverCompositing" is handled: any other name answers the null image.
platform::CIImage compositeImage(const platform::CIImage &image, const platform::CIImage &background,
                                 const QString &filterName);
platform::CIImage cropImage(const platform::CIImage &image, const QRectF &rect);
// A colour everywhere: the image has no bounds and must be cropped.
platform::CIImage imageWithConstantColor(const platform::Color &color);
platform::CIImage transformImage(const platform::CIImage &image, const QTransform &transform);
platform::CIImage pixellateImage(const platform::CIImage &image, double intensity);
// The named filter with its defaults and "inputRadius"; the null image for a name no filter has.
platform::CIImage blurImage(const platform::CIImage &image, double radius, const QString &filterName);

} // namespace CIFilterUtility

// Images clipped and moved.
namespace CIImageTransform {

// The image with its extent kept, transparent outside the path (in the image's own coordinates, y up).
// The null image when the pixels cannot be had.
platform::CIImage getImage(const platform::CIImage &image, const QPainterPath &path);
platform::CIImage transformImageToLocation(const platform::CIImage &image, QPointF location);

} // namespace CIImageTransform

// Images as pictures.
namespace CIImageNSImageConvertor {

// The image drawn whole into a picture of its extent's size; null for an empty or infinite extent.
QImage NSImage(const platform::CIImage &image);

} // namespace CIImageNSImageConvertor
