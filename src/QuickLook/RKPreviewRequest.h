#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QUrl>

#include <memory>

class QBuffer;
class QPainter;
class QPdfWriter;

namespace platform {
class GraphicsContext;
}

// What one preview hands back: either a drawing, one page of the canvas's size as a vector PDF (or a
// picture when a PNG is asked for), or the URL of a file to show as it is (a movie).
class RKPreviewRequest {
public:
    enum class Format { Pdf, Png };

    explicit RKPreviewRequest(Format format = Format::Pdf);
    ~RKPreviewRequest();

    RKPreviewRequest(const RKPreviewRequest &) = delete;
    RKPreviewRequest &operator=(const RKPreviewRequest &) = delete;

    Format format() const { return mFormat; }

    // A context of the size (points of the page, or pixels), model space with its origin at the bottom-left
    // corner; null for an empty size, one too large to draw, or when one was made already.
    platform::GraphicsContext *createContext(QSizeF size);
    // Ends the drawing: data() then holds the encoded page or picture.
    void flushContext();
    QByteArray data() const { return mData; }

    // The file to show instead of a drawing; the URL may be empty when the document names no file.
    void setURLRepresentation(const QUrl &url)
    {
        mURLRepresentation = url;
        mHasURLRepresentation = true;
    }
    bool hasURLRepresentation() const { return mHasURLRepresentation; }
    QUrl urlRepresentation() const { return mURLRepresentation; }

    // Neither side may exceed this; a picture (PNG) holds no more pixels than kMaximumPixels.
    static constexpr int kMaximumSide = 16384;
    static constexpr qint64 kMaximumPixels = qint64(8192) * 8192;

private:
    Format mFormat;
    QByteArray mData;
    QUrl mURLRepresentation;
    bool mHasURLRepresentation = false;
    bool mContextMade = false;
    std::unique_ptr<QBuffer> mBuffer;
    std::unique_ptr<QPdfWriter> mWriter;
    QImage mImage;
    std::unique_ptr<QPainter> mPainter;
    std::unique_ptr<platform::GraphicsContext> mContext;
};
