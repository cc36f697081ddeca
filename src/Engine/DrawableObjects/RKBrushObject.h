#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"

#include <optional>

class RKStyle;

// Brush keys of property dictionaries and of the document XML.
inline const QString kBrushColorKey = QStringLiteral("kBrushColorKey");
inline const QString kBrushSizeKey = QStringLiteral("kBrushSizeKey");
inline const QString kBrushBasePathElem = QStringLiteral("BrushBasePathElem");
inline const QString kBasePathKey = QStringLiteral("BasePath");
inline const QString kDrawStyleKey = QStringLiteral("DrawStyle");

// A free-hand stroke. While it is drawn it is the raw polyline of the mouse, stroked; when it ends the
// polyline is smoothed into a centre line (the base path) and the stroke becomes the outline of that line
// at the brush width, filled in the brush colour. Both paths lie in document coordinates and always
// change together.
class RKBrushObject : public RKCommonStyles {
public:
    RKBrushObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKBrushObject() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    void initializeStyles();
    std::shared_ptr<RKStyle> drawStyle() const { return mDrawStyle; }
    // Adds the stroke the polyline is drawn with, then takes the brush values.
    void setProperties(const QVariantMap &properties);
    void setBrushProperties(const QVariantMap &properties);

    void moveToInitialPoint(QPointF point);
    void moveToCurrentPoint(QPointF point);
    void updateBrushSegmentFromPoint(QPointF from, QPointF to);
    // Smooths, closes and outlines the stroke, which is filled from then on.
    void endBrushPathAtPoint(QPointF point);

    platform::BezierPath bezierPath() const override;
    bool setPath(const platform::BezierPath &path) override;
    platform::BezierPath basePath() const { return mBasePath.value_or(platform::BezierPath()); }
    void setBasePath(const platform::BezierPath &path);
    platform::BezierPath transformedPath() const override { return basePath(); }

    void setStrokeWidth(double width) override;
    void moveBy(QPointF delta) override;
    // Puts both paths back in one step whose undo puts the current ones back.
    void undoPathLocation(const platform::BezierPath &outline, const platform::BezierPath &basePath);

    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    QRectF bounds() const override;
    QRectF boundsWithoutSelection() const override;
    int32_t hitTest(QPointF point) const override;
    QRectF hitReach() const override;
    void drawContentForHitBitmap(platform::GraphicsContext &context) const override;
    QCursor cursorAtPoint(QPointF point) const override;
    int64_t objectStyleTags() const override;
    QStringList bindableKeyPaths() const override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;

    void serializeWithObject(RKXmlWriter &writer) const override;
    void startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent) override;
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

    // The outline of a centre line at a width, with round caps and joins.
    static platform::BezierPath outlineOfPath(const platform::BezierPath &basePath, double width);

private:
    static const RKPropertyTable<RKBrushObject> &styleProperties();

    void useFillStyle();

    std::optional<platform::BezierPath> mBrushPath;
    std::optional<platform::BezierPath> mBasePath;
    std::shared_ptr<RKStyle> mDrawStyle;
    QPointF mPreviousPoint;
    std::optional<QVariantMap> mBasePathDict;
    QList<platform::XmlAttributes> mBasePathElements;
};

Q_DECLARE_METATYPE(std::shared_ptr<RKStyle>)
