#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Imaging/CIImage.h"

#include <QList>
#include <optional>

class RKOffscreenLayer;

namespace platform {
class CIFilter;
}

inline const QString kImageFileName = QStringLiteral("ImageFileName");
inline const QString kImageFilePath = QStringLiteral("ImageFilePath");
inline const QString kImageTypeKey = QStringLiteral("ImageTypeKey");
inline const QString kClipPathElement = QStringLiteral("ClipPath");

// Kinds of picture an image object holds.
enum RKImageType : int32_t {
    kBaseImageType = 0, // the document's base image
    kDataImageType = 1, // made from image data: cut-outs, copies, new objects
    kFileImageType = 2, // added from a file
};

// A bitmap picture on an image document, scaled into the object's rectangle and turned with it. It
// corrects the orientation stored in its file, cuts out areas (fill masks), clips to stored outlines and
// erases strokes, and writes the result as a PNG into the document's package.
class RKImageObject : public RKCommonStyles {
public:
    RKImageObject();
    RKImageObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKImageObject() override;
    // Documents pass the unit square and set size and location afterwards.
    static std::shared_ptr<RKImageObject> initWithRect(const QRectF &rect);
    void initializeShapeWithRect(const QRectF &rect);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;
    // Same picture, outline and clip paths; unlocked and of type 1.
    std::shared_ptr<RKDrawableObject> copy() const override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;

    void setImage(const platform::CIImage &image)
    {
        mImage = image;
        mEncodedImage.clear();
        pictureDidChange();
    }
    // Another picture in place of this one (a watermark stamped into it), shown at once; the caller
    // registers its undo where the person's history is.
    void replaceImage(const platform::CIImage &image);
    // The picture's file as its maker wrote it (a PNG of exactly these pixels): the first write of the
    // picture puts these bytes into the package instead of encoding the pixels again, as long as nothing
    // changes how the picture is drawn.
    void setEncodedImage(QByteArray png) { mEncodedImage = std::move(png); }
    platform::CIImage image() const { return mImage; }
    // Stored names are reduced to a plain file name: the picture always lies in the folder.
    void setImageName(const QString &name);
    QString imageName() const { return mImageName; }
    void setImagePath(const QString &folder)
    {
        mImagePath = folder;
        pictureDidChange();
    }
    // The picture file inside the folder; empty without a usable name.
    QString imagePath() const;
    void setImageType(int32_t imageType) { mImageType = imageType; }
    std::optional<int32_t> imageType() const override { return mImageType; }
    void setImageOrientation(int32_t orientation) { mImageOrientation = orientation; }
    int32_t imageOrientation() const { return mImageOrientation; }
    void setIsAreaSelectionObject(bool areaSelection) { mIsAreaSelectionObject = areaSelection; }
    bool isAreaSelectionObject() const { return mIsAreaSelectionObject; }
    void setZoomFactor(double zoomFactor) override { mZoomFactor = zoomFactor; }
    double imageZoomFactor() const { return mZoomFactor; }
    void setKnobZoomFactor(double zoomFactor);
    void setNsimageFromCiimage(const platform::CIImage &image);
    QImage nSimage() const { return mNsimage; }
    platform::BezierPath bezierPath() const override { return mShapePath; }
    bool setPath(const platform::BezierPath &path) override;
    void zoomDidChange(const platform::Notification &notification);
    QPointF getImageOrigin() const;
    QRectF getImageRect() const;

    QRectF boundsWithoutSelection() const override;
    QRectF bounds() const override;
    bool pointHitsPath(QPointF point) const override;
    int32_t hitTest(QPointF point) const override;
    bool isSelectable() const override;
    bool isMouseHitOnImage(QPointF point) const;

    // Picture coordinates to document coordinates.
    QTransform imageTransform() const;
    // The picture in document coordinates with fill masks, erasing and the orientation correction.
    platform::CIImage transformedImage() const;
    platform::CIImage scaleAndRotateImage(const platform::CIImage &image) const;
    // Equal for two moments only when the transformed picture is the same: what caches of filtered
    // pictures are kept by. Never the same for two objects.
    QByteArray transformedImageKey() const;
    static std::optional<QVariantMap> imageProperty(const QString &path);
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    // The picture as a PNG; a base image with all its edits, upright.
    [[nodiscard]] bool writeImage(const QString &path) const;
    void readImage(const QString &path);

    void addClipPath(const platform::BezierPath &path);
    QList<platform::BezierPath> clipPaths() const
    {
        return mClipPaths.value_or(QList<platform::BezierPath>());
    }
    void addFillMaskInPath(const platform::BezierPath &path);
    void removeFillMaskPath(const platform::BezierPath &path);
    void createFillMaskImageObject();

    // Erasing: strokes in document coordinates rub the base image away where they pass.
    void startEraserAtPoint(QPointF point, uint32_t size);
    void moveEraserToPoint(QPointF point);
    void EndEraserAtPoint(QPointF point);
    void addEraser(const platform::BezierPath &path);
    void removeEraser(const platform::BezierPath &path);
    void setCurrentEraser(const std::optional<platform::BezierPath> &path);
    void updateEraserSegmentFromPoint(QPointF from, QPointF to);
    void updateMaskLayerInRect(const QRectF &rect);
    void setMaskImage(const platform::CIImage &image)
    {
        mMaskImage = image;
        pictureDidChange();
    }
    platform::CIImage maskImage() const { return mMaskImage; }
    QList<platform::BezierPath> eraserPaths() const { return mEraserPaths; }
    std::optional<platform::BezierPath> currentEraser() const { return mCurrentEraser; }

    void serializeWithObject(RKXmlWriter &writer) const override;
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

private:
    static const RKPropertyTable<RKImageObject> &storedProperties();
    void setUp();
    // A new picture (pixels, masks, erasing or file): the key of the transformed picture changes.
    void pictureDidChange();

    platform::BezierPath mShapePath;
    platform::CIImage mImage;
    mutable QByteArray mEncodedImage;
    QString mImagePath;
    QString mImageName;
    int32_t mImageType = kDataImageType;
    QList<platform::BezierPath> mEraserPaths;
    std::optional<platform::BezierPath> mCurrentEraser;
    QPointF mEraserPrevPoint;
    std::shared_ptr<RKOffscreenLayer> mMaskLayer;
    platform::CIImage mMaskImage;
    quint64 mPictureSerial = 0;
    std::optional<QList<platform::BezierPath>> mMaskPaths;
    std::shared_ptr<platform::CIFilter> mMaskFilter;
    std::optional<QList<platform::BezierPath>> mClipPaths;
    std::optional<QVariantMap> mClipPathDict;
    std::optional<QVariantList> mClipPathElements;
    bool mIsAreaSelectionObject = false;
    double mZoomFactor = 100.0;
    QImage mNsimage;
    int32_t mImageOrientation = 1;
    platform::ObserverToken mZoomObserver = platform::ObserverToken::None;
};
