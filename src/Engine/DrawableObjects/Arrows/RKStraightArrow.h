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

// An arrow: a body line that holds the geometry, knobs, selection, lock state, zoom and shadow, drawn by
// an arrow stroke as the only step of the body's style list. Colour, width and dash style stay on the
// arrow (the stroke reads them from it). The arrow's own geometry and shadow fields play no part: every
// answer about them is the body's, so undo on the body is all there is to undo.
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
    void setStrokeWidth(double width) override;
    void setStrokeStyle(int64_t strokeStyle) override;
    // The arrow keeps the id and gives it to its body.
    void setToolId(const QString &toolId) override;
    std::shared_ptr<RKLineObject> arrowBody() const { return mArrowBody; }
    std::shared_ptr<DKArrowStroke> arrowStroke() const;

    QStringList bindableKeyPaths() const override;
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
    void moveControlPointPartCode(int64_t partcode, QPointF fromPoint, QPointF toPoint) override;
    int64_t getControlPointPartCodeAtPoint(QPointF point) const override;
    bool straightensControlSegmentsWithShift() const override { return arrowType() == kPolylineArrowType; }
    bool levelsResizeWithShift() const override { return true; }
    void setZoomFactor(double zoomFactor) override;
    void setLayer(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer) override;
    double zoomFactor() const override;
    void setAsCanonicalPath(const std::optional<platform::BezierPath> &path);
    QPointF location() const override;
    QSizeF size() const override;
    double angle() const override;
    bool isLocked() const override;
    QRectF knobRect(int64_t code) const override;
    // The body's geometry; the same as the arrow's own answers.
    QPointF bodyLocation() const { return location(); }
    QSizeF bodySize() const { return size(); }
    double bodyAngle() const { return angle(); }

    // The shadow is the body's, which draws it.
    void setShadowProperties(const QVariantMap &properties) override;
    bool shadowCheck() const override;
    void setShadowCheck(bool shadow) override;
    std::optional<platform::Color> shadowColor() const override;
    void setShadowColor(std::optional<platform::Color> color) override;
    double shadowOpacity() const override;
    void setShadowOpacity(double opacity) override;
    double shadowBlurRadius() const override;
    void setShadowBlurRadius(double radius) override;
    double horizontalOffset() const override;
    void setHorizontalOffset(double offset) override;
    double verticalOffset() const override;
    void setVerticalOffset(double offset) override;
    QSizeF shadowOffset() const override;

    int32_t hitTest(QPointF point) const override;
    QCursor cursorAtPoint(QPointF point) const override;
    void drawContentForHitBitmap(platform::GraphicsContext &context) const override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    void serializeWithObject(RKXmlWriter &writer) const override;
    void setAttributes(const platform::XmlAttributes &attributes) override;
    // The property dictionary the stored attributes stand for; documents of format "1.0" kept the
    // stroke style under "kArrowKey" and the arrow type under "kArrowStyleKey".
    static QVariantMap propertiesFromAttributes(const platform::XmlAttributes &attributes,
                                                const QString &formatVersion);

protected:
    std::optional<QVariant> styleValue(const QString &key) const override;
    QString styleDefaultsKey(const QString &key) const override;
    bool setStyleValue(const QVariant &value, const QString &key) override;
    void addStyleValues(QVariantMap &style) const override;
    void restoreStyleValues(const QVariantMap &style) override;

private:
    static const RKPropertyTable<RKStraightArrow> &styleProperties();
    // Changes of the body's shadow (undo included) are told to the arrow's own observers, since the
    // property panels are bound to the arrow.
    void observeBody();
    void stopObservingBody();

    bool mIsDoubleEnded = false;
    int32_t mArrowType = 0;
    std::shared_ptr<RKLineObject> mArrowBody;
    QList<platform::KeyValueObject::ObserverToken> mBodyObservers;
};
