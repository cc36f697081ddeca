/*
 * Hands out named images and two pattern brushes from one shared store, making each on first
 * request. The image getters pass their own field and name to piece(), which looks the name up
 * only while the field is null. The pattern getters fetch their image the same way and pass it to
 * pattern(), so a brush needs no separate loading step.
 */
#include "UI/RKImageStore.h"

#include "Global Declarations/QuartzUtilities.h"

RKImageStore &RKImageStore::imageStore()
{
    // Made on first use; C++ serialises the first call.
    static RKImageStore store;
    return store;
}

// The field is taken by reference so that the result stays in the store. The returned QImage
// shares its pixels with it, and a caller that paints on its copy detaches first.
QImage RKImageStore::piece(QImage &field, const QString &name)
{
    if (field.isNull())
        field = GetCGImageNamed(name);
    return field;
}

QBrush RKImageStore::pattern(QBrush &field, const QImage &image)
{
    // A default QBrush has the style NoBrush, which serves as the mark for "not made yet".
    if (field.style() == Qt::NoBrush)
        field = CreatePatternColor(image);
    return field;
}

QImage RKImageStore::bottomLeftImageForAppWindow()
{
    return piece(mAppWindowBottomLeft, QStringLiteral("bottom_left"));
}

QImage RKImageStore::bottomMiddleImageForAppWindow()
{
    return piece(mAppWindowBottomMiddle, QStringLiteral("bottom_middle"));
}

QImage RKImageStore::bottomRightImageForAppWindow()
{
    return piece(mAppWindowBottomRight, QStringLiteral("bottom_right"));
}

QImage RKImageStore::topLeftImageForAppWindow()
{
    return piece(mAppWindowTopLeft, QStringLiteral("top_left"));
}

QImage RKImageStore::topMiddleImageForAppWindow()
{
    return piece(mAppWindowTopMiddle, QStringLiteral("top_middle"));
}

QImage RKImageStore::topRightImageForAppWindow()
{
    return piece(mAppWindowTopRight, QStringLiteral("top_right"));
}

QBrush RKImageStore::bottomMiddleColorPattern()
{
    // The image is asked for even when the brush exists, which costs only a shared copy once it is
    // loaded.
    return pattern(mAppWindowBottomMiddlePattern, bottomMiddleImageForAppWindow());
}

QBrush RKImageStore::topMiddleColorPattern()
{
    return pattern(mAppWindowTopMiddlePattern, topMiddleImageForAppWindow());
}

QImage RKImageStore::topScrollBarEnableImage()
{
    return piece(mTopScrollBarImage, SCROLLBAR_TOP);
}

QImage RKImageStore::topScrollBarDisableImage()
{
    return piece(mTopScrollBarDisableImage, SCROLLBAR_TOP_DISABLE);
}

QImage RKImageStore::middleScrollBarEnableImage()
{
    return piece(mMiddleScrollBarImage, SCROLLBAR_MIDDLE);
}

QImage RKImageStore::middleScrollBarDisableImage()
{
    return piece(mMiddleScrollBarDisableImage, SCROLLBAR_MIDDLE_DISABLE);
}

QImage RKImageStore::bottomScrollBarEnableImage()
{
    return piece(mBottomScrollBarImage, SCROLLBAR_BOTTOM);
}

QImage RKImageStore::bottomScrollBarDisableImage()
{
    return piece(mBottomScrollBarDisableImage, SCROLLBAR_BOTTOM_DISABLE);
}

QImage RKImageStore::thumbnailSelectionImage()
{
    return piece(mThumbnailSelectionImage, THUMBNAIL_SELECTION);
}

QImage RKImageStore::loadingImage()
{
    return piece(mLoadingImage, kLoadingImage);
}

QImage RKImageStore::notAvailableImage()
{
    return piece(mNotAvailableImage, kNotAvailableImage);
}
