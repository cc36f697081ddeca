#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKTextCarrying.h"

#include <memory>

class RKKnob;

// A free text on the picture: typed in place, kept in a box that either grows with the text (a click
// with the text tool) or has the size it was dragged out to, and drawn in the style of its text
// attributes. Its geometry is the common one of the unit square; the text lies inside the box inset by
// half a selection knob.
class RKTextObject : public RKTextCarrying<RKCommonStyles> {
public:
    // Being created, edited in place, shown.
    enum DrawingMode : int32_t { kModeCreating = 0, kModeEditing = 2, kModeShown = 3 };

    RKTextObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKTextObject() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    int32_t textDrawingMode() const { return mTextDrawingMode; }
    void setTextDrawingMode(int32_t mode);
    bool isClickAndTypeText() const { return mClickAndTypeText; }
    bool hasClickAndTypeMode() const override { return true; }
    bool setClickAndTypeText(bool clickAndType) override;

    QVariantMap properties() const { return mTextAttributes->properties(); }
    void setProperties(const QVariantMap &properties);
    // Bold (2) or italic (1) on or off for the whole text; undoable.
    bool toggleFontTrait(uint64_t trait) override;

    // The box, unturned, on the canvas.
    QRectF visibleTextBounds() const;
    // The box inset by half a knob. A box of exactly 1 x 1 (just clicked) first takes its one-line size.
    QRectF textBounds() const;
    QRectF textBoundsForEditing() override;
    double editingRotation() const override { return angle(); }
    bool isTextBoxResizable() const override { return true; }
    bool isRemovedWhenEmptied() const override { return true; }
    void textBoxFrameDidChange(const QRectF &frame) override;
    void beginTextEditing() override;
    void endTextEditing() override;
    // A box of fixed size resized while its text is edited hands the text its new frame.
    void setSize(QSizeF size) override;
    void rotateByAngle(double angle) override;
    // A box growing with its text while it is typed fits a new style at once.
    void propertyDidChangeForKey(const QString &key) override;

    platform::BezierPath bezierPath() const override { return mBezierPath; }
    bool setPath(const platform::BezierPath &path) override;
    // A resize scales the font with the width, while it stays within 9 to 288 points (not while the
    // text is edited).
    bool resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                         int64_t anchorCode) override;
    bool pointHitsPath(QPointF point) const override;
    int32_t hitTest(QPointF point) const override;
    QString handlerClassForHitPart(int32_t part) const override;
    QCursor cursorAtPoint(QPointF point) const override;
    QRectF bounds() const override;
    QRectF boundsWithoutSelection() const override;
    int64_t objectStyleTags() const override;

    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    // The knob at the box's lower edge shows that the text runs out of the box.
    void drawKnob(int64_t code, platform::GraphicsContext &context) override;
    // The text last laid out is taller than the box.
    bool textRunsOutOfBox() const;

    QStringList bindableKeyPaths() const override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    void serializeWithObject(RKXmlWriter &writer) const override;
    void setAttributes(const platform::XmlAttributes &attributes) override;
    bool setTextData(const QString &data) override;
    // A curved text of a document from before the style was stored: the box is sized to the arc the text
    // was laid along, and the text is laid along an arc spanning the box, centred.
    void convertLegacyCurvedText(const platform::AttributedString &text);

private:
    int32_t mTextDrawingMode = kModeShown;
    bool mClickAndTypeText = true;
    // The box is growing with its text: the text box sized it, it needs no new frame.
    bool mTakingFrameFromTextBox = false;
    platform::BezierPath mBezierPath;
    std::shared_ptr<RKKnob> mTextPlusKnob;
};
