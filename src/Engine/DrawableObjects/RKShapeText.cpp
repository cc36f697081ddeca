#include "Engine/DrawableObjects/RKShapeText.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/AttributedStringData.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShapeText, "ravik.annotation.shapetext")

QString RKShapeText::className() const
{
    return QStringLiteral("RKShapeText");
}

bool RKShapeText::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKShapeText") || RKShapeObject::isKindOfClass(className);
}

void RKShapeText::setText(const QString &text)
{
    if (text == mTextToDraw && text.isNull() == mTextToDraw.isNull())
        return;
    const QString old = mTextToDraw;
    registerUndo([this, old] { setText(old); });
    mTextToDraw = text;
    didChangeValueForKey(QStringLiteral("text"));
    updateDirtyRect();
}

QRectF RKShapeText::visibleTextBounds() const
{
    QTransform placement;
    placement.translate(location().x(), location().y());
    placement.scale(size().width(), size().height());
    return bezierPath().transformed(placement).bounds();
}

QRectF RKShapeText::textBounds() const
{
    return visibleTextBounds().adjusted(9.0, 10.0, -9.0, -10.0);
}

QRectF RKShapeText::maxBounds() const
{
    return transformedPath().bounds();
}

int32_t RKShapeText::hitTest(QPointF point) const
{
    const int32_t code = RKShapeObject::hitTest(point);
    if (code == kHitBody && shapeType() != kShapePolygon && shapeType() != kShapeFreehand)
        return kHitText;
    return code;
}

QCursor RKShapeText::cursorAtPoint(QPointF point) const
{
    if (pointHitsPath(point))
        return QCursor(Qt::OpenHandCursor);
    return cursorForKnob(knobAtCursorPoint(point));
}

void RKShapeText::fillBasicProperties(QVariantMap &properties) const
{
    RKShapeObject::fillBasicProperties(properties);
    if (!mTextToDraw.isEmpty())
        properties.insert(kTextStringKey, mTextToDraw);
}

void RKShapeText::addBasicProperties(const QVariantMap &properties)
{
    RKShapeObject::addBasicProperties(properties);
    setText(properties.value(kTextStringKey).toString());
}

void RKShapeText::serializeWithObject(RKXmlWriter &writer, QDomElement &element) const
{
    QDomElement property = writer.createElement(kAnnotationProperty);
    writer.setParentElement(property, element);
    writeBezierpathElement(bezierPath(), property, writer);
    if (!mTextToDraw.isEmpty()) {
        const platform::AttributedString attributed(mTextToDraw);
        const QByteArray rtf = AttributedStringData::alphaSupportRTFFromRange(
            attributed, platform::TextRange{0, attributed.length()});
        writeTextData(QString::fromUtf8(rtf), property, writer);
    }
    RKDrawableObject::serializeWithObject(writer, property);
    writeStyleAttributes(writer, property);
    writeShadowProperty(property, writer);
}

bool RKShapeText::setTextData(const QString &data)
{
    const auto attributed = AttributedStringData::initWithAlphaSupportRTF(data.toUtf8());
    if (!attributed) {
        qCWarning(lcShapeText) << "The stored text of a shape could not be read as RTF";
        return true;
    }
    if (attributed->length() > 0)
        setText(attributed->string());
    return true;
}
