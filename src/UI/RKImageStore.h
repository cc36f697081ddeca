#pragma once

#include <QBrush>
#include <QImage>
#include <QString>

inline const QString SCROLLBAR_TOP = QStringLiteral("scrollBar_enable_top");
inline const QString SCROLLBAR_MIDDLE = QStringLiteral("scrollBar_enable_middle");
inline const QString SCROLLBAR_BOTTOM = QStringLiteral("scrollBar_enable_bottom");
inline const QString SCROLLBAR_TOP_DISABLE = QStringLiteral("scrollBar_disable_top");
inline const QString SCROLLBAR_MIDDLE_DISABLE = QStringLiteral("scrollBar_disable_middle");
inline const QString SCROLLBAR_BOTTOM_DISABLE = QStringLiteral("scrollBar_disable_bottom");
inline const QString THUMBNAIL_SELECTION = QStringLiteral("Thumbnail_Selection");
inline const QString kLoadingImage = QStringLiteral("Loading_Image.tiff");
inline const QString kNotAvailableImage = QStringLiteral("NotAvailable.tiff");

// The one store of named interface artwork: the pieces of a framed window, the vertical scroller's knob in
// two states, the frame of a selected thumbnail and the two placeholders. Each piece is read on its first
// request and kept; a piece that is missing is asked for again next time. Main thread only, except the
// placeholders, which come from the process-wide image cache.
class RKImageStore {
public:
    static RKImageStore &imageStore();
    RKImageStore(const RKImageStore &) = delete;
    RKImageStore &operator=(const RKImageStore &) = delete;

    QImage bottomLeftImageForAppWindow();
    QImage bottomMiddleImageForAppWindow();
    QImage bottomRightImageForAppWindow();
    QImage topLeftImageForAppWindow();
    QImage topMiddleImageForAppWindow();
    QImage topRightImageForAppWindow();
    QBrush bottomMiddleColorPattern();
    QBrush topMiddleColorPattern();
    QImage topScrollBarEnableImage();
    QImage topScrollBarDisableImage();
    QImage middleScrollBarEnableImage();
    QImage middleScrollBarDisableImage();
    QImage bottomScrollBarEnableImage();
    QImage bottomScrollBarDisableImage();
    QImage thumbnailSelectionImage();
    QImage loadingImage();
    QImage notAvailableImage();

private:
    RKImageStore() = default;
    static QImage piece(QImage &field, const QString &name);
    QBrush pattern(QBrush &field, const QImage &image);

    QImage mAppWindowBottomLeft, mAppWindowBottomMiddle, mAppWindowBottomRight;
    QImage mAppWindowTopLeft, mAppWindowTopMiddle, mAppWindowTopRight;
    QBrush mAppWindowBottomMiddlePattern, mAppWindowTopMiddlePattern;
    QImage mTopScrollBarImage, mTopScrollBarDisableImage, mMiddleScrollBarImage, mMiddleScrollBarDisableImage,
        mBottomScrollBarImage, mBottomScrollBarDisableImage;
    QImage mThumbnailSelectionImage;
    QImage mLoadingImage, mNotAvailableImage;
};
