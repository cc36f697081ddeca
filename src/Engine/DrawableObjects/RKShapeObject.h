#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"

#include <QImage>

class RKStyle;

inline const QString kShapeTypeKey = QStringLiteral("kShapeTypeKey");
inline const QString kFillComposite = QStringLiteral("kFillComposite");
inline const QString kShape_Type = QStringLiteral("Shape_Type");

// Shape kinds; the same numbers are the tool property and the stored "Shape_Type".
enum RKShapeType : int32_t {
    kShapeRectangle = 0,
    kShapeRoundedRectangle = 1,
    kShapeEllipse = 2,
    kShapePolygon = 3,
    kShapeDiamond = 4,
    kShapeFreehand = 5,
    kShapeCapsule = 6,
    kShapeParallelogram = 7,
};

// A closed shape drawn with the common styles. With fill composite on it punches a transparent hole
// into what lies beneath it and outlines itself (the capture areas use that).
class RKShapeObject : public RKCommonStyles {
public:
    RKShapeObject();
    // An empty path with fresh styles: polygons, freehand outlines, copies and shapes read from XML.
    RKShapeObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKShapeObject() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;
    // A shape filled as a composite copies its outline over what lies beneath.
    bool drawsOverWhatLiesBeneath() const override { return !mShouldFillComposite; }

    // Size, location and angle from the rectangle without undo, then fresh styles.
    void initializeShapeWithRect(const QRectF &rect);
    virtual void initializeStyles();
    void appendOutline(const platform::BezierPath &outline);

    platform::BezierPath bezierPath() const override { return mShapePath; }
    QRectF canonicalBounds() const override { return mShapePathBounds; }
    bool setPath(const platform::BezierPath &path) override;
    int32_t shapeType() const { return mShapeType; }
    void setShapeType(int32_t shapeType);
    bool fillComposite() const { return mShouldFillComposite; }
    void shouldFillComposite(bool fillComposite) { mShouldFillComposite = fillComposite; }
    void setPhaseValue(double phase);
    double phaseValue() const { return mPhaseValue; }
    QImage getImage() const override { return mFillImage; }
    void setImage(const QImage &image) { mFillImage = image; }
    std::shared_ptr<RKStyle> drawStyle() const { return mDrawStyle; }

    virtual void setProperties(const QVariantMap &properties);
    void loadProperties(const QVariantMap &properties);
    // Makes a path in document coordinates the shape: its bounds give location and size, and the path is
    // fitted into the unit square.
    void setAsCanonicalPath(const platform::BezierPath &path);

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    QStringList bindableKeyPaths() const override;
    int64_t objectStyleTags() const override;

    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    void drawInRect(const QRectF &rect, const QTransform &transformation,
                    platform::GraphicsContext &context) override;
    void drawContentForHitBitmap(platform::GraphicsContext &context) const override;
    QRectF bounds() const override;
    QRectF hitReach() const override;
    QRectF boundsWithoutSelection() const override;
    virtual QSizeF extraSpaceForTextShadow() const { return {0, 0}; }

    void serializeWithObject(RKXmlWriter &writer) const override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

protected:
    std::optional<QVariant> styleValue(const QString &key) const override;
    QString styleDefaultsKey(const QString &key) const override;
    bool setStyleValue(const QVariant &value, const QString &key) override;
    void addStyleValues(QVariantMap &style) const override;
    void restoreStyleValues(const QVariantMap &style) override;
    // The shape's own attributes (type and style values) on its property element.
    void writeStyleAttributes(RKXmlWriter &writer) const;

private:
    static const RKPropertyTable<RKShapeObject> &styleProperties();
    void drawShape(platform::GraphicsContext &context, const QTransform *transformation);
    // Every colour the fill and stroke can draw with is unset or fully opaque.
    bool hasOpaqueColors() const;

    platform::BezierPath mShapePath;
    // Kept with the outline: every knob and bounds question needs it.
    QRectF mShapePathBounds;
    int32_t mShapeType = kShapeRectangle;
    std::shared_ptr<RKStyle> mDrawStyle;
    bool mShouldFillComposite = false;
    double mPhaseValue = 0.0;
    QImage mFillImage;
};
