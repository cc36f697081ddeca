#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class RKTextRenderer;

// An annotation whose text is edited in place, as the text editing view sees it: the view lays the text
// out with the annotation's own renderer and tells it when a growing box changes its frame.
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
};
