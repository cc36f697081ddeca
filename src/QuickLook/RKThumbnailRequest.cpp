/*
 * Scales the picture as it is set and encodes it to PNG on each call of pngData().
 */
#include "QuickLook/RKThumbnailRequest.h"

#include <QBuffer>

#include <algorithm>

void RKThumbnailRequest::setImage(const QImage &image)
{
    if (image.isNull() || mMaximumSize <= 0 || std::max(image.width(), image.height()) == mMaximumSize) {
        mImage = image;
        return;
    }
    const QSize box(mMaximumSize, mMaximumSize);
    // The shorter side can round down to nothing: 1000 by 2 in a box of 100 gives 100 by 0, raised
    // here to 100 by 1.
    mImage = image.scaled(image.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray RKThumbnailRequest::pngData() const
{
    if (mImage.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!mImage.save(&buffer, "PNG"))
        return {};
    return data;
}
