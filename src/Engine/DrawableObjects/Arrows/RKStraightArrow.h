#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"

#include <optional>

class DKArrowStroke;
class RKLineObject;

inline const QString kArrowKey = QStringLiteral("kArrowKey");
inline const QString kArrowStyleKey = QStringLiteral("kArrowStyleKey");
inline const QString kDoubleEndedKey = QStringLiteral("kDoubleEndedKey");

// Arrow kinds and the body line each is drawn on.
enum RKArrowType : int32_t {
    kStraightArrowType = 0, // a straight line
    kCurvedArrowType = 1,   // a cornered line with round corners
    kPolylineArrowType = 2, // a cornered line with sharp corners
};

// An arrow: a body line that holds the geometry, knobs, selection and lock state, drawn by an arrow
// stroke as the only step of the body's style list. Colour, width, dash style and shadow stay on the arrow
// (the stroke reads them from it); the shadow is handed on to the body, which draws it.
class RKStraightArrow : public RKCommonStyles {
public:
    RKStraightArrow(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKStraightArrow() override;
    static std::shared_ptr<RKStraightArrow>
    initStraightArrowWithLayer(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    // Builds the arrow: a new body for the type, one arrow stroke on it, and the style values.
    void setProperties(const QVariantMap &properties);
    // A type of 0, 1 or 2 replaces the body by a new, empty one; any other value keeps the body.
    void setArrowType(int32_t arrowType);
    int32_t arrowType() const { return mArrowType; }
    void setDoubleEndArrowCheck(bool doubleEnded);
    bool doubleEndArrowCheck() const { return mIsDoubleEnded; }
    void setStrokeWidth(double width);
    void setStrokeStyle(int64_t strokeStyle);
    std::shared_ptr<RKLineObject> arrowBody() const { return mArrowBody; }
    std::shared_ptr<DKArrowStroke> arrowStroke() const;

    QStringList bindableKeyPaths() const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    int64_t objectStyleTags() const override;

    // Handed to the body.
    void flipHorizontal() override;
    void flipVertical() override;
    bool setPath(const platform::BezierPath &path) override;
    void setLockState(bool locked) override;
    void initialLineCreation();
    void continueLineCreation();
    platform::BezierPath updatePath(const platform::BezierPath &path) override;
    QRectF bounds() const override;
    QRectF boundsWithoutSelection() const override;
    void moveToLocation(QPointF location) override;
    void moveBy(QPointF delta) override;
    void rotateByAngle(double angle) override;
    void setSize(QSizeF size) override;
    void setSelectionState(bool selected) override;
    bool selectionState() const override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    void updateDirtyRect() override;
    void reshapePath() override;
    platform::BezierPath bezierPath() const override;
    platform::BezierPath transformedPath() const override;
    QTransform transform() const override;
    void drawKnob(int64_t code, platform::GraphicsContext &context) override;
    int32_t knobTypeForPartCode(int64_t code) const override;
    QPointF knobPoint(int64_t code) const override;
    QPointF canonicalCornerPoint(int64_t code) const override;
    int64_t knobAtPoint(QPointF point) const override;
    int64_t partcodeOppositeKnob(int64_t code) const override;
    QPointF getResizeAnchorForPoint(QPointF point, int64_t *anchorPartCode) const override;
    bool resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                         int64_t anchorCode) override;
    void rotateWithKnob(int64_t code, QPointF point) override;
    void moveControlPointPartCode(int64_t partcode, QPointF fromPoint, QPointF toPoint);
    int64_t getControlPointPartCodeAtPoint(QPointF point) const;
    void setZoomFactor(double zoomFactor) override;
    void setAsCanonicalPath(const std::optional<platform::BezierPath> &path);
    // The body's geometry, which the arrow's own answers mirror.
    QPointF bodyLocation() const;
    QSizeF bodySize() const;
    double bodyAngle() const;

    int32_t hitTest(QPointF point) const override;
    QCursor cursorAtPoint(QPointF point) const override;
    void drawContentForHitBitmap(platform::GraphicsContext &context) const override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    void serializeWithObject(RKXmlWriter &writer, QDomElement &element) const override;
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void setAttributes(const platform::XmlAttributes &attributes) override;
    // The property dictionary the stored attributes stand for; documents of format "1.0" kept the
    // stroke style under "kArrowKey" and the arrow type under "kArrowStyleKey".
    static QVariantMap propertiesFromAttributes(const platform::XmlAttributes &attributes,
                                                const QString &formatVersion);

private:
    // Keeps the arrow's own geometry and lock state equal to the body's, which they only mirror.
    void syncGeometryFromBody();
    // The body draws the shadow: it gets the arrow's shadow values.
    void handShadowToBody();

    bool mIsDoubleEnded = false;
    int32_t mArrowType = 0;
    std::shared_ptr<RKLineObject> mArrowBody;
};
