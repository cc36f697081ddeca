#pragma once

#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKTextCarrying.h"

#include <memory>

inline const QString kTextStringKey = QStringLiteral("TextStringKey");

// A shape that carries a text inside its box; the kind of shape the shape tool makes. The text is
// stored in the document as RTF in the shape's text element, its style as attributes of the shape's
// property element. The text is drawn centred vertically inside the shape's box and turns with the shape.
class RKShapeText : public RKTextCarrying<RKShapeObject> {
public:
    RKShapeText();
    RKShapeText(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKShapeText() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    QVariantMap textProperties() const { return mTextAttributes->properties(); }
    // Edited in place centred in its box, turned with the shape; the shape does not draw the text meanwhile.
    QRectF textBoundsForEditing() override { return textBounds(); }
    double editingRotation() const override { return angle(); }
    bool drawsVerticalCenterText() const override { return true; }
    void beginTextEditing() override;
    void endTextEditing() override;
    bool isTextBeingEdited() const { return mTextBeingEdited; }
    QString handlerClassForHitPart(int32_t part) const override;

    // The shape's unrotated box on the canvas.
    QRectF visibleTextBounds() const;
    // The box inset 9 points left and right and 10 points top and bottom; a box too small to hold any text
    // (0 x 0 or 1 x 1 after the inset) becomes one font size square.
    QRectF textBounds() const;
    // The bounds of the placed outline, rotation included.
    QRectF maxBounds() const;

    void initializeStyles() override;
    // The text being edited follows the shape's turn and size.
    void rotateByAngle(double angle) override;
    void setSize(QSizeF size) override;
    // A corner drag scales the font with the width, unless the text is being edited.
    bool resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                         int64_t anchorCode) override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    using RKShapeObject::drawInRect;
    void drawText();
    void setProperties(const QVariantMap &properties) override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

    // A hit inside the body of a kind that can hold text answers the text code, so a double click edits it.
    int32_t hitTest(QPointF point) const override;
    QCursor cursorAtPoint(QPointF point) const override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;

    void serializeWithObject(RKXmlWriter &writer) const override;
    // Reads the RTF of the text element.
    bool setTextData(const QString &data) override;

private:
    bool mTextBeingEdited = false;
};
