#pragma once

#include "Engine/DrawableObjects/RKShapeObject.h"

#include <QSizeF>
#include <memory>

class RKKnob;

// Where a style dictionary says the shape's coordinates grow downwards (web pages).
inline const QString kIsFlipped = QStringLiteral("IsFlipped");
// The part code of the close box, beside the eight selection knobs.
inline constexpr int64_t kCloseButtonPartCode = 0x8000;
// What hitTest answers for a point in the close box.

// An area chosen for capture: drawn as a window cut clear through the dimming of an overlay, with a border,
// knobs and, while it is the active area, a close box at its top-left corner. The helper's capture tool
// also uses it to outline a chosen window.
class RKCaptureShapeObject : public RKShapeObject {
public:
    RKCaptureShapeObject();
    RKCaptureShapeObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKCaptureShapeObject() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    // The largest dash phase of the border; the marching ants cycle up to it.
    static double maxPhaseValue() { return 4.0; }

    void initializeStyles() override;
    void setProperties(const QVariantMap &properties) override;

    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    using RKShapeObject::drawInRect;
    void drawSelectedState(platform::GraphicsContext &context) override;
    QRectF bounds() const override;

    // Shows (a fresh) close box or takes it away.
    void setIsClosed(bool closed);
    bool isClosed() const override { return mCloseButtonKnob != nullptr; }
    QSizeF closeButtonSize() const;
    void setDrawKnobOutside(bool outside) { mDrawKnobOutside = outside; }
    bool drawKnobOutside() const { return mDrawKnobOutside; }
    QPointF knobPoint(int64_t code) const override;
    int32_t hitTest(QPointF point) const override;

    void setIsFlipped(bool flipped) { mIsFlipped = flipped; }
    bool isFlipped() const { return mIsFlipped; }
    void setIsWindowObject(bool windowObject) { mIsWindowObject = windowObject; }
    bool isWindowObject() const { return mIsWindowObject; }
    void setIsDrawStyleObjectDrawing(bool drawing) { mIsDrawStyleObjectDrawing = drawing; }
    bool isDrawStyleObjectDrawing() const { return mIsDrawStyleObjectDrawing; }

private:
    void setUpCaptureStyles();

    std::shared_ptr<RKKnob> mCloseButtonKnob;
    bool mDrawKnobOutside = true;
    bool mIsFlipped = false;
    bool mIsWindowObject = false;
    bool mIsDrawStyleObjectDrawing = false;
};
