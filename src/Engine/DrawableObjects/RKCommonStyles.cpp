/*
 * Holds the fill, stroke and shadow settings shared by annotations and carries them between
 * fields, property maps, undo steps and XML. Most setters funnel into change or changeColorField,
 * which record the old value, assign, notify and redraw. A static table maps property names to
 * those setters, and virtual styleValue-type hooks let a subclass add its own entries; snapshots
 * built from these hooks make a whole style one undo step. Hit testing draws the outline into a
 * small grey bitmap and looks for dark pixels.
 */
#include "Engine/DrawableObjects/RKCommonStyles.h"

#include "Document/RKXmlWriter.h"
#include "Document/StringConvertor.h"
#include "Engine/DrawableObjects/RKStoredProperties.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QLoggingCategory>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcCommonStyles, "ravik.annotation.styles")

namespace {

QString fixedString(double value)
{
    // Writes six decimals, so 2.5 becomes "2.500000" and anything finer is rounded away: 0.0000004
    // becomes "0.000000".
    return QString::asprintf("%f", value);
}

double numberValue(const QVariant &value)
{
    // Shadow numbers are put into property maps as text, while panels may hand over real numbers,
    // so both forms are accepted. Other values pass through single precision, so a double of 0.1
    // comes back as about 0.100000001. An invalid variant, as a missing key gives, reads as 0.
    if (value.typeId() == QMetaType::QString)
        return double(RKStoredForms::storedFloat(value.toString().trimmed()));
    return double(value.toFloat());
}

} // namespace

RKCommonStyles::RKCommonStyles() = default;

RKCommonStyles::RKCommonStyles(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKDrawableObject(std::move(layer), std::move(selectionLayer))
{
}

QString RKCommonStyles::className() const
{
    return QStringLiteral("RKCommonStyles");
}

bool RKCommonStyles::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKCommonStyles") || RKDrawableObject::isKindOfClass(className);
}

// Common path of the setters for plain values. The caller passes its own setter, which the undo
// step calls with the old value; that call comes back here and registers the opposite step, which
// serves redo. canShrink is for values whose change can make the object cover less area.
template <class T>
void RKCommonStyles::change(T &field, const T &value, void (RKCommonStyles::*setter)(T), bool canShrink,
                            const QString &key)
{
    // The value it already has records no step (an undo that changes nothing), but still redraws.
    if (field == value) {
        updateDirtyRect();
        return;
    }
    // Copied before the assignment, since the undo step runs long after the field has changed.
    const T old = field;
    registerUndo([this, setter, old] { (this->*setter)(old); });
    // The area is marked while the old value still holds. If a stroke went from 10 to 2 with only
    // the later mark, the outer rim of the old stroke would stay on screen.
    if (canShrink)
        updateDirtyRect();
    field = value;
    didChangeValueForKey(key);
    updateDirtyRect();
}

// Colour counterpart of change. A colour does not alter the area covered, so a single redraw after
// the assignment is enough. An unset colour is a value of its own here, and undo can return to it.
void RKCommonStyles::changeColorField(std::optional<platform::Color> &field,
                                      const std::optional<platform::Color> &value,
                                      void (RKCommonStyles::*setter)(std::optional<platform::Color>),
                                      const QString &key)
{
    // Setting the colour it already has records no step, but still redraws.
    if (field != value) {
        const std::optional<platform::Color> old = field;
        registerUndo([this, setter, old] { (this->*setter)(old); });
        field = value;
        didChangeValueForKey(key);
    }
    updateDirtyRect();
}

void RKCommonStyles::setStyle(int64_t style)
{
    change(mStyle, style, &RKCommonStyles::setStyle, false, QStringLiteral("style"));
}

void RKCommonStyles::setFillStyle(int64_t fillStyle)
{
    change(mFillStyle, fillStyle, &RKCommonStyles::setFillStyle, false, QStringLiteral("fillStyle"));
}

void RKCommonStyles::setFillColor(std::optional<platform::Color> color)
{
    changeColorField(mFillColor, color, &RKCommonStyles::setFillColor, QStringLiteral("fillColor"));
}

void RKCommonStyles::setStartColor(std::optional<platform::Color> color)
{
    changeColorField(mStartColor, color, &RKCommonStyles::setStartColor, QStringLiteral("startColor"));
}

void RKCommonStyles::setEndColor(std::optional<platform::Color> color)
{
    changeColorField(mEndColor, color, &RKCommonStyles::setEndColor, QStringLiteral("endColor"));
}

void RKCommonStyles::setColorStopValue(double colorStop)
{
    change(mColorStop, colorStop, &RKCommonStyles::setColorStopValue, false,
           QStringLiteral("colorStopValue"));
}

void RKCommonStyles::setStrokeCheck(bool stroke)
{
    // Turning the stroke off removes the part of it outside the path, so the old area must be
    // redrawn too.
    change(mStroke, stroke, &RKCommonStyles::setStrokeCheck, true, QStringLiteral("strokeCheck"));
}

void RKCommonStyles::setStrokeWidth(double width)
{
    change(mWidth, width, &RKCommonStyles::setStrokeWidth, true, QStringLiteral("strokeWidth"));
}

void RKCommonStyles::setStrokeColor(std::optional<platform::Color> color)
{
    changeColorField(mStrokeColor, color, &RKCommonStyles::setStrokeColor, QStringLiteral("strokeColor"));
}

void RKCommonStyles::setStrokeStyle(int64_t strokeStyle)
{
    change(mStrokeStyle, strokeStyle, &RKCommonStyles::setStrokeStyle, false, QStringLiteral("strokeStyle"));
}

void RKCommonStyles::setShadowCheck(bool shadow)
{
    change(mIsShadowSet, shadow, &RKCommonStyles::setShadowCheck, true, QStringLiteral("shadowCheck"));
}

void RKCommonStyles::setShadowColor(std::optional<platform::Color> color)
{
    changeColorField(mShadowColor, color, &RKCommonStyles::setShadowColor, QStringLiteral("shadowColor"));
}

void RKCommonStyles::setShadowOpacity(double opacity)
{
    // Opacity changes how the shadow looks but not how far it reaches, so the old area needs no
    // separate mark.
    change(mShadowOpacity, opacity, &RKCommonStyles::setShadowOpacity, false,
           QStringLiteral("shadowOpacity"));
}

void RKCommonStyles::setShadowBlurRadius(double radius)
{
    change(mBlurRadius, radius, &RKCommonStyles::setShadowBlurRadius, true,
           QStringLiteral("shadowBlurRadius"));
}

void RKCommonStyles::setHorizontalOffset(double offset)
{
    // Moving the shadow to the other side, say from 10 to -10, vacates the area it had, so this
    // counts as a possible shrink even though the distance is equal.
    change(mHorizontalOffset, offset, &RKCommonStyles::setHorizontalOffset, true,
           QStringLiteral("horizontalOffset"));
}

void RKCommonStyles::setVerticalOffset(double offset)
{
    change(mVerticalOffset, offset, &RKCommonStyles::setVerticalOffset, true,
           QStringLiteral("verticalOffset"));
}

// Properties

QVariant RKCommonStyles::variantFromColor(const std::optional<platform::Color> &color)
{
    return RKPropertyForm<std::optional<platform::Color>>::toVariant(color);
}

std::optional<platform::Color> RKCommonStyles::colorFromVariant(const QVariant &value)
{
    return RKPropertyForm<std::optional<platform::Color>>::fromVariant(value);
}

platform::Color RKCommonStyles::colorFromAttribute(const platform::XmlAttributes &attributes,
                                                   const QString &name)
{
    const auto found = attributes.constFind(name);
    // A missing attribute yields the default colour without reaching the string converter.
    if (found == attributes.constEnd())
        return platform::Color();
    return StringConvertor::colorWithString(*found);
}

QString RKCommonStyles::colorString(const std::optional<platform::Color> &color)
{
    // An unset colour is stored as transparent black, which is also what a missing attribute reads as.
    return StringConvertor::stringValue(color.value_or(platform::Color()));
}

void RKCommonStyles::fillBasicProperties(QVariantMap &properties) const
{
    // The base class fills the map first; as insert replaces, a key written by both levels ends up
    // with the value from here.
    RKDrawableObject::fillBasicProperties(properties);
    // An unset colour leaves its key out of the map, unlike colorString, which writes transparent
    // black. A reader of the map can therefore still tell unset from transparent.
    const auto putColor = [&properties](const QString &key, const std::optional<platform::Color> &color) {
        if (color)
            properties.insert(key, QVariant::fromValue(*color));
    };
    properties.insert(kStyleKey, qint64(mStyle));
    properties.insert(kFillStyleKey, qint64(mFillStyle));
    putColor(kFirstColorKey, mStartColor);
    putColor(kSecondColorKey, mEndColor);
    putColor(kSolidColorKey, mFillColor);
    putColor(kStrokeColorKey, mStrokeColor);
    // Ratio, angle and width are stored in single precision, so a double such as 0.1 does not come
    // back bit for bit.
    properties.insert(kColorMixtureRatioKey, float(mColorStop));
    properties.insert(kCommonStyle_Angle, float(mAngle));
    properties.insert(kStrokeKey, mStroke);
    properties.insert(kStrokeWidthKey, float(mWidth));
    properties.insert(kStrokeStyleKey, qint64(mStrokeStyle));
    properties.insert(kShadowKey, mIsShadowSet);
#ifndef RAVIK_HELPER_BUILD
    // The helper's capture areas have no shadow to keep, only its switch.
    fillShadowProperties(properties);
#endif
}

void RKCommonStyles::fillShadowProperties(QVariantMap &properties) const
{
    if (mShadowColor)
        properties.insert(kShadowColorKey, QVariant::fromValue(*mShadowColor));
    // These four go in as text with six decimals, and setShadowProperties turns them back into
    // numbers through numberValue. A change of form here has to stay readable there.
    properties.insert(kShadowBlurkey, fixedString(mBlurRadius));
    properties.insert(kShadowHorizontalOffsetKey, fixedString(mHorizontalOffset));
    properties.insert(kShadowVerticalOffsetKey, fixedString(mVerticalOffset));
    properties.insert(kShadowOpacityKey, fixedString(mShadowOpacity));
}

void RKCommonStyles::addBasicProperties(const QVariantMap &properties)
{
    RKDrawableObject::addBasicProperties(properties);
#ifndef RAVIK_HELPER_BUILD
    // Runs even if the map holds no shadow keys, in which case the shadow's numbers become 0.
    setShadowProperties(properties);
#endif
}

void RKCommonStyles::setShadowProperties(const QVariantMap &properties)
{
    // All five values are assigned from the map, so a partial map does not merge with the current
    // shadow: a missing number is read as 0. The switch that turns the shadow on is left as it is.
    // The calls go through the ordinary setters, so each real change registers its own undo step
    // unless the caller has disabled registration.
    setShadowColor(colorFromVariant(properties.value(kShadowColorKey)));
    setHorizontalOffset(numberValue(properties.value(kShadowHorizontalOffsetKey)));
    setVerticalOffset(numberValue(properties.value(kShadowVerticalOffsetKey)));
    setShadowBlurRadius(numberValue(properties.value(kShadowBlurkey)));
    setShadowOpacity(numberValue(properties.value(kShadowOpacityKey)));
}

// Single description of the style properties, used for reading and writing by name, snapshots,
// default keys and the XML shadow block. Writing goes through the public setters, so undo,
// notification and redraw apply to table access too. A new property needs an entry here, or
// snapshots and setValueForKey will not see it.
const RKPropertyTable<RKCommonStyles> &RKCommonStyles::styleProperties()
{
    using Table = RKPropertyTable<RKCommonStyles>;
    using Colour = std::optional<platform::Color>;
    using Self = RKCommonStyles;
    using Stored = RKStoredProperties::Stored;
    const QString &shadow = kCommonStyle_ShadowElement;
    // Built on the first call and shared by all objects, which is why the functions receive the
    // object as an argument and capture nothing. The names in the last list must match property
    // names in the first, because the XML writer looks values up by them.
    static const Table table{
        {
            Table::property<Colour>(
                QStringLiteral("shadowColor"), [](const Self &o) { return o.shadowColor(); },
                [](Self &o, Colour v) { o.setShadowColor(v); }, true, kShadowColorKey),
            Table::property<double>(
                QStringLiteral("horizontalOffset"), [](const Self &o) { return o.horizontalOffset(); },
                [](Self &o, double v) { o.setHorizontalOffset(v); }, true, kShadowHorizontalOffsetKey),
            Table::property<double>(
                QStringLiteral("verticalOffset"), [](const Self &o) { return o.verticalOffset(); },
                [](Self &o, double v) { o.setVerticalOffset(v); }, true, kShadowVerticalOffsetKey),
            Table::property<double>(
                QStringLiteral("shadowOpacity"), [](const Self &o) { return o.shadowOpacity(); },
                [](Self &o, double v) { o.setShadowOpacity(v); }, true, kShadowOpacityKey),
            Table::property<double>(
                QStringLiteral("shadowBlurRadius"), [](const Self &o) { return o.shadowBlurRadius(); },
                [](Self &o, double v) { o.setShadowBlurRadius(v); }, true, kShadowBlurkey),
            Table::property<int64_t>(
                QStringLiteral("style"), [](const Self &o) { return o.mStyle; },
                [](Self &o, int64_t v) { o.setStyle(v); }, false, kStyleKey),
            Table::property<int64_t>(
                QStringLiteral("fillStyle"), [](const Self &o) { return o.mFillStyle; },
                [](Self &o, int64_t v) { o.setFillStyle(v); }, false, kFillStyleKey),
            Table::property<Colour>(
                QStringLiteral("fillColor"), [](const Self &o) { return o.mFillColor; },
                [](Self &o, Colour v) { o.setFillColor(v); }, false, kSolidColorKey),
            Table::property<Colour>(
                QStringLiteral("startColor"), [](const Self &o) { return o.mStartColor; },
                [](Self &o, Colour v) { o.setStartColor(v); }, false, kFirstColorKey),
            Table::property<Colour>(
                QStringLiteral("endColor"), [](const Self &o) { return o.mEndColor; },
                [](Self &o, Colour v) { o.setEndColor(v); }, false, kSecondColorKey),
            Table::property<double>(
                QStringLiteral("colorStopValue"), [](const Self &o) { return o.mColorStop; },
                [](Self &o, double v) { o.setColorStopValue(v); }, false, kColorMixtureRatioKey),
            Table::property<double>(
                QStringLiteral("objectAngle"), [](const Self &o) { return o.mAngle; },
                [](Self &o, double v) { o.setObjectAngle(v); }, false, kCommonStyle_Angle),
            Table::property<bool>(
                QStringLiteral("strokeCheck"), [](const Self &o) { return o.mStroke; },
                [](Self &o, bool v) { o.setStrokeCheck(v); }, false, kStrokeKey),
            Table::property<double>(
                QStringLiteral("strokeWidth"), [](const Self &o) { return o.mWidth; },
                [](Self &o, double v) { o.setStrokeWidth(v); }, false, kStrokeWidthKey),
            Table::property<Colour>(
                QStringLiteral("strokeColor"), [](const Self &o) { return o.mStrokeColor; },
                [](Self &o, Colour v) { o.setStrokeColor(v); }, false, kStrokeColorKey),
            Table::property<int64_t>(
                QStringLiteral("strokeStyle"), [](const Self &o) { return o.mStrokeStyle; },
                [](Self &o, int64_t v) { o.setStrokeStyle(v); }, false, kStrokeStyleKey),
            Table::property<bool>(
                QStringLiteral("shadowCheck"), [](const Self &o) { return o.shadowCheck(); },
                [](Self &o, bool v) { o.setShadowCheck(v); }, false, kShadowKey),
        },
        {},
        // The shadow block every kind with a shadow writes, in the same form for all.
        {
            Stored{QStringLiteral("shadowColor"), kCommonStyle_Shadow_Color, kShadowColorKey,
                   RKStoredForms::colour, shadow},
            Stored{QStringLiteral("shadowBlurRadius"), kCommonStyle_Shadow_BlurRadius, kShadowBlurkey,
                   RKStoredForms::fixed, shadow},
            Stored{QStringLiteral("horizontalOffset"), kCommonStyle_Shadow_HorizontalOffset,
                   kShadowHorizontalOffsetKey, RKStoredForms::fixed, shadow},
            Stored{QStringLiteral("verticalOffset"), kCommonStyle_Shadow_VerticalOffset,
                   kShadowVerticalOffsetKey, RKStoredForms::fixed, shadow},
            Stored{QStringLiteral("shadowOpacity"), kCommonStyle_Shadow_Opacity, kShadowOpacityKey,
                   RKStoredForms::fixed, shadow},
        }};
    return table;
}

std::optional<QVariant> RKCommonStyles::styleValue(const QString &key) const
{
    // An empty result means that the key is not a style property at this level; valueForKey and
    // setValueForKey take it as the signal to turn to the base class.
    return styleProperties().value(*this, key);
}

bool RKCommonStyles::setStyleValue(const QVariant &value, const QString &key)
{
    return styleProperties().setValue(*this, value, key);
}

void RKCommonStyles::addStyleValues(QVariantMap &style) const
{
    styleProperties().addValues(*this, style);
}

void RKCommonStyles::restoreStyleValues(const QVariantMap &style)
{
    styleProperties().restoreValues(*this, style);
}

QVariantMap RKCommonStyles::styleValues() const
{
    QVariantMap style;
    // The call is virtual, so a subclass's own properties are part of the snapshot as well.
    addStyleValues(style);
    return style;
}

void RKCommonStyles::restoreStyle(const QVariantMap &style)
{
    // The snapshot has to be taken before anything is restored, since it is what undo returns to.
    const QVariantMap replaced = styleValues();
    // The setters would each register a step of their own. With registration off around them,
    // restoring five changed values is undone by one step, registered below once registration is
    // on again. That step calls this method, which registers the reverse for redo.
    disableUndoRegistration();
    restoreStyleValues(style);
    enableUndoRegistration();
    registerUndo([this, replaced] { restoreStyle(replaced); });
}

QStringList RKCommonStyles::bindableKeyPaths() const
{
    return RKDrawableObject::bindableKeyPaths() + styleProperties().bindableKeys();
}

QString RKCommonStyles::bindingKeyForKeyPath(const QString &keyPath) const
{
    // The key comes from a virtual lookup, so a subclass's table is consulted too.
    return styleDefaultsKey(keyPath);
}

QString RKCommonStyles::styleDefaultsKey(const QString &key) const
{
    // A property without a defaults key and an unknown name both give an empty string, so callers
    // cannot tell the two apart here.
    return styleProperties().defaultsKeyOf(key).value_or(QString());
}

QVariant RKCommonStyles::valueForKey(const QString &key) const
{
    // Style properties win over a base class value of the same name.
    if (const std::optional<QVariant> value = styleValue(key))
        return *value;
    return RKDrawableObject::valueForKey(key);
}

void RKCommonStyles::setValueForKey(const QVariant &value, const QString &key)
{
    // Reading the value serves as the test of whether the key is a style property; other keys keep
    // the base class's own handling, including its undo.
    if (!styleValue(key)) {
        RKDrawableObject::setValueForKey(value, key);
        return;
    }
    // The whole style is saved rather than the one value, so side effects of a setter on other
    // style properties are undone together with it.
    const QVariantMap before = styleValues();
    disableUndoRegistration();
    setStyleValue(value, key);
    enableUndoRegistration();
    // A panel writing back the value shown records no step.
    if (styleValues() != before)
        registerUndo([this, before] { restoreStyle(before); });
}

// Shadow

void RKCommonStyles::drawShadowToPath(platform::GraphicsContext &context) const
{
    // With the shadow off, the context's current shadow is left untouched rather than cleared.
    if (!mIsShadowSet)
        return;
    // Offsets and blur are kept in unzoomed units and scaled here by hand: an offset of 4 and a
    // blur of 10 at zoom 2 become 8 and 20.
    const double zoom = zoomFactor();
    const platform::Color color =
        mShadowColor.value_or(platform::Color()).colorWithAlphaComponent(mShadowOpacity);
    context.setShadow(platform::Shadow(QSizeF(mHorizontalOffset * zoom, mVerticalOffset * zoom),
                                       mBlurRadius * zoom, color));
}

QSizeF RKCommonStyles::extraSpaceNeededForShadow() const
{
    // Accounts for the offset alone; the blur radius is not part of this size.
    return mIsShadowSet ? shadowOffset() : QSizeF(0, 0);
}

QRectF RKCommonStyles::addExtraShadowSpaceOccupiedForBounds(const QRectF &bounds) const
{
    // The rectangle grows by the size of the offset and moves only for a negative one. Bounds (10,
    // 10, 100, 50) with offset (-5, 3) give width 105 and height 53, then x goes to 5 while y
    // stays 10. moveLeft and moveTop keep the size just set, where setLeft and setTop would change
    // it.
    const QSizeF extra = extraSpaceNeededForShadow();
    QRectF area = bounds;
    area.setWidth(area.width() + std::fabs(extra.width()));
    area.setHeight(area.height() + std::fabs(extra.height()));
    if (extra.width() < 0)
        area.moveLeft(area.x() + extra.width());
    if (extra.height() < 0)
        area.moveTop(area.y() + extra.height());
    return area;
}

// Hit testing

std::shared_ptr<platform::BitmapContext> RKCommonStyles::pathBitmapInRect(const QRectF &rect) const
{
    // Guards the conversion to int, which is undefined for a double too large for it. Such a side
    // becomes 0 pixels, so no bitmap is made and the null return tells the callers there is no
    // hit. Otherwise fractions are dropped with a minimum of one pixel: 12.7 gives 12, and 0.4
    // gives 1.
    constexpr double kLargest = double(std::numeric_limits<int>::max());
    const double width = std::max(1.0, std::floor(rect.width())),
                 height = std::max(1.0, std::floor(rect.height()));
    std::shared_ptr<platform::BitmapContext> bitmap;
    const QSize pixels(width < kLargest ? int(width) : 0, height < kLargest ? int(height) : 0);
    if (!pixels.isEmpty())
        bitmap = platform::BitmapContext::create(pixels, platform::BitmapContext::Layout::Grey8);
    if (!bitmap) {
        qCWarning(lcCommonStyles) << "hit bitmap couldn't be created for" << rect;
        return nullptr;
    }
    platform::GraphicsContext context(&bitmap->image());
    // The hit bitmap is exact: a pixel is inside or not.
    context.setShouldAntialias(false);
    // White, 255, stands for a miss and the shape is drawn black over it, so the callers test for
    // values below 255. The fill comes before the translation because it is given in pixel
    // coordinates.
    context.setFillColor(platform::Color::whiteColor());
    context.fillRect(QRectF(0, 0, pixels.width(), pixels.height()));
    context.saveGraphicsState();
    // Moves the corner of the rectangle to pixel (0, 0): for a rectangle at (30, 20), the point
    // (31, 20) falls on pixel (1, 0).
    context.translate(-rect.x(), -rect.y());
    drawContentForHitBitmap(context);
    context.restoreGraphicsState();
    return bitmap;
}

void RKCommonStyles::drawContentForHitBitmap(platform::GraphicsContext &context) const
{
    platform::BezierPath path = transformedPath();
    context.setFillColor(platform::Color::blackColor());
    context.setStrokeColor(platform::Color::blackColor());
    // The inside counts as a hit for style 1 alone; with other styles a click in the middle passes
    // through and just the outline is caught.
    if (mStyle == 1)
        context.fillPath(path);
    // Widens the line by one unit on either side to make thin lines easier to catch: width 3 is
    // tested as 5, and width 0 still as 2. The stroke is drawn even when the stroke switch is off.
    // The path is a local copy, so the object keeps its own line width.
    path.setLineWidth(mWidth + 2.0);
    context.strokePath(path);
}

bool RKCommonStyles::pointHitsPath(QPointF point) const
{
    // The cheap test against the bounds comes first, so that a bitmap is made just for points that
    // could hit.
    if (!bounds().contains(point))
        return false;
    // A bitmap that cannot be made is a miss rather than a failure of the whole hit test.
    const auto bitmap = pathBitmapInRect(QRectF(point, QSizeF(1, 1)));
    // One pixel was drawn with the point at its corner, so the first byte is the whole answer.
    return bitmap && bitmap->data()[0] < 255;
}

bool RKCommonStyles::rectHitsPath(const QRectF &rect) const
{
    const QRectF area = bounds();
    const QRectF overlap = rect.intersected(area);
    // Rectangles that merely touch along an edge have an overlap without area and do not count.
    if (overlap.width() <= 0 || overlap.height() <= 0)
        return false;
    // A selection rectangle that encloses the bounds hits without any drawing: bounds (10, 10, 40,
    // 20) inside (0, 0, 100, 100) overlap in exactly themselves.
    if (overlap == area)
        return true;
    // Drawing just the overlap keeps the bitmap no larger than the part that can decide the
    // answer.
    const auto bitmap = pathBitmapInRect(overlap);
    if (!bitmap)
        return false;
    const QSize pixels = bitmap->size();
    for (int row = 0; row < pixels.height(); ++row) {
        // Rows are stepped by bytesPerRow because a row may be padded beyond its pixels, while the
        // inner loop stops at the width so that padding is not read as a hit.
        const uchar *line = bitmap->data() + row * bitmap->bytesPerRow();
        for (int column = 0; column < pixels.width(); ++column) {
            if (line[column] < 255)
                return true;
        }
    }
    return false;
}

// XML

void RKCommonStyles::writeShadowElement(RKXmlWriter &writer, const std::optional<platform::Color> &color,
                                        double blurRadius, double horizontalOffset, double verticalOffset,
                                        double opacity)
{
    // Lets a caller write the shadow block from bare values without an object. The keys must be
    // the property names used in the table's stored list; a name missing here would be handed to
    // the writer as an invalid variant.
    const QVariantMap values{{QStringLiteral("shadowColor"), variantFromColor(color)},
                             {QStringLiteral("shadowBlurRadius"), blurRadius},
                             {QStringLiteral("horizontalOffset"), horizontalOffset},
                             {QStringLiteral("verticalOffset"), verticalOffset},
                             {QStringLiteral("shadowOpacity"), opacity}};
    styleProperties().stored().writeBlock(
        writer, [&values](const QString &key) { return values.value(key); }, kCommonStyle_ShadowElement);
}

void RKCommonStyles::writeShadowProperty(RKXmlWriter &writer) const
{
    styleProperties().stored().writeBlock(writer, styleValueOf(), kCommonStyle_ShadowElement);
}

RKStoredProperties::ValueOf RKCommonStyles::styleValueOf() const
{
    // The lookup is virtual, so a subclass can write its own attributes through this too, as the
    // canvas does with its colour. The function refers to this object and must not be used after
    // it is gone. An unknown key gives an invalid variant.
    return [this](const QString &key) { return styleValue(key).value_or(QVariant()); };
}

void RKCommonStyles::didStartElement(platform::XmlParser &parser, const QString &name,
                                     const platform::XmlAttributes &attributes)
{
    // The shadow element is consumed here and the base class does not see it; other elements are
    // passed down.
    if (name == kCommonStyle_ShadowElement)
        setShadowAttributes(attributes);
    else
        RKDrawableObject::didStartElement(parser, name, attributes);
}

void RKCommonStyles::setShadowAttributes(const platform::XmlAttributes &attributes)
{
    // Attributes are first turned into the same keys a property map uses, so loading from XML and
    // from a map share one path into the setters.
    setShadowProperties(shadowPropertiesFromAttributes(attributes));
}

QVariantMap RKCommonStyles::shadowPropertiesFromAttributes(const platform::XmlAttributes &attributes)
{
    return styleProperties().stored().readAttributes(attributes, kCommonStyle_ShadowElement);
}

double RKCommonStyles::numberFromVariant(const QVariant &value)
{
    // Makes the file-local conversion available outside, so text and numeric variants are read by
    // the same rules there.
    return numberValue(value);
}
