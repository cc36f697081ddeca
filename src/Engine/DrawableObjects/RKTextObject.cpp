/*
 * Implements a text annotation as an outer box whose text is inset by half a knob on each side.
 * Shown text is drawn with the shared renderer; during an edit the text box shows it and the two
 * exchange frames: setSize and rotateByAngle pass changes to the text box, and
 * textBoxFrameDidChange takes its growth back. A size of 1 by 1 means that the box has no real
 * size yet. Loading needs the size and style from setAttributes in place before setTextData, which
 * may turn curved text of older documents into a larger box.
 */
#include "Engine/DrawableObjects/RKTextObject.h"

#include "Document/GeometryStrings.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"
#include "Engine/RKKnob.h"
#include "Engine/Tools/Geometry.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Text/TextLineLayout.h"

#include <cmath>

namespace {

constexpr QSizeF kKnobSize(18, 20);
// Mask of the knob codes that drawKnob leaves out while the box is shown and selected; one AND
// tests all four.
constexpr int64_t kEdgeKnobs = 2 | 8 | 32 | 128;

} // namespace

RKTextObject::RKTextObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKTextCarrying(std::move(layer), std::move(selectionLayer))
{
    mBezierPath.appendBezierPathWithRect(unitRectAtOrigin());
    // Has to happen in the constructor: the methods below use the style and the renderer without
    // asking whether they exist.
    resetTextStyle();
    mTextPlusKnob =
        RKKnob::knobWithImage(GetCGImageNamed(QStringLiteral("TextBox_extention_indicator")), kKnobSize);
}

RKTextObject::~RKTextObject() = default;

QString RKTextObject::className() const
{
    return QStringLiteral("RKTextObject");
}

bool RKTextObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKTextObject") || RKCommonStyles::isKindOfClass(className);
}

void RKTextObject::setTextDrawingMode(int32_t mode)
{
    mTextDrawingMode = mode;
    updateDirtyRect();
}

// False comes back both when curved text refuses the mode and when the caller switches it off; a
// refusal leaves the earlier flag as it was.
bool RKTextObject::setClickAndTypeText(bool clickAndType)
{
    // Curved text is laid along an arc across its box: the box cannot grow with it.
    if (clickAndType && mTextAttributes->textType() == kCurvedTextType)
        return false;
    mClickAndTypeText = clickAndType;
    return clickAndType;
}

void RKTextObject::setProperties(const QVariantMap &properties)
{
    mTextAttributes->setProperties(properties);
}

bool RKTextObject::toggleFontTrait(uint64_t trait)
{
    const uint64_t traits = mTextAttributes->fontWeight();
    // Flips the trait: with traits 3 and trait 2 the result is 1, and a second call gives 3 again.
    // A trait of several bits is cleared whole as soon as one of them is set.
    mTextAttributes->setFontWeight(traits & trait ? traits & ~trait : traits | trait);
    return true;
}

// Width and height may be negative, so the rectangle is built from their absolute values around
// the centre. A size of (-40, 20) at (100, 50) gives a rectangle from (80, 40), 40 wide and 20
// high.
QRectF RKTextObject::visibleTextBounds() const
{
    const QSizeF extent(std::abs(size().width()), std::abs(size().height()));
    return QRectF(location() - QPointF(extent.width() / 2.0, extent.height() / 2.0), extent);
}

// Takes 9 off the left and right and 10 off the top and bottom, so a box of 118 by 60 has a text
// area of 100 by 40. A 1 by 1 box would come out negative, which is why textBoundsForEditing
// handles that size first.
QRectF RKTextObject::textBounds() const
{
    return visibleTextBounds().adjusted(kKnobSize.width() / 2, kKnobSize.height() / 2, -kKnobSize.width() / 2,
                                        -kKnobSize.height() / 2);
}

QRectF RKTextObject::textBoundsForEditing()
{
    if (visibleTextBounds().size() != QSizeF(1, 1))
        return textBounds();
    // A box just clicked takes the size of one line of its text.
    const double c = 1.25 * fontSize();
    const QPointF clicked = location();
    const QSizeF first(kKnobSize.width() + c, kKnobSize.height() + c);
    setSize(first);
    moveToLocation(clicked + QPointF(double(0.82f) * c / 2.0, 0.0));
    return QRectF(clicked - QPointF(c / 2.0, c / 2.0), first);
}

void RKTextObject::textBoxFrameDidChange(const QRectF &frame)
{
    updateDirtyRect();
    const QSizeF old = size();
    // The new size keeps the signs of the old one, so a mirrored box stays mirrored while it
    // grows.
    const double width = std::copysign(frame.width(), old.width());
    const double height = std::copysign(frame.height(), old.height());
    // The left and top edges stay where they are: the box grows to the right and downwards.
    moveToLocation(location() + QPointF(-(old.width() - width) / 2.0, (old.height() - height) / 2.0));
    // This frame came from the text box; without the flag setSize would hand it straight back
    // through changeFrame.
    mTakingFrameFromTextBox = true;
    setSize(QSizeF(width, height));
    mTakingFrameFromTextBox = false;
    updateDirtyRect();
}

void RKTextObject::setSize(QSizeF size)
{
    RKCommonStyles::setSize(size);
    if (RKTextbox *box = textBox(); box && !mTakingFrameFromTextBox)
        box->changeFrame(textBounds());
}

void RKTextObject::propertyDidChangeForKey(const QString &key)
{
    // A growing box has to fit its text again after a style change, while a box of fixed size
    // keeps its frame. The base call follows, so that its redraw request covers a frame changed
    // here.
    if (RKTextbox *box = textBox(); box && mTextDrawingMode == kModeEditing && mClickAndTypeText)
        box->textStyleDidChange();
    RKTextCarrying::propertyDidChangeForKey(key);
}

void RKTextObject::rotateByAngle(double angle)
{
    RKCommonStyles::rotateByAngle(angle);
    if (RKTextbox *box = textBox())
        box->setRotation(this->angle());
}

void RKTextObject::beginTextEditing()
{
    setSelectionState(true);
    // From here drawInRect no longer draws the text, since the text box shows it.
    mTextDrawingMode = kModeEditing;
    updateDirtyRect();
}

void RKTextObject::endTextEditing()
{
    mTextDrawingMode = kModeShown;
    updateDirtyRect();
    setSelectionState(false);
    // Lets drawKnob draw again, as it skips the knobs while this flag is set; the next edit starts
    // as a fixed box unless the mode is set anew.
    mClickAndTypeText = false;
}

// The font follows the change in width: from 100 to 150, a size of 12 becomes 18. From 100 to 50
// it would become 6, below the limit of 9, so the font stays at 12 while the box still shrinks. A
// width that changes sign gives a negative result and leaves the font alone too. Width and font
// size are read before the base class resizes, or the ratio would be lost.
bool RKTextObject::resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                                   int64_t anchorCode)
{
    const double oldWidth = size().width();
    const double oldFontSize = fontSize();
    const bool answer = RKCommonStyles::resizeFromPoint(fromPoint, toPoint, anchorPoint, anchorCode);
    // A zero width has no ratio to scale by; the knobs of a box being typed into only resize the box.
    if (oldWidth != 0.0 && !textBox()) {
        const double scaled = oldFontSize * size().width() / oldWidth;
        if (scaled >= 9.0 && scaled <= 288.0 && scaled != oldFontSize)
            changeFontSize(scaled);
    }
    return answer;
}

bool RKTextObject::setPath(const platform::BezierPath &path)
{
    mBezierPath = path;
    return true;
}

namespace {

// A point of the canvas in the box's own frame, its rotation about the centre taken off.
QPointF unturned(QPointF point, QPointF centre, double degrees)
{
    // The step added last is applied first: the centre goes to the origin, the turn follows, then
    // the way back, and inverted() undoes it all. Around (0, 0) with 90 degrees, the point (0, 10)
    // becomes (10, 0).
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees);
    turn.translate(-centre.x(), -centre.y());
    return turn.inverted().map(point);
}

} // namespace

bool RKTextObject::pointHitsPath(QPointF point) const
{
    // Tests the inset text area and not the outer box, so a press in the margin does not count as
    // a hit on the text.
    return textBounds().contains(unturned(point, location(), angle()));
}

int32_t RKTextObject::hitTest(QPointF point) const
{
    const int32_t code = RKCommonStyles::hitTest(point);
    // Knobs, rotation and the close button win over the text, so they stay usable where they
    // overlap it.
    if (code == kHitResizeKnob || code == kHitRotate || code == kHitCloseButton)
        return code;
    if (pointHitsPath(point))
        return kHitTextOther;
    return code;
}

QString RKTextObject::handlerClassForHitPart(int32_t part) const
{
    // This part name is what starts an edit; the other parts get an empty name from here.
    return part == kHitTextOther ? QStringLiteral("RKTextEditor") : QString();
}

QCursor RKTextObject::cursorAtPoint(QPointF point) const
{
    if (pointHitsPath(point))
        return QCursor(mTextDrawingMode == kModeEditing ? Qt::IBeamCursor : Qt::OpenHandCursor);
    return cursorForKnob(knobAtCursorPoint(point));
}

QRectF RKTextObject::bounds() const
{
    // A box without a real size takes up no area yet.
    if (visibleTextBounds().size() == QSizeF(1, 1))
        return QRectF(0, 0, 0, 0);
    const QSizeF knob = selectionKnob() ? selectionKnob()->knobSize() : QSizeF();
    return knobBounds().adjusted(-knob.width(), -knob.height(), knob.width(), knob.height());
}

QRectF RKTextObject::boundsWithoutSelection() const
{
    return transformedPath().bounds();
}

int64_t RKTextObject::objectStyleTags() const
{
    // 640 is 128 + 512, so curved text keeps the bit of straight text and adds one.
    return mTextAttributes->textType() == kCurvedTextType ? 640 : 128;
}

void RKTextObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    context.saveGraphicsState();
    const QPointF centre = location();
    context.translate(centre.x(), centre.y());
    context.rotate(angle());
    context.translate(-centre.x(), -centre.y());
    if (mTextDrawingMode == kModeShown) {
        if (!mTextToDraw.isEmpty()) {
            // The renderer is shared with the editing view, so its bounds, string and cursor state
            // are set again before it draws.
            prepareRendererForBox(textBounds());
            // The clip is rounded out to whole points just like the renderer's bounds; text beyond
            // it is cut off until the graphics state is restored.
            context.clipToRect(textBounds().toAlignedRect());
            // The renderer draws into the current context.
            platform::GraphicsContext::CurrentScope scope(&context);
            mTextRenderer->render();
            mTextRenderer->draw();
        }
    } else if (!mClickAndTypeText) {
        // While the text is typed in place, a box of fixed size shows where it ends.
        platform::BezierPath frame = platform::BezierPath::bezierPathWithRect(visibleTextBounds());
        frame.setLineWidth(1.0);
        frame.setLineDash({4.0, 4.0}, 0.0);
        context.setStrokeColor(platform::Color::blackColor());
        context.strokePath(frame);
    }
    context.restoreGraphicsState();
}

void RKTextObject::drawSelectedState(platform::GraphicsContext &context)
{
    if (mTextDrawingMode == kModeShown && selectionState()) {
        context.saveGraphicsState();
        const QPointF centre = location();
        context.translate(centre.x(), centre.y());
        context.rotate(angle());
        context.translate(-centre.x(), -centre.y());
        platform::BezierPath frame = platform::BezierPath::bezierPathWithRect(visibleTextBounds());
        frame.setLineWidth(1.0);
        context.setStrokeColor(platform::Color::blackColor());
        context.strokePath(frame);
        // The rotation is taken off again before the base class draws, which then starts from the
        // caller's transform.
        context.restoreGraphicsState();
    }
    RKCommonStyles::drawSelectedState(context);
}

void RKTextObject::drawKnob(int64_t code, platform::GraphicsContext &context)
{
    if (mClickAndTypeText)
        return;
    // A shown text box is resized by its corners only.
    if (mTextDrawingMode == kModeShown && selectionState() && (code & kEdgeKnobs))
        return;
    RKCommonStyles::drawKnob(code, context);
    // With a negative height the box is upside down, and its lower edge is the part called top.
    const int64_t lowerEdge = size().height() >= 0 ? kPartBottom : kPartTop;
    if (code == lowerEdge && textRunsOutOfBox()) {
        mTextPlusKnob->setZoomFactor(zoomFactor());
        // The angle is kept in degrees, while the knob is given radians.
        mTextPlusKnob->drawKnobWithType(context, knobTypeForPartCode(code), knobPoint(code),
                                        qDegreesToRadians(angle()));
    }
}

bool RKTextObject::textRunsOutOfBox() const
{
    // Text exactly as high as the whole box does not count as running out.
    return mTextRenderer->textBounds().height() > std::abs(size().height());
}

// Starts from RKCommonStyles and not from RKTextCarrying, whose list already ends with the text
// style paths; going through it would add them twice.
QStringList RKTextObject::bindableKeyPaths() const
{
    // The text panel binds how the text runs between the shadow and the text style.
    return RKCommonStyles::bindableKeyPaths() +
           QStringList{QStringLiteral("mTextAttributes.textType"),
                       QStringLiteral("mTextAttributes.textXRadius"),
                       QStringLiteral("mTextAttributes.textYRadius")} +
           RKTextAttributes::bindableKeyPaths();
}

void RKTextObject::fillBasicProperties(QVariantMap &properties) const
{
    fillDimensionProperties(properties);
    properties.insert(kTextStringKey, mTextToDraw);
    // Inserting a map replaces values already stored under the same key, so the style values win.
    properties.insert(mTextAttributes->properties());
}

void RKTextObject::addBasicProperties(const QVariantMap &properties)
{
    RKDrawableObject::addBasicProperties(properties);
    setProperties(properties);
    // Without a stored string this sets an empty text.
    setText(properties.value(kTextStringKey).toString());
    mClickAndTypeText = false;
}

void RKTextObject::serializeWithObject(RKXmlWriter &writer) const
{
    // The text is made before the attributes are written, which mark the text attributes as stored; an
    // element's attributes come before its content.
    const QString rtf = textAsRTF();
    writer.startElement(kAnnotationProperty);
    RKDrawableObject::serializeWithObject(writer);
    // The size is written without its signs, so mirroring does not show in this attribute.
    writer.setStringAttribute(kShape_Size, GeometryStrings::stringFromSize(
                                               QSizeF(std::abs(size().width()), std::abs(size().height()))));
    mTextAttributes->serializeWithObject(writer);
    writeTextData(rtf, writer);
    writeShadowProperty(writer);
    writer.endElement();
}

// An older box of 100 by 40 becomes 118 by 60, so that textBounds gives back the 100 by 40 its
// text was laid out in. The base class has to read its attributes first, or the knob size would be
// added to the wrong size.
void RKTextObject::setAttributes(const platform::XmlAttributes &attributes)
{
    RKDrawableObject::setAttributes(attributes);
    mTextAttributes->loadAttributes(attributes);
    // Documents from before the style was stored with the text measured the box without its knobs.
    if (!attributes.contains(kTextVersionKey))
        setSize(size() + kKnobSize);
}

bool RKTextObject::setTextData(const QString &data)
{
    mClickAndTypeText = false;
    // Asked before readTextRTF, which for such documents loads the style from the RTF.
    const bool fromOldDocument = !mTextAttributes->mTextAttributesVersion();
    const auto attributed = readTextRTF(data, "text box");
    if (attributed && fromOldDocument && mTextAttributes->textType() == kCurvedTextType)
        convertLegacyCurvedText(*attributed);
    // RTF that cannot be read leaves the box with an empty text, and the answer is still true.
    setText(attributed ? attributed->string() : QString());
    return true;
}

void RKTextObject::convertLegacyCurvedText(const platform::AttributedString &text)
{
    // The arc the text was laid along: from half the horizontal radius left of the box's corner to as far
    // right of the text's end, bulging by the vertical radius.
    const QSizeF old = size();
    const QPointF origin = location() - QPointF(std::trunc(std::abs(old.width() / 2.0)),
                                                std::trunc(std::abs(old.height() / 2.0)));
    const double r = mTextAttributes->textXRadius() / 2.0;
    double t = 0.0;
    const platform::TextLineLayout line = platform::TextLineLayout::layoutFirstLine(text, 1e6, 0.0);
    // The end of the line is the furthest right edge of its glyphs, whatever their order; a line
    // without glyphs leaves t at 0.
    for (const platform::LaidOutGlyph &glyph : line.glyphs())
        t = std::max(t, glyph.x + glyph.advance);
    const double span = t + 2.0 * r;
    const double lift = origin.y() + mTextAttributes->textYRadius();
    platform::BezierPath arc;
    arc.moveToPoint(QPointF(origin.x() - r, origin.y()));
    // With a horizontal radius of 40 and a text 200 long, r is 20 and span 240: the arc runs from
    // -20 to 220 with control points at 40 and 160, measured from the origin. Both control points
    // lie at lift, so the curve rises to three quarters of the vertical radius.
    arc.curveToPoint(QPointF(origin.x() + t + r, origin.y()), QPointF(origin.x() - r + span / 4.0, lift),
                     QPointF(origin.x() - r + 3.0 * span / 4.0, lift));
    QRectF area = arc.bounds();
    // Letters reach beyond the arc they stand on, so their bounds are added; if no text can be
    // laid along it, the arc alone gives the area.
    if (const auto laid = Geometry::bezierPathWithTextOnPath(arc, text, 0.0); laid && !laid->isEmpty())
        area = area.united(laid->bounds());
    // The box keeps its left and bottom edges.
    const QSizeF grown = area.size() + QSizeF(2.0 * kKnobSize.width(), 2.0 * kKnobSize.height());
    moveToLocation(location() -
                   QPointF((old.width() - grown.width()) / 2.0, (old.height() - grown.height()) / 2.0));
    setSize(grown);
    // The old radius was used up in the arc above; setting the new one any earlier than its
    // reading would change that arc.
    mTextAttributes->setTextXRadius(100.0);
    mTextAttributes->setAlignment(2);
}

// Ties the annotation to its tool by name: the creator name must match the one
// ravikRegisterRKTextCreator registers.
void ravikRegisterRKTextObject()
{
    RKAnnotationKind kind{QStringLiteral("RKTextObject"), RKAnnotationRegistry::factoryOf<RKTextObject>()};
    kind.creatorClassName = QStringLiteral("RKTextCreator");
    kind.cursorName = QStringLiteral("TextCursor");
    kind.creation = RKCreationStyle::Click;
    kind.panelClassName = QStringLiteral("RKTextUIPropertiesHandler");
    // Its colour is the text's, set through the font panel; its box follows the text, and it keeps its
    // reading direction.
    kind.capabilities.takesColourChange = false;
    kind.capabilities.toldWhenResizeBegins = false;
    kind.capabilities.flips = false;
    RKAnnotationRegistry::registerKind(std::move(kind));
}
