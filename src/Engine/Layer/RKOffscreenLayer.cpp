#include "Engine/Layer/RKOffscreenLayer.h"

#include "Global Declarations/RKSystem.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIFilter.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOffscreenLayer, "ravik.layer")

using platform::BitmapContext;

RKOffscreenLayer::RKOffscreenLayer(const QRectF &rect, int colorScale) : mRect(rect), mColorScale(colorScale)
{
}

RKOffscreenLayer::~RKOffscreenLayer() = default;

std::shared_ptr<RKOffscreenLayer> RKOffscreenLayer::layerWithRect(const QRectF &rect, int colorConfig)
{
    std::shared_ptr<RKOffscreenLayer> layer(new RKOffscreenLayer(rect, colorConfig == 0 ? 0 : 1));
    if (!layer->setupBitmap())
        return nullptr;
    return layer;
}

bool RKOffscreenLayer::setupBitmap()
{
    // Sizes are cut towards zero, not rounded. Colour is drawn in the layout its images are answered in,
    // so answering the content costs no conversion.
    const QSize size(static_cast<int>(mRect.width()), static_cast<int>(mRect.height()));
    mBitmapContext = BitmapContext::create(
        size, mColorScale == 0 ? BitmapContext::Layout::Grey8 : BitmapContext::Layout::ARGB32Premultiplied);
    if (!mBitmapContext)
        return false;
    if (!isGrey())
        mBitmapContext->image().setColorSpace(CreateSystemColorSpace());
    return true;
}

qsizetype RKOffscreenLayer::bytesPerRow() const
{
    return mBitmapContext ? mBitmapContext->bytesPerRow() : 0;
}

void RKOffscreenLayer::setBounds(const QRectF &rect)
{
    if (rect == mRect)
        return;
    if (mFocusContext) {
        qCWarning(lcOffscreenLayer) << "bounds changed while focus is locked; drawing ends first";
        unlockFocus();
    }
    mBitmapContext.reset();
    mRect = rect;
    if (!setupBitmap())
        qCWarning(lcOffscreenLayer) << "no bitmap for" << rect;
}

void RKOffscreenLayer::lockFocus()
{
    if (!mBitmapContext || mFocusContext)
        return;
    mFocusContext = std::make_unique<platform::GraphicsContext>(&mBitmapContext->image());
    mFocusContext->saveGraphicsState();
    mFocusContext->concatTransform(mTransform);
}

void RKOffscreenLayer::unlockFocus()
{
    if (!mFocusContext)
        return;
    mFocusContext->restoreGraphicsState();
    // Ending the painter finishes every pending write into the bitmap.
    mFocusContext.reset();
}

QImage RKOffscreenLayer::cgImage() const
{
    if (!mBitmapContext)
        return {};
    // While drawing goes on the content is copied; otherwise the buffer is shared, and drawing later
    // copies it before it changes.
    if (mFocusContext)
        return mBitmapContext->copyImage();
    return mBitmapContext->sharedImage();
}

platform::CIImage RKOffscreenLayer::image() const
{
    const QImage bitmap = cgImage();
    if (bitmap.isNull())
        return {};
    auto move = platform::CIFilter::filterWithName(QStringLiteral("CIAffineTransform"));
    if (!move) {
        qCWarning(lcOffscreenLayer) << "no CIAffineTransform filter";
        return {};
    }
    move->setDefaults();
    move->setValue(QVariant::fromValue(platform::CIImage::imageWithQImage(bitmap)),
                   platform::kCIInputImageKey);
    move->setValue(QTransform::fromTranslate(mRect.x(), mRect.y()), platform::kCIInputTransformKey);
    return move->valueForKey(platform::kCIOutputImageKey).value<platform::CIImage>();
}
