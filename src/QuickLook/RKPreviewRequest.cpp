/*
 * Carries one drawing from a blank canvas to encoded bytes. createContext() builds the chain the
 * format needs, an image under the context for PNG, or a buffer, PDF writer and painter for PDF;
 * flushContext() takes it apart from the context down and leaves the result in mData.
 */
#include "QuickLook/RKPreviewRequest.h"

#include "Platform/Graphics/GraphicsContext.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

RKPreviewRequest::RKPreviewRequest(Format format) : mFormat(format)
{
}

RKPreviewRequest::~RKPreviewRequest()
{
    // The context draws on the painter, which paints on the writer, which writes into the buffer.
    mContext.reset();
    mPainter.reset();
    mWriter.reset();
    mBuffer.reset();
}

platform::GraphicsContext *RKPreviewRequest::createContext(QSizeF size)
{
    // Written as "not greater than 0" so that a NaN side is refused too.
    if (mContextMade || !(size.width() > 0) || !(size.height() > 0))
        return nullptr;
    // Rounded up so that a part of a pixel still has room: 100.2 by 50 gives an image of 101 by
    // 50. The PDF page keeps the exact size.
    const double width = std::ceil(size.width());
    const double height = std::ceil(size.height());
    if (width > kMaximumSide || height > kMaximumSide)
        return nullptr;
    // Set before the steps that can fail, so a failed try uses up the request as well.
    mContextMade = true;
    if (mFormat == Format::Png) {
        // 16384 by 4096 is exactly the limit and passes; 16384 by 4097 does not, though both sides
        // are allowed.
        if (qint64(width) * qint64(height) > kMaximumPixels)
            return nullptr;
        mImage = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        if (mImage.isNull())
            return nullptr;
        // A new QImage holds uninitialised pixels.
        mImage.fill(Qt::transparent);
        mContext = std::make_unique<platform::GraphicsContext>(&mImage);
        return mContext.get();
    }
    mBuffer = std::make_unique<QBuffer>(&mData);
    mBuffer->open(QIODevice::WriteOnly);
    mWriter = std::make_unique<QPdfWriter>(mBuffer.get());
    // One point a model unit: the page is the canvas's size.
    mWriter->setResolution(72);
    mWriter->setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
    mWriter->setPageMargins(QMarginsF(0, 0, 0, 0));
    mWriter->setCreator(QStringLiteral("Ravik"));
    mPainter = std::make_unique<QPainter>();
    if (!mPainter->begin(mWriter.get())) {
        mPainter.reset();
        mWriter.reset();
        mData.clear();
        return nullptr;
    }
    mPainter->setRenderHint(QPainter::Antialiasing);
    mPainter->setRenderHint(QPainter::SmoothPixmapTransform);
    mContext = std::make_unique<platform::GraphicsContext>(mPainter.get(), size.height());
    return mContext.get();
}

void RKPreviewRequest::flushContext()
{
    if (!mContext)
        return;
    mContext.reset();
    if (mFormat == Format::Png) {
        QBuffer buffer(&mData);
        buffer.open(QIODevice::WriteOnly);
        if (!mImage.save(&buffer, "PNG"))
            mData.clear();
        mImage = QImage();
        return;
    }
    // Ending the painter completes the PDF, so the writer and buffer must outlive it.
    if (!mPainter->end())
        mData.clear();
    mPainter.reset();
    mWriter.reset();
    mBuffer.reset();
}
