/*
 * Turns drawing in model space, with y up, into calls on a QPainter, and adds opacity, blending,
 * shadows and layers. Fills, strokes, images, shadings and finished layers all end in paint(),
 * which draws straight on the current painter unless a shadow shows; then it builds the picture
 * and its shadow off to the side first. The graphics state is split: transform, clip and
 * antialiasing live on the painter's own save stack, the rest in mStates, so the two have to be
 * pushed and popped in step. While layers are open, painter() is the innermost layer's, and a
 * layer's result reaches the painter below when it ends.
 */
#include "Platform/Graphics/GraphicsContext.h"

#include "Platform/Graphics/StrokedOutline.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    // Pixels in other formats with alpha can't be read as QRgb here, so the answer is the cautious
    // one and such an image keeps its mask.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // The alpha byte of the AND stays 0xff only if each pixel of the row has it: 0xff & 0xfe
        // gives 0xfe. Testing after each row ends the scan early on a translucent picture.
        QRgb all = 0xff000000;
        for (int x = 0; x < image.width(); ++x)
            all &= row[x];
        if (qAlpha(all) != 0xff)
            return false;
    }
    return true;
}

// A PDF keeps a picture with an alpha channel as its colours and a mask, from an unpremultiplied copy;
// a picture whose every pixel is opaque is handed over as plain colours over the same pixels.
QImage asPageImage(const QImage &image, const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    // The cheap tests come first, so the scan of all pixels runs only for a PDF and an image with
    // alpha.
    if (!engine || engine->type() != QPaintEngine::Pdf || !image.hasAlphaChannel() || !isOpaque(image))
        return image;
    // This QImage wraps the source's pixels without copying them, so the source must outlive it.
    // At alpha 255 premultiplied and plain colours are the same bits, which makes the change of
    // format valid.
    QImage colours(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                   QImage::Format_RGB32);
    // A QImage built over raw pixels starts with ratio 1, so the source's ratio is carried over.
    colours.setDevicePixelRatio(image.devicePixelRatio());
    return colours;
}

} // namespace

QPainter::CompositionMode compositionModeForBlendMode(BlendMode mode)
{
    // There is no default label, so a compiler that checks switches over enums can report an
    // enumerator without a case; the return after the switch serves values outside the
    // enumeration.
    switch (mode) {
    case BlendMode::Normal:
        return QPainter::CompositionMode_SourceOver;
    case BlendMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::Darken:
        return QPainter::CompositionMode_Darken;
    case BlendMode::Lighten:
        return QPainter::CompositionMode_Lighten;
    case BlendMode::ColorDodge:
        return QPainter::CompositionMode_ColorDodge;
    case BlendMode::ColorBurn:
        return QPainter::CompositionMode_ColorBurn;
    case BlendMode::SoftLight:
        return QPainter::CompositionMode_SoftLight;
    case BlendMode::HardLight:
        return QPainter::CompositionMode_HardLight;
    case BlendMode::Difference:
        return QPainter::CompositionMode_Difference;
    case BlendMode::Exclusion:
        return QPainter::CompositionMode_Exclusion;
    case BlendMode::Clear:
        return QPainter::CompositionMode_Clear;
    case BlendMode::Copy:
        return QPainter::CompositionMode_Source;
    case BlendMode::SourceIn:
        return QPainter::CompositionMode_SourceIn;
    case BlendMode::SourceOut:
        return QPainter::CompositionMode_SourceOut;
    case BlendMode::SourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case BlendMode::DestinationOver:
        return QPainter::CompositionMode_DestinationOver;
    case BlendMode::DestinationIn:
        return QPainter::CompositionMode_DestinationIn;
    case BlendMode::DestinationOut:
        return QPainter::CompositionMode_DestinationOut;
    case BlendMode::DestinationAtop:
        return QPainter::CompositionMode_DestinationAtop;
    case BlendMode::XOR:
        return QPainter::CompositionMode_Xor;
    case BlendMode::PlusLighter:
        return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}

namespace {

// Hints belong to one painter, so the surface's, a layer's and the shadow scratch painter are each
// prepared.
void prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QPen penForPath(const BezierPath &path, const Color &color)
{
    const QtLineStyle style = qtLineStyle(path);
    QPen pen(color.toQColor());
    // Qt draws a pen of width 0 as a line one pixel wide, whatever the transform.
    pen.setWidthF(path.lineWidth());
    pen.setCapStyle(style.cap);
    pen.setJoinStyle(style.join);
    pen.setMiterLimit(style.miterLimit);
    // Setting a pattern or an offset turns a pen into a custom dashed one, so both are skipped for
    // a solid line.
    if (!style.dashPattern.isEmpty()) {
        pen.setDashPattern(style.dashPattern);
        pen.setDashOffset(style.dashOffset);
    }
    return pen;
}

// Three box blurs in a row approximate a Gaussian of the given deviation. Rows are blurred one by one;
// columns with running sums over whole rows, so that memory is read in order.
void boxBlur(std::vector<float> &values, int width, int height, double sigma)
{
    // With no deviation the values stay as they are, which gives a shadow with sharp edges.
    if (sigma <= 0.0 || width <= 0 || height <= 0)
        return;
    // Three boxes of 2r + 1 cells have a variance of ((2r + 1)² - 1) / 4; setting that equal to
    // sigma² and solving for r gives this formula. For sigma 2 it is (√17 - 1) / 2 = 1.56, rounded
    // to 2, a box of 5 cells.
    const int radius = std::max(1, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    const float norm = 1.0f / float(2 * radius + 1);
    std::vector<float> line(std::max(width, height));
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (int y = 0; y < height; ++y) {
            float *row = values.data() + size_t(y) * width;
            // The row is overwritten from the left while the window still has to subtract original
            // values behind it, so it reads from a copy.
            std::copy(row, row + width, line.begin());
            float sum = 0.0f;
            // The window for x = 0 holds cells 0 to radius. Cells beyond the edge count as zero
            // while the divisor stays 2 * radius + 1, so values fade towards the border.
            for (int i = 0; i <= std::min(radius, width - 1); ++i)
                sum += line[i];
            // The window slides in constant time whatever the radius: with radius 2, going from x
            // = 5 to 6 adds cell 8 and drops cell 3.
            for (int x = 0; x < width; ++x) {
                row[x] = sum * norm;
                if (x + radius + 1 < width)
                    sum += line[x + radius + 1];
                if (x - radius >= 0)
                    sum -= line[x - radius];
            }
        }
    }
    std::vector<float> sums(width, 0.0f);
    std::vector<float> pass = values;
    // The same sliding window, with one running sum per column: a whole row enters below and a
    // whole row leaves above at each step.
    for (int repeat = 0; repeat < 3; ++repeat) {
        const std::vector<float> input = pass;
        std::fill(sums.begin(), sums.end(), 0.0f);
        auto addRow = [&](int y, float sign) {
            const float *row = input.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                sums[x] += sign * row[x];
        };
        for (int i = 0; i <= std::min(radius, height - 1); ++i)
            addRow(i, 1.0f);
        for (int y = 0; y < height; ++y) {
            float *out = pass.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                out[x] = sums[x] * norm;
            if (y + radius + 1 < height)
                addRow(y + radius + 1, 1.0f);
            if (y - radius >= 0)
                addRow(y - radius, -1.0f);
        }
    }
    values.swap(pass);
}

} // namespace

namespace {

// Whether a blank source pixel leaves the destination as it is under the mode; only then may a layer
// leave out blank pixels it would have composited.
bool transparentSourceKeepsDestination(BlendMode mode)
{
    // The modes listed first all yield nothing for a blank source: they clear, replace the
    // destination, or scale what they keep by the source's alpha. Normal blending, in contrast,
    // keeps the destination in full there.
    switch (mode) {
    case BlendMode::Clear:
    case BlendMode::Copy:
    case BlendMode::SourceIn:
    case BlendMode::SourceOut:
    case BlendMode::DestinationIn:
    case BlendMode::DestinationAtop:
        return false;
    default:
        return true;
    }
}

// Holds plain pointers without owning them, so a context has to outlive the scopes that name it.
thread_local std::vector<GraphicsContext *> currentContexts;
} // namespace

GraphicsContext *GraphicsContext::currentContext()
{
    return currentContexts.empty() ? nullptr : currentContexts.back();
}

GraphicsContext::CurrentScope::CurrentScope(GraphicsContext *context)
{
    // A null context may be pushed too; currentContext() then returns null until the scope ends,
    // hiding the outer ones.
    currentContexts.push_back(context);
}

GraphicsContext::CurrentScope::~CurrentScope()
{
    // Removes the last entry without checking whose it is, so scopes must end in reverse order and
    // on the thread that made them.
    currentContexts.pop_back();
}

GraphicsContext::GraphicsContext(QPainter *painter, double height)
{
    // The painter stays the caller's and must outlive the context, because the destructor still
    // uses it.
    setUp(painter, height);
}

GraphicsContext::GraphicsContext(QImage *image)
{
    mOwnPainter = std::make_unique<QPainter>(image);
    // The height is in logical units: an image 400 pixels high at ratio 2 gives 200.
    setUp(mOwnPainter.get(), image->height() / image->devicePixelRatio());
}

void GraphicsContext::setUp(QPainter *painter, double height)
{
    mPainter = painter;
    // state() returns the last entry, so this bottom state must exist before anything else and
    // stays until the end.
    mStates.emplace_back();
    // Saved before the hints and the flip are set, so that the destructor's restore hands the
    // painter back as it came.
    mPainter->save();
    prepare(*mPainter);
    // Translating first, then flipping, sends model y to height - y: with height 200, y = 0 lands
    // at 200 and y = 200 at 0.
    mPainter->translate(0, height);
    mPainter->scale(1, -1);
    // Includes whatever transform the painter already had, so currentTransform() starts as the
    // identity.
    mBaseTransform = mPainter->worldTransform();
}

GraphicsContext::~GraphicsContext()
{
    // Layers go first, since ending one draws it on the painter below, which needs its states
    // intact. Then come unbalanced saves, and last the save made in setUp().
    while (!mLayers.empty())
        endTransparencyLayer();
    while (mStates.size() > 1)
        restoreGraphicsState();
    if (mPainter && mPainter->isActive())
        mPainter->restore();
    if (mOwnPainter)
        mOwnPainter->end();
}

QPainter *GraphicsContext::painter() const
{
    return mLayers.empty() ? mPainter : mLayers.back().painter.get();
}

qreal GraphicsContext::devicePixelRatio() const
{
    // Taken from the surface even inside a layer; beginLayer() gives each layer image the same
    // ratio, so the value fits there too.
    return mPainter->device() ? mPainter->device()->devicePixelRatioF() : 1.0;
}

QRectF GraphicsContext::deviceRect() const
{
    QPaintDevice *device = painter()->device();
    if (!device)
        return {};
    QSizeF size(device->width(), device->height());
    // Images and pixmaps report their size in pixels, widgets in logical units.
    if (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap)
        size /= device->devicePixelRatioF();
    return QRectF(QPointF(0, 0), size);
}

void GraphicsContext::saveGraphicsState()
{
    painter()->save();
    // The argument refers into the vector itself; push_back copes with that even when it has to
    // grow.
    mStates.push_back(state());
}

void GraphicsContext::restoreGraphicsState()
{
    // Inside a layer the floor is the depth recorded when it began, so a surplus restore there
    // can't pop states that belong to the painter below.
    const size_t floor = mLayers.empty() ? 1 : mLayers.back().stateDepth;
    if (mStates.size() <= floor)
        return; // unbalanced restore: nothing saved at this level
    mStates.pop_back();
    painter()->restore();
}

QTransform GraphicsContext::currentTransform() const
{
    // A layer's painter addresses its image, which sits at an offset on the surface.
    QTransform base = mBaseTransform;
    if (!mLayers.empty()) {
        const QPointF origin = mLayers.back().originOnSurface;
        base *= QTransform::fromTranslate(-origin.x(), -origin.y());
    }
    // Dividing out the base leaves just the caller's changes. A layer's painter carries the same
    // shift as the base here, so the two cancel and the result is the same inside and outside a
    // layer.
    return painter()->worldTransform() * base.inverted();
}

void GraphicsContext::concatTransform(const QTransform &transform)
{
    // With true the new transform is put in front: points pass through it first, then through the
    // one already set.
    painter()->setWorldTransform(transform, true);
}

void GraphicsContext::translate(double dx, double dy)
{
    painter()->translate(dx, dy);
}

void GraphicsContext::scale(double sx, double sy)
{
    painter()->scale(sx, sy);
}

void GraphicsContext::rotate(double degrees)
{
    // Because the base transform flips y, positive angles turn counterclockwise on the surface
    // unless the caller mirrors again.
    painter()->rotate(degrees);
}

void GraphicsContext::clipToPath(const BezierPath &path)
{
    clipToPath(path, path.windingRule());
}

void GraphicsContext::clipToPath(const BezierPath &path, WindingRule rule)
{
    QPainterPath clip = path.toQPainterPath();
    clip.setFillRule(rule == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    // Without a clip there is nothing to intersect with, so the first path becomes the clip and
    // later ones narrow it.
    painter()->setClipPath(clip, painter()->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void GraphicsContext::clipToRect(const QRectF &rect)
{
    clipToPath(BezierPath::bezierPathWithRect(rect));
}

void GraphicsContext::replaceClipWithPath(const BezierPath &path)
{
    // This can widen the clip as well: narrower clips set before have no effect until a restore
    // brings them back.
    painter()->setClipPath(path.toQPainterPath(), Qt::ReplaceClip);
}

QRectF GraphicsContext::clipBoundingBox() const
{
    QPainter *p = painter();
    // Under a rotation mapRect() returns the bounding rectangle of the turned surface, so the
    // result can be larger than what is visible.
    const QRectF surface = p->worldTransform().inverted().mapRect(deviceRect());
    if (!p->hasClipping())
        return surface;
    return p->clipBoundingRect().intersected(surface);
}

Color GraphicsContext::fillColor() const
{
    return state().fillColor;
}

void GraphicsContext::setFillColor(const Color &color)
{
    state().fillColor = color;
}

Color GraphicsContext::strokeColor() const
{
    return state().strokeColor;
}

void GraphicsContext::setStrokeColor(const Color &color)
{
    state().strokeColor = color;
}

double GraphicsContext::alpha() const
{
    return state().alpha;
}

void GraphicsContext::setAlpha(double alpha)
{
    state().alpha = std::clamp(alpha, 0.0, 1.0);
}

BlendMode GraphicsContext::blendMode() const
{
    return state().blendMode;
}

void GraphicsContext::setBlendMode(BlendMode mode)
{
    state().blendMode = mode;
}

std::optional<Shadow> GraphicsContext::shadow() const
{
    return state().shadow;
}

void GraphicsContext::setShadow(const Shadow &shadow)
{
    state().shadow = shadow;
}

void GraphicsContext::clearShadow()
{
    state().shadow.reset();
}

bool GraphicsContext::shouldAntialias() const
{
    return painter()->testRenderHint(QPainter::Antialiasing);
}

void GraphicsContext::setShouldAntialias(bool antialias)
{
    // The painter's own save and restore, which the graphics state rides on, keep the hint.
    painter()->setRenderHint(QPainter::Antialiasing, antialias);
}

double GraphicsContext::lineWidth() const
{
    return state().lineWidth;
}

void GraphicsContext::setLineWidth(double width)
{
    // The line attributes in the state reach drawing through currentPath(); strokePath() uses the
    // attributes of the path it is given instead.
    state().lineWidth = width;
}

LineCapStyle GraphicsContext::lineCap() const
{
    return state().lineCap;
}

void GraphicsContext::setLineCap(LineCapStyle cap)
{
    state().lineCap = cap;
}

LineJoinStyle GraphicsContext::lineJoin() const
{
    return state().lineJoin;
}

void GraphicsContext::setLineJoin(LineJoinStyle join)
{
    state().lineJoin = join;
}

double GraphicsContext::miterLimit() const
{
    return state().miterLimit;
}

void GraphicsContext::setMiterLimit(double limit)
{
    state().miterLimit = limit;
}

QList<double> GraphicsContext::lineDash() const
{
    return state().lineDash;
}

double GraphicsContext::lineDashPhase() const
{
    return state().lineDashPhase;
}

void GraphicsContext::setLineDash(const QList<double> &pattern, double phase)
{
    state().lineDash = pattern;
    state().lineDashPhase = phase;
}

void GraphicsContext::beginPath()
{
    mCurrentPath.removeAllPoints();
}

void GraphicsContext::addPath(const BezierPath &path)
{
    // A point (1, 1) added under a translation by (10, 0) is stored as (11, 1), and currentPath()
    // still returns (11, 1) once the translation is undone.
    mCurrentPath.appendBezierPath(path.transformed(currentTransform()));
}

BezierPath GraphicsContext::currentPath() const
{
    BezierPath path = mCurrentPath.transformed(currentTransform().inverted());
    const State &s = state();
    path.setLineWidth(s.lineWidth);
    path.setLineCapStyle(s.lineCap);
    path.setLineJoinStyle(s.lineJoin);
    path.setMiterLimit(s.miterLimit);
    path.setLineDash(s.lineDash, s.lineDashPhase);
    return path;
}

void GraphicsContext::replacePathWithStrokedPath()
{
    // Outlining happens in the current model space, so the line width counts in its units: under
    // scale(2, 2) a width of 1 becomes 2 in the stored path.
    const BezierPath outline = strokedOutline(currentPath());
    mCurrentPath = outline.transformed(currentTransform());
}

void GraphicsContext::fillPath(const BezierPath &path)
{
    if (path.isEmpty())
        return;
    const QPainterPath painterPath = path.toQPainterPath();
    const QColor color = state().fillColor.toQColor();
    // A Bézier curve stays within the hull of its control points, so their bounds contain the
    // whole fill.
    paint([&](QPainter &p, const QTransform &) { p.fillPath(painterPath, color); },
          path.controlPointBounds());
}

void GraphicsContext::strokePath(const BezierPath &path)
{
    if (path.isEmpty())
        return;
    const QPainterPath painterPath = path.toQPainterPath();
    const QPen pen = penForPath(path, state().strokeColor);
    // Joins reach out to the miter limit, square caps half a width diagonally.
    const double reach = std::max(path.lineWidth(), 1.0) / 2 * std::max(path.miterLimit(), 1.5) + 1;
    // A width of 4 with a miter limit of 10 widens the bounds by 4 / 2 * 10 + 1 = 21 on each side.
    // The factor of at least 1.5 covers the corner of a square cap, at about 1.41 half widths.
    paint([&](QPainter &p, const QTransform &) { p.strokePath(painterPath, pen); },
          path.controlPointBounds().adjusted(-reach, -reach, reach, reach));
}

void GraphicsContext::fillRect(const QRectF &rect)
{
    fillPath(BezierPath::bezierPathWithRect(rect));
}

void GraphicsContext::drawImage(const QImage &image, const QRectF &rect)
{
    // isEmpty() also holds for a negative width or height, so such a rectangle draws nothing.
    if (image.isNull() || rect.isEmpty())
        return;
    paint(
        [&](QPainter &p, const QTransform &) {
            // Undo the flip locally so the image's first row lands at the top of the rectangle.
            p.save();
            // With y up, bottom() is the upper edge: for y = 10 and height 30 the image's first
            // row goes to 40 and its lower edge to 10.
            p.translate(rect.left(), rect.bottom());
            p.scale(1, -1);
            p.drawImage(QRectF(0, 0, rect.width(), rect.height()), asPageImage(image, p));
            p.restore();
        },
        rect);
}

void GraphicsContext::drawShading(const Shading &shading)
{
    QPainter *p = painter();
    const qreal ratio = devicePixelRatio();
    // The pixels the clip can reach, in device pixels.
    QRectF area = p->worldTransform().mapRect(clipBoundingBox()).intersected(deviceRect());
    // Rounds outwards so that partly covered pixels are included: 10.2 to 19.7 at ratio 2 is 20.4
    // to 39.4, which becomes pixels 20 to 40.
    const QRect pixels = QRectF(area.topLeft() * ratio, area.bottomRight() * ratio).toAlignedRect();
    if (pixels.isEmpty())
        return;

    // The colour function sampled once; the ends are its exact values at 0 and 1.
    constexpr int kSamples = 1024;
    // Each pixel then costs a lookup instead of a colour evaluation: a parameter of 0.5 picks
    // entry 512. The lookup relies on parameters from 0 to 1.
    std::vector<QRgb> ramp(kSamples);
    for (int i = 0; i < kSamples; ++i)
        ramp[i] = qPremultiply(shading.colorAtParameter(double(i) / (kSamples - 1)).toQColor().rgba());

    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // Pixels for which the shading has no parameter keep this transparency.
    image.fill(Qt::transparent);
    // From device pixel centres to the shading's (current model) space.
    const QTransform toModel = (p->worldTransform() * QTransform::fromScale(ratio, ratio)).inverted();
    for (int y = 0; y < pixels.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // The half moves the sample to the pixel's centre: column 20 of the device is
            // evaluated at 20.5.
            const QPointF model = toModel.map(QPointF(pixels.left() + x + 0.5, pixels.top() + y + 0.5));
            if (const std::optional<double> t = shading.parameterAtPoint(model))
                row[x] = ramp[size_t(std::lround(*t * (kSamples - 1)))];
        }
    }
    image.setDevicePixelRatio(ratio);
    const QPointF origin = QPointF(pixels.topLeft()) / ratio;
    paint([&](QPainter &target, const QTransform &device) {
        target.save();
        // The image is already laid out in device pixels, so the model transform is replaced. The
        // transform from paint() is the identity on the painter itself and a scale and shift on
        // the shadow's scratch image.
        target.setWorldTransform(device);
        target.drawImage(origin, image);
        target.restore();
    });
}

bool GraphicsContext::compositesPlainly() const
{
    const State &current = state();
    // A shadow with a fully transparent colour still counts here, although paint() passes over it;
    // the answer then errs towards using a layer.
    return current.alpha >= 1.0 && current.blendMode == BlendMode::Normal && !current.shadow;
}

void GraphicsContext::beginTransparencyLayer()
{
    beginLayer(std::nullopt);
}

void GraphicsContext::beginTransparencyLayer(const QRectF &modelBounds)
{
    beginLayer(modelBounds);
}

void GraphicsContext::beginLayer(const std::optional<QRectF> &modelBounds)
{
    QPainter *parent = painter();
    // What the layer must cover, on the parent's device: the clip's pixels within the device, and, when the
    // layer's blank pixels leave what is under them alone, only those the drawing can reach.
    QRectF area = parent->worldTransform().mapRect(clipBoundingBox()).intersected(deviceRect());
    // Under SourceIn, for example, blank pixels outside the bounds must still erase what is below,
    // so the bounds are ignored and the image covers the whole clip.
    if (modelBounds && transparentSourceKeepsDestination(state().blendMode))
        area &= parent->worldTransform().mapRect(*modelBounds);
    const qreal ratio = devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * ratio, area.bottomRight() * ratio).toAlignedRect();
    // Has to run before the layer is added, while painter() is still the parent;
    // endTransparencyLayer() undoes this save.
    saveGraphicsState();
    Layer layer;
    // A layer that can show nothing is still opened, so that begin and end stay paired; a single
    // pixel gives its painter a device.
    layer.empty = pixels.isEmpty();
    layer.originInParent = layer.empty ? QPointF() : QPointF(pixels.topLeft()) / ratio;
    // Offsets add up through nested layers: a parent at (10, 0) on the surface and a layer at (5,
    // 0) in it make (15, 0).
    layer.originOnSurface =
        (mLayers.empty() ? QPointF() : mLayers.back().originOnSurface) + layer.originInParent;
    layer.image = std::make_unique<QImage>(layer.empty ? QSize(1, 1) : pixels.size(),
                                           QImage::Format_ARGB32_Premultiplied);
    layer.image->fill(Qt::transparent);
    layer.image->setDevicePixelRatio(ratio);
    layer.painter = std::make_unique<QPainter>(layer.image.get());
    prepare(*layer.painter);
    // Must come before the clip is set: the parent's clip path is in its model coordinates, and
    // this makes the layer's painter read them the same way.
    layer.painter->setWorldTransform(
        parent->worldTransform() *
        QTransform::fromTranslate(-layer.originInParent.x(), -layer.originInParent.y()));
    if (layer.empty)
        layer.painter->setClipRect(QRectF(), Qt::ReplaceClip);
    else if (parent->hasClipping())
        layer.painter->setClipPath(parent->clipPath());
    // Inside the layer drawing starts afresh; the layer as a whole gets the alpha, blend and shadow.
    State inner = state();
    inner.alpha = 1.0;
    inner.blendMode = BlendMode::Normal;
    inner.shadow.reset();
    // Pushed without a matching painter save, so endTransparencyLayer() removes it by shrinking
    // the vector, not by a restore.
    mStates.push_back(inner);
    layer.stateDepth = mStates.size();
    // Moving the layer moves just the pointers; the image keeps its address, which its painter
    // depends on.
    mLayers.push_back(std::move(layer));
}

void GraphicsContext::endTransparencyLayer()
{
    if (mLayers.empty())
        return;
    Layer layer = std::move(mLayers.back());
    // Removed first, so that the restore and the paint() below act on the parent's painter.
    mLayers.pop_back();
    layer.painter->end();
    // Drop the layer's own states and the inner state, then the save made at the beginning.
    mStates.resize(layer.stateDepth - 1);
    // A layer begun at one state has depth 3: the resize leaves 2, and this pops the saved copy
    // together with the parent's painter save. The alpha, blend mode and shadow from before the
    // layer are then in force for compositing it.
    restoreGraphicsState();
    if (layer.empty)
        return;
    const QRectF placed(layer.originInParent, QSizeF(layer.image->size()) / layer.image->devicePixelRatio());
    paint(
        [&](QPainter &p, const QTransform &device) {
            p.save();
            p.setWorldTransform(device);
            p.drawImage(layer.originInParent, *layer.image);
            p.restore();
        },
        std::nullopt, placed);
}

QImage GraphicsContext::shadowFor(const QImage &shape, const Shadow &shadow, QPoint &offset) const
{
    const qreal ratio = devicePixelRatio();
    const double sigma = std::max(0.0, shadow.shadowBlurRadius()) * ratio / 2.0;
    // Past three deviations a Gaussian is close to nothing. A blur radius of 4 at ratio 2 gives
    // sigma 4 and a margin of 12 pixels on each side.
    const int margin = int(std::ceil(3 * sigma));
    const int width = shape.width() + 2 * margin, height = shape.height() + 2 * margin;
    // The cast comes before the multiplication, so the product is computed as size_t and not as
    // int.
    std::vector<float> alpha(size_t(width) * height, 0.0f);
    for (int y = 0; y < shape.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        for (int x = 0; x < shape.width(); ++x)
            alpha[size_t(y + margin) * width + x + margin] = qAlpha(row[x]) / 255.0f;
    }
    boxBlur(alpha, width, height, sigma);

    // The shadow colour, premultiplied, for every coverage level.
    const QColor color = shadow.shadowColor().toQColor();
    QRgb levels[256];
    for (int level = 0; level < 256; ++level) {
        // For a colour of alpha 0.5, coverage level 128 gives a = 0.251, stored as alpha 64, with
        // the colour channels scaled by the same factor.
        const double a = level / 255.0 * color.alphaF();
        levels[level] =
            qRgba(int(std::lround(color.redF() * a * 255)), int(std::lround(color.greenF() * a * 255)),
                  int(std::lround(color.blueF() * a * 255)), int(std::lround(a * 255)));
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(result.scanLine(y));
        const float *coverage = alpha.data() + size_t(y) * width;
        // The running float sums can stray a little outside 0 to 1, so the index is clamped to the
        // table.
        for (int x = 0; x < width; ++x)
            row[x] = levels[std::clamp(int(coverage[x] * 255.0f + 0.5f), 0, 255)];
    }
    // Model y runs up, device y down.
    offset = QPoint(int(std::lround(shadow.shadowOffset().width() * ratio)) - margin,
                    int(std::lround(-shadow.shadowOffset().height() * ratio)) - margin);
    // The offset leads from the shape's top-left pixel to the shadow's: a shadow offset of (0, -3)
    // at ratio 2 with margin 12 gives (-12, -6). It follows the pixel ratio but not the model
    // transform, so scaling the context leaves the shadow's distance alone.
    return result;
}

void GraphicsContext::paint(const std::function<void(QPainter &, const QTransform &)> &draw,
                            const std::optional<QRectF> &modelBounds,
                            const std::optional<QRectF> &deviceBounds)
{
    QPainter *p = painter();
    // A reference into mStates, read again after draw has run, so draw must not push or pop
    // graphics states.
    const State &s = state();
    const QPainter::CompositionMode mode = compositionModeForBlendMode(s.blendMode);
    if (!s.shadow || s.shadow->shadowColor().alphaComponent() <= 0.0) {
        p->save();
        // Multiplied into the opacity the painter already has, so one set by the caller keeps its
        // effect: 0.5 and 0.5 give 0.25.
        p->setOpacity(p->opacity() * s.alpha);
        p->setCompositionMode(mode);
        draw(*p, QTransform());
        p->restore();
        return;
    }

    // With a shadow the drawing is made off to the side, its shadow put under it, and the two are
    // composited as one picture. The scratch area (logical device units) covers what was drawn as far as
    // its shadow can reach the visible clip: shapes just outside still cast their shadow in.
    const qreal ratio = devicePixelRatio();
    const QSizeF offset = s.shadow->shadowOffset();
    // With a shadow offset of (0, -3) and a blur radius of 4 the area grows by 3 + 12 + 1 = 16
    // units on each side.
    const double reach =
        std::max(std::abs(offset.width()), std::abs(offset.height())) + 3 * s.shadow->shadowBlurRadius() + 1;
    QRectF area = p->worldTransform().mapRect(clipBoundingBox()).adjusted(-reach, -reach, reach, reach);
    // The extra unit leaves room for smoothed edges that spill over the exact bounds.
    if (modelBounds)
        area &= p->worldTransform().mapRect(*modelBounds).adjusted(-1, -1, 1, 1);
    if (deviceBounds)
        area &= deviceBounds->adjusted(-1, -1, 1, 1);
    const QRect pixels = QRectF(area.topLeft() * ratio, area.bottomRight() * ratio).toAlignedRect();
    if (pixels.isEmpty())
        return;

    QImage shape(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner block ends this painter before the pixels are read. No clip is set on it,
        // since parts outside the visible clip may still cast a shadow into it.
        QPainter scratch(&shape);
        prepare(scratch);
        // The scratch image is addressed in pixels from the area's corner.
        const QTransform device =
            QTransform::fromScale(ratio, ratio) * QTransform::fromTranslate(-pixels.left(), -pixels.top());
        // At ratio 2 with the area starting at pixel 20, a device position of 12.5 units goes to
        // 25 - 20 = 5 in the scratch image.
        scratch.setWorldTransform(p->worldTransform() * device);
        draw(scratch, device);
    }
    QPoint shadowOffset;
    const QImage shadowImage = shadowFor(shape, *s.shadow, shadowOffset);
    // The union is relative to the shape's corner and may start below zero: a 100 pixel square
    // shape with a 124 pixel square shadow at (-12, -6) gives an extent starting there, and the
    // shape is then drawn at (12, 6).
    const QRect extent = shape.rect() | QRect(shadowOffset, shadowImage.size());
    QImage combined(extent.size(), QImage::Format_ARGB32_Premultiplied);
    combined.fill(Qt::transparent);
    {
        QPainter together(&combined);
        // The shadow goes down first so that the shape covers it. Applying alpha and blend mode
        // once to the joined picture keeps the shadow from showing through a shape that is
        // translucent only by the state's alpha.
        together.drawImage(shadowOffset - extent.topLeft(), shadowImage);
        together.drawImage(-extent.topLeft(), shape);
    }
    combined.setDevicePixelRatio(ratio);
    p->save();
    // The picture is placed in device units, so the model transform must not apply again. The clip
    // stays in force and trims the parts drawn outside it.
    p->resetTransform();
    p->setOpacity(p->opacity() * s.alpha);
    p->setCompositionMode(mode);
    p->drawImage(QPointF(pixels.topLeft() + extent.topLeft()) / ratio, combined);
    p->restore();
}

} // namespace platform
