#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class GraphicsContext;
}

// One knob look (a size, an image or a filled and stroked rectangle) that draws and hit-tests itself at
// any point. It keeps the same size on screen at every zoom: it follows the editor's zoom and divides
// its size by the zoom factor. Type 0, a rectangle centred on the point, is the only type with a shape;
// any other type has no outline, draws nothing and is never hit.
class RKKnob {
public:
    static std::shared_ptr<RKKnob> knobWithImage(const QImage &image, QSizeF size);
    explicit RKKnob(QSizeF size);
    ~RKKnob();
    RKKnob(const RKKnob &) = delete;
    RKKnob &operator=(const RKKnob &) = delete;

    // Takes the zoom from the notification's percentage.
    void zoomDidChange(const platform::Notification &notification);
    // Stops following the editor's zoom, for knobs drawn in screen coordinates.
    void resetZoomFactor();
    void setZoomFactor(double zoomFactor) { mZoomFactor = zoomFactor; }
    void updateKnobSizeForZoomfactor(double zoomFactor) { setZoomFactor(zoomFactor); }
    double zoomFactor() const { return mZoomFactor; }

    // The size in canvas units at the current zoom, and the size at zoom 1.
    QSizeF knobSize() const;
    QSizeF controlKnobSize() const { return mKnobSize; }
    void setSize(QSizeF size) { mKnobSize = size; }

    void setImage(const QImage &image) { mContentImage = image; }
    const QImage &image() const { return mContentImage; }
    void setFillColor(std::optional<platform::Color> color) { mFillColor = std::move(color); }
    void setStrokeColor(std::optional<platform::Color> color) { mStrokeColor = std::move(color); }
    void setStrokeWidth(double width) { mStrokeWidth = width; }
    // Whether an image knob is drawn at double size on a high-density main display.
    void setChangeDrawingForRetina(bool change) { mChangeDrawingForRetina = change; }
    bool changeDrawingForRetina() const { return mChangeDrawingForRetina; }

    QRectF controlKnobRectAtPoint(QPointF point, int32_t type) const;
    // Angles in radians. None for types without a shape.
    std::optional<platform::BezierPath> knobPathAtPoint(QPointF point, int32_t type, double angle) const;
    bool hitTestPoint(QPointF point, QPointF knobPoint, int32_t type, double angle) const;

    void drawKnobWithType(platform::GraphicsContext &context, int32_t type, QPointF point,
                          double angle = 0.0) const;
    // The outline alone, crisp (without antialiasing) while unrotated.
    void drawControlKnobWithType(platform::GraphicsContext &context, int32_t type, QPointF point,
                                 double angle = 0.0) const;
    void drawKnobPath(platform::GraphicsContext &context, const platform::BezierPath &path,
                      int32_t type) const;
    // A white line under a black dashed one along the path, as the brush shows its selection.
    void setSelectionForPath(platform::GraphicsContext &context, const platform::BezierPath &path) const;

    // Kept for the owners; drawing does not use them.
    void setShadow();
    const std::optional<platform::Shadow> &shadow() const { return mShadow; }
    void setStrokeSelection(bool stroke) { mHasStrokeSelection = stroke; }
    bool strokeSelection() const { return mHasStrokeSelection; }

private:
    QSizeF mKnobSize;
    QImage mContentImage;
    std::optional<platform::Color> mFillColor;
    std::optional<platform::Color> mStrokeColor;
    double mStrokeWidth = 1.0;
    double mZoomFactor = 1.0;
    bool mChangeDrawingForRetina = true;
    std::optional<platform::Shadow> mShadow;
    bool mHasStrokeSelection = false;
    platform::ObserverToken mZoomObserver = platform::ObserverToken::None;
};
