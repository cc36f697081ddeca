/*
 * Implements the canvas as an annotation that fills its rectangle with one colour and reports its
 * size changes through the notification centre. Geometry lives in the base class as a centre and a
 * size, and the overrides here add the notifications and the redraw of the selected objects, which
 * are reached through a weak reference to the container. Callers that need neither go through
 * setCanvasRect. The colour is exposed through a property table that is consulted before the base
 * class's, so panels, style snapshots and XML share one description of it.
 */
#include "Engine/DrawableObjects/RKCanvasObject.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKKnob.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/GraphicsContext.h"

#include "Global Declarations/QuartzUtilities.h"

#include <cmath>

namespace {

// One handler is shared by all canvases. As a local static it is built on first use, so it can be
// set at any point of start-up.
std::function<void(const platform::Color &)> &colorPanelHandler()
{
    static std::function<void(const platform::Color &)> handler;
    return handler;
}

} // namespace

RKCanvasObject::RKCanvasObject() = default;

RKCanvasObject::RKCanvasObject(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
}

std::shared_ptr<RKCanvasObject> RKCanvasObject::canvasWithRect(const QRectF &rect,
                                                               std::shared_ptr<RKBaseLayer> layer,
                                                               std::shared_ptr<RKBaseLayer> selectionLayer)
{
    auto canvas = std::make_shared<RKCanvasObject>(std::move(layer), std::move(selectionLayer));
    // A canvas made here starts with orientation 0, unlike one built by a constructor alone, which
    // keeps 1.
    canvas->mOrientation = 0;
    canvas->mShapePath.appendBezierPathWithRect(rect);
    canvas->initializeShapeWithRect(rect);
    return canvas;
}

void RKCanvasObject::setColorPanelHandler(std::function<void(const platform::Color &)> handler)
{
    colorPanelHandler() = std::move(handler);
}

QString RKCanvasObject::className() const
{
    return QStringLiteral("RKCanvasObject");
}

bool RKCanvasObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKCanvasObject") || RKCommonStyles::isKindOfClass(className);
}

void RKCanvasObject::initializeShapeWithRect(const QRectF &rect)
{
    // Giving the canvas its first geometry is not an edit, so none of the three calls may leave an
    // undo step. The size change is still announced, because setSize posts regardless of undo
    // registration.
    disableUndoRegistration();
    setSize(rect.size());
    moveToLocation(rect.center());
    rotateByAngle(0.0);
    enableUndoRegistration();
}

bool RKCanvasObject::setPath(const platform::BezierPath &path)
{
    mShapePath = path;
    updateDirtyRect();
    return true;
}

void RKCanvasObject::setCanvasColor(std::optional<platform::Color> color)
{
    if (color == mCanvasColor)
        return;
    const std::optional<platform::Color> old = mCanvasColor;
    // The step calls this same setter, which registers the opposite step in turn; that is how redo
    // comes about. Since the argument is optional, undoing can bring back the unset state.
    registerUndo([this, old] { setCanvasColor(old); });
    mCanvasColor = color;
    didChangeValueForKey(QStringLiteral("canvasColor"));
    updateDirtyRect();
}

void RKCanvasObject::changeColor(const platform::Color &color)
{
    if (mCanvasColor == color)
        return;
    // This command takes a plain colour, so an unset one is recorded as a default-constructed
    // Color, and undoing the first change gives that colour rather than the unset state.
    const platform::Color old = mCanvasColor.value_or(platform::Color());
    registerUndo([this, old] { changeColor(old); });
    if (isUndoingOrRedoing() && colorPanelHandler())
        colorPanelHandler()(old);
    mCanvasColor = color;
    didChangeValueForKey(QStringLiteral("canvasColor"));
    updateDirtyRect();
}

QPointF RKCanvasObject::getCanvasOrigin() const
{
    // The stored location is the centre, and the corner is rounded down to whole units. Centre
    // (50.5, 40) with size (100, 81) gives 0.5 and -0.5, hence the origin (0, -1); the size is not
    // rounded.
    return {std::floor(location().x() - size().width() / 2),
            std::floor(location().y() - size().height() / 2)};
}

QRectF RKCanvasObject::getCanvasRect() const
{
    return QRectF(getCanvasOrigin(), size());
}

void RKCanvasObject::setCanvasRect(const QRectF &rect)
{
    // The qualified calls bypass this class's overrides, which are what post notifications and
    // refresh the selection.
    RKCommonStyles::moveToLocation(rect.center());
    RKCommonStyles::setSize(rect.size());
}

void RKCanvasObject::updateSize(QSizeF size)
{
    // Unlike setSize, this posts both notifications whether or not an undo is running, and leaves
    // the selected objects alone.
    RKCommonStyles::setSize(size);
    platform::NotificationCenter::defaultCenter().post(kCanvasResizedNotificationKey, this);
    platform::NotificationCenter::defaultCenter().post(kCanvasDidResizeNotificationKey);
}

void RKCanvasObject::refreshSelection() const
{
    // Once unload has run or the container is gone, the lock fails and there is nothing to redraw.
    const std::shared_ptr<RKAnnotationsContainer> provider = mAnnotationProvider.lock();
    if (!provider)
        return;
    for (const auto &object : provider->selectedObjects())
        object->updateDirtyRect();
}

void RKCanvasObject::moveToLocation(QPointF location)
{
    // During undo or redo the selected objects are marked dirty before the move as well as after
    // it, so both states are covered.
    if (isUndoingOrRedoing())
        refreshSelection();
    RKCommonStyles::moveToLocation(location);
    refreshSelection();
}

void RKCanvasObject::setSize(QSizeF size)
{
    const bool undoing = isUndoingOrRedoing();
    if (undoing)
        refreshSelection();
    RKCommonStyles::setSize(size);
    refreshSelection();
    // The first notification is tied to undo and redo here, because resizeFromPoint posts it
    // itself after a knob drag. The second goes out for any call.
    if (undoing)
        platform::NotificationCenter::defaultCenter().post(kCanvasResizedNotificationKey, this);
    platform::NotificationCenter::defaultCenter().post(kCanvasDidResizeNotificationKey);
}

// Deliberately does nothing, so a relative move leaves the canvas in place, while moveToLocation
// still works.
void RKCanvasObject::moveBy(QPointF)
{
}

void RKCanvasObject::postResized()
{
    platform::NotificationCenter::defaultCenter().post(kCanvasResizedNotificationKey, this);
}

bool RKCanvasObject::resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                                     int64_t anchorCode)
{
    // The base class resizes first and the result is judged afterwards, so the old geometry has to
    // be saved before the call.
    const QPointF oldLocation = location();
    const QSizeF oldSize = size();
    const bool resized = RKCommonStyles::resizeFromPoint(fromPoint, toPoint, anchorPoint, anchorCode);
    // A side of 1 or less is refused, which also catches a knob dragged past the opposite edge
    // into a negative size. The old centre and size are put back, and listeners are notified after
    // that, so they read the restored values.
    if (size().width() <= 1.0 || size().height() <= 1.0) {
        moveToLocation(oldLocation);
        setSize(oldSize);
        postResized();
        return false;
    }
    postResized();
    return resized;
}

QRectF RKCanvasObject::bounds() const
{
    if (mShapePath.isEmpty())
        return QRectF(0, 0, 0, 0);
    // Leaves room for the knobs by growing the rectangle by a whole knob on all four sides: with 8
    // by 8 knobs, 100 by 50 becomes 116 by 66.
    const QSizeF knob = selectionKnob()->knobSize();
    return knobBounds().adjusted(-knob.width(), -knob.height(), knob.width(), knob.height());
}

bool RKCanvasObject::pointHitsPath(QPointF point) const
{
    // Tests the path itself instead of the base class's hit bitmap, so a point inside counts
    // whatever the fill style is.
    return transformedPath().containsPoint(point);
}

int32_t RKCanvasObject::hitTest(QPointF point) const
{
    const int32_t code = RKCommonStyles::hitTest(point);
    // Only the body code is replaced, so callers can tell the canvas from an ordinary annotation;
    // other codes pass through unchanged.
    return code == kHitBody ? kHitCanvas : code;
}

QCursor RKCanvasObject::cursorAtPoint(QPointF point) const
{
    return cursorForKnob(knobAtPoint(point));
}

void RKCanvasObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    context.saveGraphicsState();
    // One fill needs no layer of its own where the layer would be composited unchanged; for a large
    // capture that layer is the size of the whole picture.
    const bool layered = !context.compositesPlainly();
    if (layered)
        context.beginTransparencyLayer();
    // An unset colour paints nothing, so whatever lies beneath stays visible.
    if (mCanvasColor) {
        context.setFillColor(*mCanvasColor);
        context.fillRect(getCanvasRect());
    }
    if (layered)
        context.endTransparencyLayer();
    context.restoreGraphicsState();
}

void RKCanvasObject::drawCheckerBoardInRect(const QRectF &rect, platform::GraphicsContext &context)
{
    context.saveGraphicsState();
    context.beginTransparencyLayer();
    // The pattern tiles in device pixels from the surface's corner, as the checker image is drawn.
    QPainter *painter = context.painter();
    const QBrush pattern = GetCGPatternNamed(QStringLiteral("Checker.png"));
    // Pen and brush are set on the painter directly, so they are saved and restored here as well
    // as in the context.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pattern);
    painter->drawRect(rect);
    painter->restore();
    context.endTransparencyLayer();
    context.restoreGraphicsState();
}

const RKPropertyTable<RKCanvasObject> &RKCanvasObject::styleProperties()
{
    using Table = RKPropertyTable<RKCanvasObject>;
    using Stored = RKStoredProperties::Stored;
    // The name "canvasColor" links the property to its stored form: the writer asks for the value
    // by that name. The table is built once and shared, so its functions take the object as an
    // argument.
    static const Table table{
        {Table::property<std::optional<platform::Color>>(
            QStringLiteral("canvasColor"), [](const RKCanvasObject &o) { return o.canvasColor(); },
            [](RKCanvasObject &o, std::optional<platform::Color> v) { o.setCanvasColor(v); }, true,
            kBgColorKey)},
        {},
        {Stored{QStringLiteral("canvasColor"), kBgColorKey, kBgColorKey, RKStoredForms::colour}}};
    return table;
}

QStringList RKCanvasObject::bindableKeyPaths() const
{
    return RKCommonStyles::bindableKeyPaths() + styleProperties().bindableKeys();
}

std::optional<QVariant> RKCanvasObject::styleValue(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return value;
    return RKCommonStyles::styleValue(key);
}

QString RKCanvasObject::styleDefaultsKey(const QString &key) const
{
    if (const std::optional<QString> defaultsKey = styleProperties().defaultsKeyOf(key))
        return *defaultsKey;
    return RKCommonStyles::styleDefaultsKey(key);
}

bool RKCanvasObject::setStyleValue(const QVariant &value, const QString &key)
{
    // The base class is tried only when this class's table does not accept the key.
    return styleProperties().setValue(*this, value, key) || RKCommonStyles::setStyleValue(value, key);
}

void RKCanvasObject::addStyleValues(QVariantMap &style) const
{
    RKCommonStyles::addStyleValues(style);
    styleProperties().addValues(*this, style);
}

void RKCanvasObject::restoreStyleValues(const QVariantMap &style)
{
    styleProperties().restoreValues(*this, style);
    RKCommonStyles::restoreStyleValues(style);
}

void RKCanvasObject::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    // The attributes go straight after the start tag, because XML allows none once child content
    // such as the path has begun.
    styleProperties().stored().writeAttributes(writer, styleValueOf());
    RKDrawableObject::serializeWithObject(writer);
    writeBezierpathElement(mShapePath, writer);
    writer.endElement();
}

void RKCanvasObject::setAttributes(const platform::XmlAttributes &attributes)
{
    RKCommonStyles::setAttributes(attributes);
    // If the attributes yield no colour, the conversion gives a default-constructed Color, so a
    // loaded canvas has a set colour rather than an unset one.
    changeColor(
        styleProperties().stored().readAttributes(attributes).value(kBgColorKey).value<platform::Color>());
    // Comes after the base class has read its attributes, so that nothing set there can make the
    // canvas rotatable again.
    setRotatebleWithKnobs(kNotRotatable);
}

void ravikRegisterRKCanvasObject()
{
    RKAnnotationKind kind{QStringLiteral("RKCanvasObject"),
                          RKAnnotationRegistry::factoryOf<RKCanvasObject>()};
    kind.capabilities.isCanvas = true;
    kind.capabilities.resizesInItsFrame = true;
    RKAnnotationRegistry::registerKind(std::move(kind));
}
