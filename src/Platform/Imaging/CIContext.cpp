#include "Platform/Imaging/CIContext.h"

#include "Platform/Imaging/CIGeometry.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcCIContext, "ravik.platform.cicontext")

namespace platform {

QImage CIContext::createCGImage(const CIImage &image, const QRectF &rect) const
{
    constexpr double kLargest = 1 << 30;
    if (image.isNull() || ciIsInfiniteRect(rect) || !(rect.width() >= 1 && rect.height() >= 1) ||
        std::abs(rect.x()) > kLargest || std::abs(rect.y()) > kLargest || rect.width() > kLargest ||
        rect.height() > kLargest) {
        qCWarning(lcCIContext) << "cannot render" << rect << (image.isNull() ? "of no image" : "");
        return {};
    }
    const QRect region(int(std::floor(rect.x())), int(std::floor(rect.y())), int(rect.width()),
                       int(rect.height()));
    QImage pixels = image.render(region);
    if (pixels.isNull())
        qCWarning(lcCIContext) << "no memory to render" << region;
    return pixels;
}

} // namespace platform
