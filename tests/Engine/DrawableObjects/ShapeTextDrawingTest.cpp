#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "UI/Properties/RKPropertiesManager.h"

#include "support/Core/AnnotationXml.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>

namespace {

const platform::Color kTextColour = platform::Color::colorWithCalibratedRed(0, 0, 1, 0.8);

std::shared_ptr<RKShapeText> shapeWithText(const QRectF &rect, const QString &text)
{
    auto shape =
        std::dynamic_pointer_cast<RKShapeText>(RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr));
    shape->initializeShapeWithRect(rect);
    shape->setProperties({{kShapeTypeKey, kShapeRectangle},
                          {kFontNameKey, QStringLiteral("DejaVu Sans")},
                          {kFontSizeKey, 18},
                          {kFontAlignmentKey, 2},
                          {kTextColorKey, QVariant::fromValue(kTextColour)}});
    shape->setText(text);
    return shape;
}

std::shared_ptr<RKShapeText> roundTrip(const RKShapeText &shape)
{
    return testsupport::roundTrip(shape, std::make_shared<RKShapeText>(nullptr, nullptr));
}

// Bounds, in model points, of the pixels close to the text colour.
QRectF textPixels(RKShapeText &shape, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // Callers hand the context over without making it current.
        platform::GraphicsContext context(&image);
        shape.drawInRect(QRectF(QPointF(0, 0), size), context);
    }
    QRectF found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.blue() > 200 && pixel.red() < 120 && pixel.green() < 120) {
                const QRectF point(x, image.height() - 1 - y, 1, 1);
                found = found.isNull() ? point : found.united(point);
            }
        }
    }
    return found;
}

} // namespace

TEST(ShapeTextDrawing, TextIsDrawnInsideTheShape)
{
    auto shape = shapeWithText(QRectF(40, 30, 220, 120), QStringLiteral("Hello\nshape"));
    const QRectF painted = textPixels(*shape, QSize(320, 200));
    ASSERT_FALSE(painted.isNull());
    EXPECT_TRUE(shape->textBounds().toAlignedRect().contains(painted.toAlignedRect()));
    EXPECT_NEAR(painted.center().x(), shape->textBounds().center().x(), 6);
    EXPECT_NEAR(painted.center().y(), shape->textBounds().center().y(), 6);

    shape->setText(QString());
    EXPECT_TRUE(textPixels(*shape, QSize(320, 200)).isNull());
}

TEST(ShapeTextDrawing, SavedAndReadBackTheTextAndItsStyleAreEqual)
{
    auto shape = shapeWithText(QRectF(40, 30, 220, 120), QStringLiteral("Two\nlines"));
    shape->textAttributes()->setFontSize(21.5);
    const auto read = roundTrip(*shape);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(), shape->text());
    const auto style = read->textAttributes();
    EXPECT_EQ(style->fontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(style->fontSize(), 21.5);
    EXPECT_EQ(style->alignment(), 2u);
    EXPECT_EQ(style->textColor(), kTextColour);
    EXPECT_EQ(read->textProperties(), shape->textProperties());
    EXPECT_FALSE(textPixels(*read, QSize(320, 200)).isNull());
}

TEST(ShapeTextDrawing, LegacyTextElementSuppliesTheStyle)
{
    auto shape = shapeWithText(QRectF(0, 0, 200, 100), QStringLiteral("Legacy"));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(testsupport::annotationXml(*shape)));
    // A document from before the style was stored in attributes has no version.
    QDomElement property = document.documentElement()
                               .firstChildElement(kAnnotationElement)
                               .firstChildElement(kAnnotationProperty);
    property.removeAttribute(kTextVersionKey);
    property.removeAttribute(kFontNameKey);
    property.removeAttribute(kFontSizeKey);
    RKShapeText read(nullptr, nullptr);
    platform::XmlAttributes attributes;
    const QDomNamedNodeMap map = property.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    read.setAttributes(attributes);
    read.setTextData(property.firstChildElement(QStringLiteral("TextElement")).text());
    EXPECT_EQ(read.text(), QStringLiteral("Legacy"));
    EXPECT_EQ(read.textAttributes()->fontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(read.textAttributes()->fontSize(), 18);
    EXPECT_EQ(read.textAttributes()->textColor(), kTextColour);
}

TEST(ShapeTextDrawing, CornerResizeScalesTheFontAndTellsThePanel)
{
    struct Case {
        int64_t anchor;
        QPointF from;
        QPointF to;
        double fontSize;
    };
    const Case cases[] = {{64, {-50, -25}, {-100, -25}, 18}, {128, {50, 0}, {100, 0}, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.anchor);
        auto shape = shapeWithText(QRectF(-50, -25, 100, 50), QStringLiteral("size"));
        shape->textAttributes()->setFontSize(12);
        QVariantMap posted;
        const auto token = platform::NotificationCenter::defaultCenter().addObserver(
            kAnnotationPropertyChangedFromModalNotification, shape.get(),
            [&](const platform::Notification &note) { posted = note.userInfo; });
        shape->resizeFromPoint(c.from, c.to, QPointF(), c.anchor);
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_DOUBLE_EQ(shape->size().width(), 150);
        EXPECT_DOUBLE_EQ(shape->fontSize(), c.fontSize);
        if (c.fontSize != 12)
            EXPECT_FLOAT_EQ(posted.value(kFontSizeKey).toFloat(), float(c.fontSize));
        else
            EXPECT_TRUE(posted.isEmpty());
    }
}

TEST(ShapeTextDrawing, TinyBoxGetsAFontSizedTextBox)
{
    auto shape = shapeWithText(QRectF(0, 0, 18, 20), QStringLiteral("x"));
    EXPECT_EQ(shape->textBounds().size(), QSizeF(18, 18));
}

TEST(ShapeTextDrawing, TextTurnsWithTheShape)
{
    auto shape = shapeWithText(QRectF(60, 60, 200, 80), QStringLiteral("WWWWWWWW"));
    const QRectF level = textPixels(*shape, QSize(320, 320));
    shape->rotateByAngle(90);
    const QRectF turned = textPixels(*shape, QSize(320, 320));
    ASSERT_FALSE(level.isNull());
    ASSERT_FALSE(turned.isNull());
    EXPECT_GT(level.width(), level.height());
    EXPECT_GT(turned.height(), turned.width());
    EXPECT_NEAR(turned.center().x(), shape->location().x(), 6);
    EXPECT_NEAR(turned.center().y(), shape->location().y(), 6);
}
