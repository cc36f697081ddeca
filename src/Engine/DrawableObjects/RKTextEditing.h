#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class RKDrawableObject;
class RKTextRenderer;

// The box that shows an annotation's text while it is edited in place: the annotation hands it its new
// frame (document coordinates) and rotation when it is resized or turned meanwhile.
class RKTextbox {
public:
    virtual ~RKTextbox() = default;
    virtual void changeFrame(const QRectF &frame) = 0;
    virtual void setRotation(double degrees) = 0;
    // The text's style changed: a box that grows with its text fits it again.
    virtual void textStyleDidChange() {}
};

// An annotation whose text is edited in place, as the text editing view and the in-place editor see it:
// the view lays the text out with the annotation's own renderer and tells it when a growing box changes
// its frame; the editor starts and ends the edit and hands the text back.
class RKTextEditing {
public:
    virtual ~RKTextEditing() = default;

    virtual std::shared_ptr<RKTextRenderer> textRenderer() const = 0;
    // Half of it is the inset of the text inside the box on each side.
    virtual QSizeF selectionKnobSize() const { return QSizeF(18, 20); }
    // A growing box's new frame, in document coordinates.
    virtual void textBoxFrameDidChange(const QRectF &) {}
    // The text's area needs drawing again.
    virtual void updateDirtyRect() {}

    virtual QString text() const { return {}; }
    virtual void setText(const QString &) {}
    // Where the text is edited, in document coordinates before the rotation; a box just clicked takes its
    // first size here.
    virtual QRectF textBoundsForEditing() { return {}; }
    // Degrees about the centre of the text's area.
    virtual double editingRotation() const { return 0.0; }
    virtual bool drawsVerticalCenterText() const { return false; }
    virtual void beginTextEditing() {}
    virtual void endTextEditing() {}
    // The box that shows the text from the start of the edit to its end (null then).
    virtual void setTextBox(RKTextbox *) {}
    virtual bool isTextBoxResizable() const { return false; }
    // Whether the annotation can be a box that grows as its text is typed (only text boxes).
    virtual bool hasClickAndTypeMode() const { return false; }
    // Answers whether the box takes the mode.
    virtual bool setClickAndTypeText(bool) { return false; }
    // An annotation that is nothing without its text goes when an edit empties it.
    virtual bool isRemovedWhenEmptied() const { return false; }
};

// Who started an in-place edit: the annotation being edited, or the creator of a new one.
class RKTextEditorDelegate {
public:
    virtual ~RKTextEditorDelegate() = default;

    virtual std::shared_ptr<RKDrawableObject> targetObject() const = 0;
    // The edit has ended: a creator adds its new annotation when it holds text.
    virtual void removeTargetObject() {}
    // Whether a press outside the text, besides ending the edit, acts on what lies under it.
    virtual bool shouldRemoveTextBoxOnMouseDown() const { return true; }
    // A creator sizes its new annotation while it is dragged out.
    virtual bool createsTargetObject() const { return false; }
};

// Told by the canvas once an edit it showed has ended and the text is back in the annotation.
class RKTextboxDelegate {
public:
    virtual ~RKTextboxDelegate() = default;
    virtual void textEditingDidEnd() = 0;
};
