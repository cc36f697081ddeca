#include "Platform/Imaging/CIFilterUtility.h"

#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CIKernelFilter.h"
#include "Platform/Imaging/CIVector.h"

#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcCIFilterUtility, "ravik.platform.cifilterutility")

using namespace platform;

namespace {

QVariant imageValue(const CIImage &image)
{
    return QVariant::fromValue(image);
}

std::shared_ptr<CIFilter> withDefaults(const QString &name, const CIImage &image)
{
    auto filter = CIFilter::filterWithName(name);
    if (!filter)
        return nullptr;
    filter->setDefaults();
    filter->setValue(imageValue(image), kCIInputImageKey);
    return filter;
}

// Multiplies each pixel by the antialiased coverage of the path, painted block by block.
class PathClipProvider final : public CIImageProvider {
public:
    PathClipProvider(CIImage input, QPainterPath path) : mInput(std::move(input)), mPath(std::move(path)) {}

    QImage render(const QRect &region) const override
    {
        QImage out = mInput.render(region);
        QImage mask(region.size(), QImage::Format_Alpha8);
        if (out.isNull() || mask.isNull()) {
            qCWarning(lcCIFilterUtility) << "Can't allocate bitmap data";
            return {};
        }
        mask.fill(0);
        {
            QPainter painter(&mask);
            if (!painter.isActive()) {
                qCWarning(lcCIFilterUtility) << "Can't create bitmap context";
                return {};
            }
            painter.setRenderHint(QPainter::Antialiasing);
            // The block's highest row is the picture's first: one flip for the whole path.
            painter.setTransform(QTransform(1, 0, 0, -1, -region.x(), region.y() + region.height()));
            painter.fillPath(mPath, Qt::black);
        }
        for (int row = 0; row < out.height(); ++row) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(row));
            const uchar *cover = mask.constScanLine(row);
            for (int x = 0; x < out.width(); ++x) {
                const uint c = cover[x];
                if (c == 255)
                    continue;
                line[x] = c == 0 ? 0 : ciInterpolate(0, line[x], c + (c >> 7));
            }
        }
        return out;
    }

private:
    CIImage mInput;
    QPainterPath mPath;
};

} // namespace

namespace CIFilterUtility {

CIImage compositeImage(const CIImage &image, const CIImage &background, const QString &filterName)
{
    if (filterName != QStringLiteral("CISourceOverCompositing"))
        return {};
    auto filter = CIFilter::filterWithName(filterName);
    filter->setValue(imageValue(background), kCIInputBackgroundImageKey);
    filter->setValue(imageValue(image), kCIInputImageKey);
    return filter->outputImage();
}

CIImage cropImage(const CIImage &image, const QRectF &rect)
{
    auto filter = withDefaults(QStringLiteral("CICrop"), image);
    filter->setValue(QVariant::fromValue(CIVector::vectorWithRect(rect)), kCIInputRectangleKey);
    return filter->outputImage();
}

CIImage imageWithConstantColor(const Color &color)
{
    auto filter = CIFilter::filterWithName(QStringLiteral("CIConstantColorGenerator"));
    filter->setValue(QVariant::fromValue(CIColor(color.redComponent(), color.greenComponent(),
                                                 color.blueComponent(), color.alphaComponent())),
                     QStringLiteral("inputColor"));
    return filter->outputImage();
}

CIImage transformImage(const CIImage &image, const QTransform &transform)
{
    auto filter = withDefaults(QStringLiteral("CIAffineTransform"), image);
    filter->setValue(transform, kCIInputTransformKey);
    return filter->outputImage();
}

CIImage pixellateImage(const CIImage &image, double intensity)
{
    auto filter = withDefaults(QStringLiteral("CIPixellate"), image);
    filter->setValue(intensity, kCIInputScaleKey);
    return filter->outputImage();
}

CIImage blurImage(const CIImage &image, double radius, const QString &filterName)
{
    auto filter = withDefaults(filterName, image);
    if (!filter) {
        qCWarning(lcCIFilterUtility) << "no filter named" << filterName;
        return {};
    }
    filter->setValue(radius, QStringLiteral("inputRadius"));
    return filter->outputImage();
}

} // namespace CIFilterUtility

namespace CIImageTransform {

CIImage getImage(const CIImage &image, const QPainterPath &path)
{
    if (image.isNull())
        return {};
    return CIImage::imageWithProvider(std::make_shared<PathClipProvider>(image, path), image.extent());
}

CIImage transformImageToLocation(const CIImage &image, QPointF location)
{
    return CIFilterUtility::transformImage(image, QTransform::fromTranslate(location.x(), location.y()));
}

} // namespace CIImageTransform

namespace CIImageNSImageConvertor {

QImage NSImage(const CIImage &image)
{
    if (image.isNull() || image.isInfinite())
        return {};
    return CIContext().createCGImage(image, image.extent());
}

} // namespace CIImageNSImageConvertor
