#pragma once

#include <QRectF>

class QWidget;
class RKTextEditing;
class RKTextboxDelegate;

// What the engine asks of the canvas view beyond being a widget: the rubber band it draws, the in-place
// text box and the end of text editing. The canvas view adopts it; a plain widget answers nothing.
class RKEditorViewProtocol {
public:
    virtual ~RKEditorViewProtocol() = default;

    virtual void setRubberbandSelectionRect(const QRectF &rect) = 0;
    virtual QRectF rubberbandRect() const = 0;
    // Scrolls so that the point being dragged stays in sight.
    virtual void updateViewDuringRubberbandSelection(QPointF point) = 0;
    // The in-place text box placed at the rectangle (document coordinates).
    virtual QWidget *getTextBoxWithRect(const QRectF &rect) = 0;
    // Shows the annotation's text for editing in place over the frame (document coordinates), turned by
    // the rotation (degrees); the canvas takes the keys until the edit ends, then puts the text back into
    // the annotation and tells the delegate. False when it shows nothing.
    virtual bool beginTextEditing(RKTextEditing *, RKTextboxDelegate *, const QRectF &, double, bool, bool)
    {
        return false;
    }
    // A press (or a drag) in the text being edited, in document coordinates, with its click count.
    virtual void editedTextMouse(QPointF, bool, bool, int) {}
    // Whether a point (document coordinates) lies in the box of the text being edited.
    virtual bool editedTextContainsPoint(QPointF) const { return false; }
    virtual void finishEditing() = 0;
    // Redraws a rectangle given in document coordinates; the whole view for a null rectangle.
    virtual void setNeedsDisplayInDocumentRect(const QRectF &rect) = 0;
};
