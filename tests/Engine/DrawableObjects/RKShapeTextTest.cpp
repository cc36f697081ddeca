#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/AttributedStringData.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/XmlParser.h"

#include "support/Core/AnnotationXml.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

std::shared_ptr<RKShapeText> textShape(int32_t type, QRectF rect)
{
    auto shape = std::dynamic_pointer_cast<RKShapeText>(RKShapeKinds::shapeOfType(type, nullptr, nullptr));
    if (type == kShapePolygon) {
        platform::BezierPath outline;
        outline.appendBezierPathWithPoints({rect.topLeft(), rect.topRight(), rect.bottomLeft()});
        outline.closePath();
        shape->setAsCanonicalPath(outline);
    } else {
        shape->initializeShapeWithRect(rect);
    }
    shape->setProperties({{kShapeTypeKey, type}, {kFillStyleKey, 2}, {kStyleKey, 1}, {kStrokeKey, 1}});
    return shape;
}

// Writes the shape as an annotation element and reads it back into a fresh shape.
std::shared_ptr<RKShapeText> roundTrip(const RKShapeText &shape, QByteArray *xmlOut = nullptr)
{
    const QByteArray xml = testsupport::annotationXml(shape);
    if (xmlOut)
        *xmlOut = xml;
    auto read = std::make_shared<RKShapeText>(nullptr, nullptr);
    EXPECT_TRUE(testsupport::readAnnotationInto(xml, *read));
    return read;
}

} // namespace

TEST(RKShapeText, TextBoundsAreInsetFromTheUnrotatedBox)
{
    auto shape = textShape(kShapeRectangle, QRectF(0, 0, 200, 100));
    shape->rotateByAngle(30);
    EXPECT_EQ(shape->visibleTextBounds(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(shape->textBounds(), QRectF(9, 10, 182, 80));
    EXPECT_GT(shape->maxBounds().height(), 100);
}

TEST(RKShapeText, BodyHitIsATextHitExceptForDrawnOutlines)
{
    struct Case {
        int32_t type;
        int32_t code;
    };
    const Case cases[] = {{kShapeRectangle, kHitText},
                          {kShapeEllipse, kHitText},
                          {kShapeDiamond, kHitText},
                          {kShapeParallelogram, kHitText},
                          {kShapePolygon, kHitBody}};
    for (const Case &c : cases) {
        auto shape = textShape(c.type, QRectF(0, 0, 100, 100));
        EXPECT_EQ(shape->hitTest(QPointF(30, 40)), c.code) << c.type;
        EXPECT_EQ(shape->hitTest(QPointF(500, 500)), kHitNone) << c.type;
    }
}

TEST(RKShapeText, SetTextUndoes)
{
    auto undo = std::make_shared<RKUndoManager>();
    undo->setGroupsByEvent(false);
    auto shape = textShape(kShapeRectangle, QRectF(0, 0, 100, 100));
    shape->setCurrentUndoManager(undo);
    undo->beginUndoGrouping();
    shape->setText(QStringLiteral("Hello"));
    undo->endUndoGrouping();
    undo->beginUndoGrouping();
    shape->setText(QStringLiteral("Hello"));
    undo->endUndoGrouping();
    undo->undo();
    EXPECT_TRUE(shape->text().isEmpty());
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    EXPECT_EQ(shape->text(), QStringLiteral("Hello"));
}

TEST(RKShapeText, TextIsStoredAsRtfAndReadBack)
{
    auto shape = textShape(kShapeEllipse, QRectF(10, 10, 120, 60));
    const QString text = QStringLiteral("Ünïcode and {braces} \\ and\nlines");
    shape->setText(text);
    QByteArray xml;
    auto read = roundTrip(*shape, &xml);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(), text);
    EXPECT_EQ(read->size(), shape->size());
    EXPECT_EQ(read->shapeType(), kShapeEllipse);

    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml));
    const QDomElement element = document.documentElement()
                                    .firstChildElement(kAnnotationElement)
                                    .firstChildElement(kAnnotationProperty)
                                    .firstChildElement(kTextElement);
    ASSERT_FALSE(element.isNull());
    EXPECT_TRUE(element.text().startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(AttributedStringData::initWithAlphaSupportRTF(element.text().toUtf8()).has_value());
}

TEST(RKShapeText, EmptyTextWritesNoTextElement)
{
    auto shape = textShape(kShapeRectangle, QRectF(0, 0, 50, 50));
    QByteArray xml;
    auto read = roundTrip(*shape, &xml);
    EXPECT_FALSE(xml.contains("TextElement"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->text().isEmpty());
}

TEST(RKShapeText, UnreadableTextDataLeavesTheTextAlone)
{
    auto shape = textShape(kShapeRectangle, QRectF(0, 0, 50, 50));
    shape->setText(QStringLiteral("kept"));
    shape->setTextData(QStringLiteral("this is not rtf {"));
    EXPECT_EQ(shape->text(), QStringLiteral("kept"));
}

TEST(RKShapeText, PropertiesCarryTheText)
{
    auto shape = textShape(kShapeRectangle, QRectF(0, 0, 50, 50));
    shape->setText(QStringLiteral("note"));
    QVariantMap properties;
    shape->fillBasicProperties(properties);
    EXPECT_EQ(properties.value(kTextStringKey).toString(), QStringLiteral("note"));
    auto copy = std::dynamic_pointer_cast<RKShapeText>(shape->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), QStringLiteral("note"));
    EXPECT_EQ(copy->drawStyle()->getStyleList().size(), 2);
}
