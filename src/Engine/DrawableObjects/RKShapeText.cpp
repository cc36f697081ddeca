/*
 * Adds text to a shape: the shape draws itself first, then its text is laid out in an inset frame
 * and turned with it. The frame is worked out without rotation, so the angle is applied
 * separately, by the drawing or by the open text box. While the text is edited in place, resizing
 * and rotating are passed on to that box and the shape leaves the text undrawn. Text and text
 * attributes travel with the shape's properties and XML.
 */
#include "Engine/DrawableObjects/RKShapeText.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"
#include "Platform/Graphics/GraphicsContext.h"

RKShapeText::RKShapeText()
{
    // While a base constructor runs, a virtual call cannot reach this class's initializeStyles(),
    // so the text style has to be set from here.
    initializeStyles();
}

RKShapeText::RKShapeText(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKTextCarrying(std::move(layer), std::move(selectionLayer))
{
    initializeStyles();
}

RKShapeText::~RKShapeText() = default;

QString RKShapeText::className() const
{
    return QStringLiteral("RKShapeText");
}

bool RKShapeText::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKShapeText") || RKShapeObject::isKindOfClass(className);
}

void RKShapeText::initializeStyles()
{
    RKShapeObject::initializeStyles();
    resetTextStyle();
}

// Scales the unit outline by the size and moves it to the location, leaving out the angle. Turning
// it here as well would rotate the text twice.
QRectF RKShapeText::visibleTextBounds() const
{
    QTransform placement;
    placement.translate(location().x(), location().y());
    placement.scale(size().width(), size().height());
    return bezierPath().transformed(placement).bounds();
}

// An 80 by 40 shape gives the text 62 by 20. One of 18 by 20 shrinks to 0 by 0 and gets a square
// of the font size instead, so there is still a frame to type in.
QRectF RKShapeText::textBounds() const
{
    QRectF bounds = visibleTextBounds().adjusted(9.0, 10.0, -9.0, -10.0);
    if (bounds.size() == QSizeF(0, 0) || bounds.size() == QSizeF(1, 1))
        bounds.setSize(QSizeF(fontSize(), fontSize()));
    return bounds;
}

void RKShapeText::rotateByAngle(double angle)
{
    RKShapeObject::rotateByAngle(angle);
    // The box takes the shape's total angle, not the step passed in; the parameter hides the
    // method's name, hence this->.
    if (RKTextbox *box = textBox())
        box->setRotation(this->angle());
}

void RKShapeText::setSize(QSizeF size)
{
    RKShapeObject::setSize(size);
    // The frame is computed from size(), so the base class must have stored the new size first.
    if (RKTextbox *box = textBox())
        box->changeFrame(textBounds());
}

bool RKShapeText::resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint, int64_t anchorCode)
{
    // Width and font size are read before the base class resizes the shape, as the ratio needs the
    // old values.
    const double oldWidth = size().width();
    const double oldFontSize = fontSize();
    const bool answer = RKShapeObject::resizeFromPoint(fromPoint, toPoint, anchorPoint, anchorCode);
    // Only these four knobs scale the text, and by width alone: going from 100 to 150 wide turns a
    // 12 point font into 18. Other knobs leave the font size as it is.
    const bool cornerKnob = anchorCode == 1 || anchorCode == 4 || anchorCode == 16 || anchorCode == 64;
    // A zero width has no ratio to scale by; the text being typed keeps its size.
    if (cornerKnob && oldWidth != 0.0 && !textBox())
        changeFontSize(oldFontSize * size().width() / oldWidth);
    return answer;
}

void RKShapeText::beginTextEditing()
{
    mTextBeingEdited = true;
    updateDirtyRect();
}

void RKShapeText::endTextEditing()
{
    mTextBeingEdited = false;
    updateDirtyRect();
}

// Pairs with hitTest(), which reports kHitText for a hit on the body of most kinds.
QString RKShapeText::handlerClassForHitPart(int32_t part) const
{
    return part == kHitText ? QStringLiteral("RKTextEditor") : RKShapeObject::handlerClassForHitPart(part);
}

void RKShapeText::drawInRect(const QRectF &rect, platform::GraphicsContext &context)
{
    RKShapeObject::drawInRect(rect, context);
    // While it is edited in place, the canvas draws the text being typed.
    if (mTextToDraw.isEmpty() || mTextBeingEdited)
        return;
    // The renderer draws into the current context; make it the one this drawing goes to.
    platform::GraphicsContext::CurrentScope scope(&context);
    drawText();
}

// Draws into the current context, which drawInRect() sets beforehand; without one nothing is
// drawn.
void RKShapeText::drawText()
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    context->saveGraphicsState();
    prepareRendererForBox(textBounds());
    const QPointF centre = bounds().center();
    // Moving to the centre, rotating and moving back turns the text about the middle of the shape
    // and not about the origin.
    context->translate(centre.x(), centre.y());
    context->rotate(angle());
    context->translate(-centre.x(), -centre.y());
    mTextRenderer->renderVerticalCenterText();
    mTextRenderer->draw();
    context->restoreGraphicsState();
}

void RKShapeText::setProperties(const QVariantMap &properties)
{
    RKShapeObject::setProperties(properties);
    mTextAttributes->setProperties(properties);
}

void RKShapeText::setAttributes(const platform::XmlAttributes &attributes)
{
    RKShapeObject::setAttributes(attributes);
    mTextAttributes->loadAttributes(attributes);
}

QRectF RKShapeText::maxBounds() const
{
    return transformedPath().bounds();
}

// Polygons and freehand shapes keep the plain body hit, so a hit on them does not lead to the text
// editor.
int32_t RKShapeText::hitTest(QPointF point) const
{
    const int32_t code = RKShapeObject::hitTest(point);
    if (code == kHitBody && shapeType() != kShapePolygon && shapeType() != kShapeFreehand)
        return kHitText;
    return code;
}

// The path is asked before the knobs, so where both are hit the path's cursor wins.
QCursor RKShapeText::cursorAtPoint(QPointF point) const
{
    if (pointHitsPath(point))
        return QCursor(mTextBeingEdited ? Qt::IBeamCursor : Qt::OpenHandCursor);
    return cursorForKnob(knobAtCursorPoint(point));
}

// Without text, neither the string nor the text attributes are put in the map.
void RKShapeText::fillBasicProperties(QVariantMap &properties) const
{
    RKShapeObject::fillBasicProperties(properties);
    if (mTextToDraw.isEmpty())
        return;
    properties.insert(kTextStringKey, mTextToDraw);
    properties.insert(mTextAttributes->properties());
}

void RKShapeText::addBasicProperties(const QVariantMap &properties)
{
    RKShapeObject::addBasicProperties(properties);
    // A map without the text key yields an empty string here, so restoring it clears the text.
    setText(properties.value(kTextStringKey).toString());
    mTextAttributes->setProperties(properties);
}

void RKShapeText::serializeWithObject(RKXmlWriter &writer) const
{
    // The text is made before the attributes are written, which mark the text attributes as stored.
    const QString rtf = mTextToDraw.isEmpty() ? QString() : textAsRTF();
    writer.startElement(kAnnotationProperty);
    mTextAttributes->serializeWithObject(writer);
    RKDrawableObject::serializeWithObject(writer);
    // The shape's own attributes belong on the element opened above, so they are written before
    // the outline, text and shadow.
    writeStyleAttributes(writer);
    writeBezierpathElement(bezierPath(), writer);
    if (!mTextToDraw.isEmpty())
        writeTextData(rtf, writer);
    writeShadowProperty(writer);
    writer.endElement();
}

// Returns true even for data that cannot be read, in which case text and attributes stay as they
// were. Readable but empty text does not replace the present text either.
bool RKShapeText::setTextData(const QString &data)
{
    const auto attributed = readTextRTF(data, "shape");
    if (!attributed)
        return true;
    if (attributed->length() > 0)
        setText(attributed->string());
    // Falls back to the default text attributes only when none have been set.
    if (!mTextAttributes->containsProperty())
        mTextAttributes->resetProperties();
    return true;
}

void ravikRegisterRKShapeText()
{
    // The name must equal what className() returns, as both stand for the same kind.
    RKAnnotationKind kind{QStringLiteral("RKShapeText"), RKAnnotationRegistry::factoryOf<RKShapeText>()};
    kind.creatorClassName = QStringLiteral("RKAnnotationShapeCreator");
    kind.cursorName = QStringLiteral("S6");
    kind.creation = RKCreationStyle::DragOut;
    kind.panelClassName = QStringLiteral("RKShapePropertiesHandler");
    kind.capabilities.resizesInItsFrame = true;
    RKAnnotationRegistry::registerKind(std::move(kind));
}
