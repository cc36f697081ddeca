#pragma once

#include "Engine/DrawableObjects/RKShapeObject.h"

inline const QString kTextStringKey = QStringLiteral("TextStringKey");

// A shape that carries a text inside its box; the kind of shape the shape tool makes. The text is
// stored in the document as RTF in the shape's text element.
class RKShapeText : public RKShapeObject {
public:
    using RKShapeObject::RKShapeObject;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    QString text() const { return mTextToDraw; }
    // Undoable; setting the text it already holds changes nothing.
    void setText(const QString &text);

    // The shape's unrotated box on the canvas.
    QRectF visibleTextBounds() const;
    // The box inset 9 points left and right and 10 points top and bottom.
    QRectF textBounds() const;
    // The bounds of the placed outline, rotation included.
    QRectF maxBounds() const;

    // A hit inside the body of a kind that can hold text answers the text code, so a double click edits it.
    int32_t hitTest(QPointF point) const override;
    QCursor cursorAtPoint(QPointF point) const override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;

    void serializeWithObject(RKXmlWriter &writer, QDomElement &element) const override;
    // Reads the RTF of the text element.
    bool setTextData(const QString &data) override;

private:
    QString mTextToDraw;
};
