#pragma once

#include <QByteArray>
#include <QImage>

// What one thumbnail hands back: the picture, scaled so that its longer side is the size the file manager
// asked for, and its PNG form.
class RKThumbnailRequest {
public:
    // A size of 0 or less keeps the picture's own size.
    explicit RKThumbnailRequest(int maximumSize = 0) : mMaximumSize(maximumSize) {}

    int maximumSize() const { return mMaximumSize; }
    void setImage(const QImage &image);
    QImage image() const { return mImage; }
    // Empty when no picture was set or it cannot be encoded.
    QByteArray pngData() const;

private:
    int mMaximumSize;
    QImage mImage;
};
