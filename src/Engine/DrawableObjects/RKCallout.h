#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKTextCarrying.h"

#include <memory>

class RKFill;
class RKKnob;
class RKStroke;

namespace platform {
class SvgImage;
}

// Callout keys of property dictionaries and of the document XML.
inline const QString kCalloutKey = QStringLiteral("kCalloutKey");
inline const QString kCalloutStyleKey = QStringLiteral("kCalloutStyleKey");
inline const QString kCalloutTailLocationKey = QStringLiteral("kCalloutTailLocationKey");
inline const QString kToggleForegroundKey = QStringLiteral("kToggleForegroundKey");

// A speech, thought or exclamation bubble. The bubble kinds are a body outline joined to a tail outline
// that swings and stretches after its tip knob while the body stays put, filled, stroked and shadowed
// like any annotation, with centred text in the body; the exclamation kinds are fixed pictures. The parts
// lie in the art's own space (SVG units, y up, the union of body and tail starting at the origin), which
// the object's frame stretches over its location and size.
class RKCallout : public RKTextCarrying<RKCommonStyles> {
public:
    // The part code of the tail tip knob.
    static constexpr int64_t kTailKnob = 8192;

    RKCallout(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKCallout() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    // A picture callout: the whole art drawn over the frame, without tail, text or styles.
    void setPicture(std::shared_ptr<platform::SvgImage> image);
    void setBody(const platform::BezierPath &body);
    void setTail(const platform::BezierPath &tail);
    void setPivot(QPointF pivot) { mTailPivot = pivot; }
    // The drawn tip, which also becomes the current one.
    void setTailTip(QPointF tip);
    // The translation that brought the art's parts to the art space; places the highlight.
    void setNormalizationTransform(const QTransform &transform) { mNormalizationTransform = transform; }
    void setGlossyBody(std::shared_ptr<platform::SvgImage> image) { mGlossyBody = std::move(image); }
    // Only the first type set counts.
    void setCalloutType(int32_t type);
    int32_t calloutType() const { return mCalloutType; }
    bool isMutable() const { return mIsMutable; }
    // Takes the parts (or the picture) of a callout the factory made.
    void takePartsFrom(const RKCallout &other);

    platform::BezierPath body() const { return mBody; }
    platform::BezierPath tail() const { return mTail; }
    QPointF tailPivot() const { return mTailPivot; }
    QPointF tailTip() const { return mTailTip; }
    QPointF currentTailTip() const { return mCurrentTailTip; }
    // Moves the tip in the art space, at least one unit from the pivot; undoable.
    void setCurrentTailTip(QPointF tip);

    // The outline drawn, hit-tested and measured, in the art space.
    const platform::BezierPath &unifiedPath() const;
    // Its bounds, kept with it; empty without an outline.
    QRectF unifiedBounds() const;
    void reunifyPath()
    {
        mNeedReunification = true;
        ++mGeneration;
    }
    // The drawn tail onto the current tip.
    QTransform tailTransform() const;
    // Art space to canvas; a negative size mirrors only when flipping.
    QTransform transformWithFlipping(bool flipping) const;
    QTransform transform() const override { return transformWithFlipping(true); }
    QTransform absTransform() const override { return transformWithFlipping(false); }
    // Canvas to art space.
    QTransform normalizationTransform() const { return transform().inverted(); }
    platform::BezierPath bezierPath() const override { return unifiedPath(); }
    QRectF canonicalBounds() const override { return unifiedBounds(); }
    QRectF visibleTextBounds() const;
    QRectF textBounds() const { return visibleTextBounds(); }
    // The body's bounds on the canvas.
    QRectF maxBounds() const;

    // Text.
    QVariantMap textProperties() const { return mTextAttributes->properties(); }
    bool isEditing() const { return mIsEditing; }
    QRectF textBoundsForEditing() override;
    double editingRotation() const override { return angle(); }
    bool drawsVerticalCenterText() const override { return true; }
    void beginTextEditing() override;
    void endTextEditing() override;
    void updateDirtyRect() override;
    QString handlerClassForHitPart(int32_t part) const override;
    bool toggleFontTrait(uint64_t trait) override;

    // Style and properties.
    void setProperties(const QVariantMap &properties);
    void loadProperties(const QVariantMap &properties);
    QStringList bindableKeyPaths() const override;
    int64_t objectStyleTags() const override { return mIsMutable ? 217 : 0; }

    // Geometry and knobs.
    QPointF knobPoint(int64_t code) const override;
    QPointF pointForKnob(int64_t code) const override;
    int64_t knobAtCursorPoint(QPointF point) const override;
    int32_t hitTest(QPointF point) const override;
    QCursor cursorAtPoint(QPointF point) const override;
    QRectF bounds() const override;
    QRectF boundsWithoutSelection() const override;
    QRectF hitReach() const override;
    void setZoomFactor(double zoomFactor) override;
    // A corner drag scales the font with the width, within the text panel's range.
    bool resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                         int64_t anchorCode) override;
    int64_t getControlPointPartCodeAtPoint(QPointF point) const override { return knobAtPoint(point); }
    // The tail tip follows the point; the body keeps its place on the canvas.
    void moveControlPointPartCode(int64_t code, QPointF from, QPointF to) override;

    // Drawing.
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    using RKCommonStyles::drawInRect;
    void drawSelectedState(platform::GraphicsContext &context) override;
    void drawContentForHitBitmap(platform::GraphicsContext &context) const override;

    // Copies and documents.
    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    void serializeWithObject(RKXmlWriter &writer) const override;
    void setAttributes(const platform::XmlAttributes &attributes) override;
    bool setTextData(const QString &data) override;

protected:
    std::optional<QVariant> styleValue(const QString &key) const override;
    QString styleDefaultsKey(const QString &key) const override;
    bool setStyleValue(const QVariant &value, const QString &key) override;
    void addStyleValues(QVariantMap &style) const override;
    void restoreStyleValues(const QVariantMap &style) override;

private:
    // What the callout looked like when last drawn, in the pixels of the surface it was drawn on.
    struct Picture;

    static const RKPropertyTable<RKCallout> &styleProperties();
    void drawParts(platform::GraphicsContext &context);
    // Draws the kept picture, made anew when the callout or the surface's transform changed; false when
    // the callout is drawn directly instead (a turned surface, a shadow around it, too large a picture).
    bool drawFromPicture(platform::GraphicsContext &context);
    void drawGloss(platform::GraphicsContext &context) const;
    void drawText(platform::GraphicsContext &context);
    // A type the factory knows: the parts of a fresh callout of it.
    void takePartsForType(int32_t type);

    platform::BezierPath mBody;
    platform::BezierPath mTail;
    QPointF mTailPivot;
    QPointF mTailTip;
    QTransform mNormalizationTransform;
    std::shared_ptr<platform::SvgImage> mGlossyBody;
    std::shared_ptr<platform::SvgImage> mImage;
    bool mIsMutable = true;
    int32_t mCalloutType = -1;
    std::shared_ptr<RKFill> mFiller;
    std::shared_ptr<RKStroke> mStroker;
    mutable platform::BezierPath mUnifiedPath;
    mutable QRectF mUnifiedBounds;
    QPointF mCurrentTailTip;
    mutable bool mNeedReunification = true;
    bool mIsEditing = false;
    std::shared_ptr<RKKnob> mControlKnob;
    // Counts the changes: every change redraws the callout's area.
    uint64_t mGeneration = 0;
    std::unique_ptr<Picture> mPicture;
};
