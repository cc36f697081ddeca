#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shading.h"
#include "Platform/Graphics/Shadow.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class BlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    SoftLight,
    HardLight,
    Difference,
    Exclusion,
    Clear,
    Copy,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    XOR,
    PlusLighter,
};

QPainter::CompositionMode compositionModeForBlendMode(BlendMode mode);

// Drawing in model space (y up) on a QPainter. The flip to the painter's y-down space is set once, here;
// everything drawn through the context is placed in model coordinates. The graphics state (transform,
// clip, colours, alpha, blend mode, shadow) is saved and restored as a stack; transparency layers collect
// drawing and composite it as one picture with the alpha, blend mode and shadow in force when they began.
class GraphicsContext {
public:
    // On a painter that is already active on its device; height is the device's height in the painter's
    // units, so that model y = 0 is the bottom edge.
    GraphicsContext(QPainter *painter, double height);
    // On an image, with the origin at its bottom-left corner and one model unit a logical pixel.
    explicit GraphicsContext(QImage *image);
    ~GraphicsContext();

    GraphicsContext(const GraphicsContext &) = delete;
    GraphicsContext &operator=(const GraphicsContext &) = delete;

    // The context drawing goes to on the calling thread: the innermost one made current by a scope that has
    // not ended yet; null when there is none.
    static GraphicsContext *currentContext();
    // Makes a context the calling thread's current context while it lives; scopes nest.
    class CurrentScope {
    public:
        explicit CurrentScope(GraphicsContext *context);
        ~CurrentScope();
        CurrentScope(const CurrentScope &) = delete;
        CurrentScope &operator=(const CurrentScope &) = delete;
    };

    // The painter drawing goes to now (a transparency layer's while one is open), set up for model space.
    QPainter *painter() const;

    void saveGraphicsState();
    void restoreGraphicsState();

    // Transform from model space to the base model space of the surface.
    QTransform currentTransform() const;
    void concatTransform(const QTransform &transform);
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double degrees);

    // Narrow the clip to the path's inside under its winding rule (or the one given).
    void clipToPath(const BezierPath &path);
    void clipToPath(const BezierPath &path, WindingRule rule);
    void clipToRect(const QRectF &rect);
    // Replace the clip by the path (within the surface and any open layer's surroundings).
    void replaceClipWithPath(const BezierPath &path);
    // Bounds of the clip in the current model space; the whole surface when nothing clips.
    QRectF clipBoundingBox() const;

    Color fillColor() const;
    void setFillColor(const Color &color);
    Color strokeColor() const;
    void setStrokeColor(const Color &color);
    double alpha() const;
    void setAlpha(double alpha);
    BlendMode blendMode() const;
    void setBlendMode(BlendMode mode);
    std::optional<Shadow> shadow() const;
    void setShadow(const Shadow &shadow);
    void clearShadow();
    // Edges are smoothed unless switched off; part of the graphics state.
    bool shouldAntialias() const;
    void setShouldAntialias(bool antialias);

    // Line attributes of the graphics state, used when the current path is stroked into an outline.
    double lineWidth() const;
    void setLineWidth(double width);
    LineCapStyle lineCap() const;
    void setLineCap(LineCapStyle cap);
    LineJoinStyle lineJoin() const;
    void setLineJoin(LineJoinStyle join);
    double miterLimit() const;
    void setMiterLimit(double limit);
    QList<double> lineDash() const;
    double lineDashPhase() const;
    void setLineDash(const QList<double> &pattern, double phase);

    // The current path is not part of the graphics state: it is kept where it was added, so a later change
    // of the transform does not move it.
    void beginPath();
    void addPath(const BezierPath &path);
    bool isPathEmpty() const { return mCurrentPath.isEmpty(); }
    // The current path in the current model space, carrying the state's line attributes.
    BezierPath currentPath() const;
    // Replaces the current path by the outline of its stroke with the state's line attributes.
    void replacePathWithStrokedPath();

    // Fill under the path's winding rule, stroke with its width, caps, joins, miter limit and dash.
    void fillPath(const BezierPath &path);
    void strokePath(const BezierPath &path);
    void fillRect(const QRectF &rect);
    // The image upright in the model rectangle.
    void drawImage(const QImage &image, const QRectF &rect);
    // Paints the shading over the whole clip.
    void drawShading(const Shading &shading);

    // A layer covers only what can be drawn into it: the clip's pixels, and with modelBounds (current model
    // space) only those that drawing within them can reach. Bounds are a promise: drawing outside is lost.
    void beginTransparencyLayer();
    void beginTransparencyLayer(const QRectF &modelBounds);
    void endTransparencyLayer();
    // Whether a layer begun now would be composited unchanged (normal blending, full alpha, no shadow), so
    // that drawing of normal blending looks the same straight in the context.
    bool compositesPlainly() const;

private:
    struct State {
        Color fillColor = Color::blackColor();
        Color strokeColor = Color::blackColor();
        double alpha = 1.0;
        BlendMode blendMode = BlendMode::Normal;
        std::optional<Shadow> shadow;
        double lineWidth = 1.0;
        LineCapStyle lineCap = LineCapStyle::Butt;
        LineJoinStyle lineJoin = LineJoinStyle::Miter;
        double miterLimit = BezierPath::kDefaultMiterLimit;
        QList<double> lineDash;
        double lineDashPhase = 0.0;
    };
    struct Layer {
        // Held by pointer: the painter keeps the address of its device.
        std::unique_ptr<QImage> image;
        std::unique_ptr<QPainter> painter;
        size_t stateDepth = 0;
        // Where the image sits, in logical units: on the parent painter's device and on the surface.
        QPointF originInParent;
        QPointF originOnSurface;
        // Nothing in it can reach the surface, so it is not composited.
        bool empty = false;
    };

    void setUp(QPainter *painter, double height);
    State &state() { return mStates.back(); }
    const State &state() const { return mStates.back(); }
    // The current painter's device (a layer's image while one is open) in its logical units.
    QRectF deviceRect() const;
    void beginLayer(const std::optional<QRectF> &modelBounds);
    qreal devicePixelRatio() const;
    // Runs draw on the current painter with the state's alpha, blend mode and shadow applied. draw gets the
    // painter and the transform under which that painter addresses the device in its logical units.
    // modelBounds, when known, bounds what draw paints in the current model space; deviceBounds the same
    // in the painter's device units.
    void paint(const std::function<void(QPainter &, const QTransform &)> &draw,
               const std::optional<QRectF> &modelBounds = std::nullopt,
               const std::optional<QRectF> &deviceBounds = std::nullopt);
    QImage shadowFor(const QImage &shape, const Shadow &shadow, QPoint &offset) const;

    std::unique_ptr<QPainter> mOwnPainter;
    QPainter *mPainter = nullptr;
    QTransform mBaseTransform;
    std::vector<State> mStates;
    std::vector<Layer> mLayers;
    BezierPath mCurrentPath; // in the surface's base model space
};

} // namespace platform
