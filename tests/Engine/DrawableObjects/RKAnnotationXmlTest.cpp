/*
 * Pins down the XML form of annotations: what is written, what is read back, and what happens with
 * old, unknown or damaged input. Most tests build objects with styledShape(), write them with
 * documentXml() and read them with readDocument() through an AnnotationReader, then compare
 * properties, paths or the raw attributes. Others start from fixture files or literal XML, some
 * with ProbeShape standing in for the real class to record the reader's calls. The last test
 * covers the registry that turns class names into objects.
 */
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Platform/Foundation/XmlParser.h"
#include "support/Core/AnnotationXml.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>

using platform::Color;

using testsupport::AnnotationReader;
using testsupport::documentXml;
using testsupport::readDocument;

namespace {

// Gives a shape of the wanted kind values that differ from one another where they can, so that two
// attributes swapped in writing or reading show up in a comparison. The element and attribute
// tests rely on these exact numbers, so change both together.
std::shared_ptr<RKShapeObject> styledShape(int32_t type)
{
    auto shape = RKShapeKinds::shapeOfType(type, nullptr, nullptr);
    // These two kinds are given a closed triangle as their outline; the others keep the path that
    // shapeOfType() made for them.
    if (type == kShapePolygon || type == kShapeFreehand) {
        platform::BezierPath outline;
        outline.appendBezierPathWithPoints({{10, 10}, {60, 15}, {30, 70}});
        outline.closePath();
        shape->setAsCanonicalPath(outline);
    }
    shape->setProperties(
        {{kShapeTypeKey, type},
         {kFillStyleKey, 1},
         {kStyleKey, 1},
         {kSolidColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 0.4))},
         {kFirstColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(1, 0.5, 0, 1))},
         {kSecondColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0, 0.25, 1, 0.75))},
         {kColorMixtureRatioKey, 37},
         {kStrokeKey, 1},
         {kStrokeWidthKey, 3.5},
         {kStrokeStyleKey, 2},
         {kStrokeColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0, 1, 0, 1))},
         {kShadowKey, true}});
    shape->setShadowColor(Color::colorWithCalibratedRed(0.2, 0.2, 0.2, 1));
    shape->setShadowOpacity(0.5);
    shape->setShadowBlurRadius(4);
    shape->setHorizontalOffset(3);
    shape->setVerticalOffset(-2);
    shape->moveToLocation({120.25, 80.5});
    // The negative width must keep its sign in the file, where the size appears as {-64.5, 40}.
    shape->setSize({-64.5, 40});
    shape->rotateByAngle(12.3);
    shape->setObjectAngle(45);
    shape->setToolId(QStringLiteral("1001"));
    // Odd types are locked and even ones are not, so both states are written. The ellipse is type
    // 2 and therefore has LockState 0.
    shape->setLockState(type % 2 == 1);
    // Shapes that can hold text get a label with their type number and a character outside ASCII,
    // which also tests the encoding. The rectangle is left with the text it was created with.
    if (auto *text = dynamic_cast<RKShapeText *>(shape.get()); text && type != kShapeRectangle) {
        text->setText(QStringLiteral("Label %1 ✓").arg(type));
        text->textAttributes()->setProperties(
            {{kFontNameKey, QStringLiteral("DejaVu Sans")},
             {kFontSizeKey, 15},
             {kTextColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0.5, 0, 0.25, 0.5))}});
    }
    return shape;
}

// Finds the property element of the annotation at the given index, counted in document order
// within the container. An annotation without one gives a null element, so check isNull() before
// relying on its attributes.
QDomElement propertyElement(const QByteArray &xml, int index = 0)
{
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement()
        .firstChildElement(kAnnotationContainerElement)
        .elementsByTagName(kAnnotationElement)
        .at(index)
        .firstChildElement(kAnnotationProperty);
}

// A shape that records what the reader hands it.
class ProbeShape : public RKShapeObject {
public:
    using RKShapeObject::RKShapeObject;
    // Returns a scaled copy, so the width of the final path tells whether the reader used the
    // result, and the counter tells how often it asked.
    platform::BezierPath updatePath(const platform::BezierPath &path) override
    {
        ++updates;
        platform::BezierPath converted = path;
        converted.transformUsingAffineTransform(QTransform::fromScale(2, 2));
        return converted;
    }
    // Appends instead of replacing, so text handed over in several calls would appear as several
    // entries.
    bool setTextData(const QString &text) override
    {
        texts.append(text);
        return true;
    }
    int updates = 0;
    QStringList texts;
};

} // namespace

TEST(RKAnnotationXml, EveryKindReadsBackUnchanged)
{
    QList<std::shared_ptr<RKDrawableObject>> objects;
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    canvas->setCanvasRect(QRectF(0, 0, 640, 480));
    // White with no opacity: the colour parts must survive although nothing of them would be
    // visible.
    canvas->setCanvasColor(Color::colorWithCalibratedRed(1, 1, 1, 0));
    objects.append(canvas);
    // Walks the kinds as consecutive numbers, so a kind numbered after kShapeParallelogram is not
    // covered until this bound is moved.
    for (int32_t type = kShapeRectangle; type <= kShapeParallelogram; ++type)
        objects.append(styledShape(type));
    // The plain shape of the helper's captures.
    auto plain = std::make_shared<RKShapeObject>(nullptr, nullptr);
    // Built directly and not through shapeOfType(), so the outline has to be supplied here.
    plain->appendOutline(
        platform::BezierPath::bezierPathWithOvalInRect(RKDrawableObject::unitRectAtOrigin()));
    plain->setProperties({{kShapeTypeKey, kShapeEllipse},
                          {kFillStyleKey, 3},
                          {kStyleKey, 0},
                          {kSolidColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(1, 1, 1, 1))},
                          {kStrokeKey, 0},
                          {kStrokeWidthKey, 2.0}});
    plain->moveToLocation({3, 4});
    plain->setSize({30, -40});
    // Colour strings are RGB, and an unset colour is stored as transparent black: give the plain shape
    // colours that the strings express exactly.
    plain->setShadowColor(Color());
    plain->setStartColor(Color::colorWithCalibratedRed(1, 1, 1, 1));
    plain->setStrokeColor(Color::colorWithCalibratedRed(0, 0, 0, 1));
    objects.append(plain);

    const QByteArray written = documentXml(objects);
    AnnotationReader reader;
    const auto read = readDocument(written, reader);
    // Stops the test on a different count, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(read.size(), objects.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.at(i)->className(), objects.at(i)->className());
        QVariantMap before, after;
        objects.at(i)->fillBasicProperties(before);
        read.at(i)->fillBasicProperties(after);
        // Angles are stored in single precision.
        before.remove(kShape_RotationAngle);
        after.remove(kShape_RotationAngle);
        EXPECT_EQ(after, before);
        // The written angle has been through a float, so comparing it with the original double
        // would fail for 12.3. Both sides are narrowed first and compared with a float's
        // tolerance.
        EXPECT_FLOAT_EQ(float(read.at(i)->angle()), float(objects.at(i)->angle()));
        EXPECT_EQ(read.at(i)->isLocked(), objects.at(i)->isLocked());
        EXPECT_EQ(read.at(i)->bezierPath(), objects.at(i)->bezierPath());
    }
    // Writing the objects just read must give the same bytes, which also catches a difference in
    // something the property maps do not contain.
    EXPECT_EQ(documentXml(read), written);
}

TEST(RKAnnotationXml, ShadowValuesReadAsTheirTextsNumberInSinglePrecision)
{
    // The stored forms ("%f"), and texts that are not plain decimals, which read as Qt reads them.
    const QString texts[] = {"0.000000",
                             "-2.000000",
                             "3.141593",
                             "0.1",
                             "1.",
                             ".5",
                             "-.5",
                             "007",
                             "16777217",
                             "0.30000001192092896",
                             "3.4e2",
                             " 2",
                             "2 ",
                             "abc",
                             "1.2.3",
                             "-",
                             ".",
                             "--1",
                             "1-",
                             "",
                             "123456789012345678901234.5"};
    for (const QString &text : texts) {
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        // The same text goes into all four attributes, so each of them is checked against every
        // form in the list.
        shape->setShadowAttributes({{"CommonStyle_Shadow_BlurRadius", text},
                                    {"CommonStyle_Shadow_HorizontalOffset", text},
                                    {"CommonStyle_Shadow_VerticalOffset", text},
                                    {"CommonStyle_Shadow_Opacity", text}});
        // Qt's own conversion is the yardstick, narrowed to float and widened again. For example,
        // 16777217 becomes 16777216 because a float has 24 significant bits, and "abc" becomes 0
        // because a failed conversion returns zero.
        const double expected = double(text.toFloat());
        EXPECT_EQ(shape->shadowBlurRadius(), expected) << text.toStdString();
        EXPECT_EQ(shape->horizontalOffset(), expected) << text.toStdString();
        EXPECT_EQ(shape->verticalOffset(), expected) << text.toStdString();
        EXPECT_EQ(shape->shadowOpacity(), expected) << text.toStdString();
    }
}

TEST(RKAnnotationXml, ShapeElementAndAttributeNames)
{
    const QByteArray xml = documentXml({styledShape(kShapeEllipse)});
    const QDomElement property = propertyElement(xml);
    ASSERT_FALSE(property.isNull());
    // The names are spelled out and not taken from the key constants, so changing a constant fails
    // here before it makes stored documents unreadable. Spellings such as CommonStyle_StartlColor
    // are part of the stored form and must stay as they are.
    const QStringList names{"Shape_Location",
                            "Shape_Size",
                            "Shape_RotationAngle",
                            "LockState",
                            "Shape_Type",
                            "CommonStyle_Style",
                            "CommonStyle_FillStyle",
                            "CommonStyle_StartlColor",
                            "CommonStyle_EndColor",
                            "CommonStyle_FillColor",
                            "kStrokeColorKey",
                            "CommonStyle_ColorStop",
                            "CommonStyle_Angle",
                            "CommonStyle_Stroke",
                            "CommonStyle_Width",
                            "kStrokeStyleKey",
                            "CommonStyle_IsShadowSet"};
    // A shape that can hold text carries its text style as well.
    const QStringList textNames{"kTextStrokeColorKey",
                                "kTextStrikeColorKey",
                                "kTextUnderLineColorKey",
                                "kTextShadowColorKey",
                                "kTextShadowBlurkey",
                                "kTextShadowHorizontalOffsetKey",
                                "kTextShadowVerticalOffsetKey",
                                "kTextShadowOpacityKey",
                                "TextColor",
                                "kTextDisplayTypeKey",
                                "kFontXRadiusKey",
                                "kFontYRadiusKey",
                                "kTextStyleKey",
                                "kFontWeight",
                                "kFontAlignmentKey",
                                "kFontSizeKey",
                                "kFontNameKey",
                                "TextVersionKey"};
    // 17 shape names and 18 text names make 35. The total catches an attribute that was added, and
    // the loops below name one that is missing.
    EXPECT_EQ(property.attributes().count(), names.size() + textNames.size());
    for (const QString &name : textNames)
        EXPECT_TRUE(property.hasAttribute(name)) << name.toStdString();
    for (const QString &name : names)
        EXPECT_TRUE(property.hasAttribute(name)) << name.toStdString();
    EXPECT_EQ(property.attribute("Shape_Location"), QStringLiteral("{120.25, 80.5}"));
    EXPECT_EQ(property.attribute("Shape_Size"), QStringLiteral("{-64.5, 40}"));
    // The nearest float to 12.3 is about 12.30000019, so the text must be the short form and not
    // the digits of the widened value.
    EXPECT_EQ(property.attribute("Shape_RotationAngle"), QStringLiteral("12.3"));
    EXPECT_EQ(property.attribute("Shape_Type"), QStringLiteral("2"));
    EXPECT_EQ(property.attribute("CommonStyle_StartlColor"), QStringLiteral("1 0.5 0 1"));
    EXPECT_EQ(property.attribute("CommonStyle_Width"), QStringLiteral("3.5"));
    EXPECT_EQ(property.attribute("CommonStyle_Stroke"), QStringLiteral("1"));
    EXPECT_EQ(property.attribute("LockState"), QStringLiteral("0"));

    const QDomElement path = property.firstChildElement("BezierPath");
    ASSERT_FALSE(path.isNull());
    // The oval consists of a move, four curves and a close. The declared count has to agree with
    // the number of child elements, since a path with fewer elements than it declares is dropped
    // on reading.
    EXPECT_EQ(path.attribute("kElementCount"), QStringLiteral("6"));
    EXPECT_EQ(path.elementsByTagName("kPathElements").count(), 6);
    EXPECT_EQ(path.firstChildElement("kPathElements").attribute("kElementType"), QStringLiteral("0"));

    const QDomElement shadow = property.firstChildElement("CommonStyle_ShadowElement");
    ASSERT_FALSE(shadow.isNull());
    // Shadow numbers are written with six decimals, unlike the width above, which is simply 3.5.
    EXPECT_EQ(shadow.attribute("CommonStyle_Shadow_Opacity"), QStringLiteral("0.500000"));
    EXPECT_EQ(shadow.attribute("CommonStyle_Shadow_VerticalOffset"), QStringLiteral("-2.000000"));
    EXPECT_EQ(shadow.attribute("CommonStyle_Shadow_Color"), QStringLiteral("0.2 0.2 0.2 1"));
}

TEST(RKAnnotationXml, CanvasElementAndAttributeNames)
{
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    canvas->setCanvasRect(QRectF(0, 0, 101, 81));
    canvas->setCanvasColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    const QByteArray xml = documentXml({canvas});
    const QDomElement property = propertyElement(xml);
    EXPECT_EQ(property.attribute("BgColor"), QStringLiteral("0 0 1 1"));
    // The location is the centre of the rectangle: 101 / 2 = 50.5 and 81 / 2 = 40.5. Odd sides
    // make a half that was rounded away visible.
    EXPECT_EQ(property.attribute("Shape_Location"), QStringLiteral("{50.5, 40.5}"));
    // A canvas writes only a few attributes, so the style attributes of a shape must not turn up
    // here.
    EXPECT_EQ(property.attributes().count(), 5);
    EXPECT_EQ(property.firstChildElement("BezierPath").attribute("kElementCount"), QStringLiteral("5"));

    AnnotationReader reader;
    const auto read = readDocument(xml, reader);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first()->rotateKnobs(), kNotRotatable);
    // The rectangle is recovered from centre and size: 50.5 - 101 / 2 = 0 and 40.5 - 81 / 2 = 0.
    EXPECT_EQ(std::static_pointer_cast<RKCanvasObject>(read.first())->getCanvasRect(), QRectF(0, 0, 101, 81));
}

TEST(RKAnnotationXml, ColourStopReadsBackAsAWholeNumber)
{
    auto shape = styledShape(kShapeRectangle);
    shape->setColorStopValue(37.5);
    const QByteArray xml = documentXml({shape});
    // The fraction is written in full and lost only on reading, where 37.5 becomes 37. A round
    // trip that expects equal values therefore needs a whole number, such as the 37 in
    // styledShape().
    EXPECT_EQ(propertyElement(xml).attribute("CommonStyle_ColorStop"), QStringLiteral("37.5"));
    AnnotationReader reader;
    const auto read = readDocument(xml, reader);
    ASSERT_EQ(read.size(), 1);
    EXPECT_DOUBLE_EQ(std::static_pointer_cast<RKShapeObject>(read.first())->colorStopValue(), 37);
}

TEST(RKAnnotationXml, ReloadedShapeHasOneFillAndOneStroke)
{
    const QByteArray xml = documentXml({styledShape(kShapeDiamond)});
    AnnotationReader reader;
    const auto read = readDocument(xml, reader);
    ASSERT_EQ(read.size(), 1);
    // One fill and one stroke. A longer list would mean that reading added a style next to an
    // existing one instead of replacing it, and the shape would be painted twice.
    EXPECT_EQ(std::static_pointer_cast<RKShapeObject>(read.first())->drawStyle()->getStyleList().size(), 2);
}

TEST(RKAnnotationXml, OlderDocumentsConvertTheirPaths)
{
    struct Case {
        const char *fixture;
        int updates;
        double width; // of the path read
    };
    // The fixture's path spans the unit square; the probe's conversion doubles it.
    const Case cases[] = {{"annotations/shape-version-2.0.xml", 1, 2.0},
                          {"annotations/shape-without-version.xml", 1, 2.0},
                          {"annotations/shape-version-3.0.xml", 0, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        QFile file(testsupport::fixturePath(QString::fromLatin1(c.fixture)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // This factory ignores the class name and makes a probe for every annotation, which is
        // what the static cast below depends on.
        AnnotationReader reader(
            [](const QString &) { return std::make_shared<ProbeShape>(nullptr, nullptr); });
        const auto read = readDocument(file.readAll(), reader);
        ASSERT_EQ(read.size(), 1);
        auto probe = std::static_pointer_cast<ProbeShape>(read.first());
        EXPECT_EQ(probe->updates, c.updates);
        EXPECT_DOUBLE_EQ(probe->bezierPath().bounds().width(), c.width);
        // The size is the same in every case, because conversion concerns the path and not the
        // shape's geometry.
        EXPECT_EQ(probe->size(), QSizeF(80, 60));
    }
}

TEST(RKAnnotationXml, OlderShapeFixtureReadsWithTheProgramsClasses)
{
    QFile file(testsupport::fixturePath(QStringLiteral("annotations/shape-version-2.0.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    AnnotationReader reader;
    const auto read = readDocument(file.readAll(), reader);
    ASSERT_EQ(read.size(), 1);
    auto shape = std::static_pointer_cast<RKShapeObject>(read.first());
    EXPECT_EQ(shape->shapeType(), kShapeRectangle);
    // With the real class, conversion of the old path has to end at the plain unit rectangle, from
    // which size and location then place the shape.
    EXPECT_EQ(shape->bezierPath(),
              platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
    EXPECT_EQ(shape->fillColor(), Color::colorWithCalibratedRed(1, 0, 0, 1));
}

TEST(RKAnnotationXml, UnknownClassNamesSelectNothing)
{
    // The first name is a Qt class and the second is the base class of the annotations; neither
    // may be created from a document. The third is a known class and shows that reading continues
    // after the skipped ones.
    const QByteArray xml =
        "<RavikDocument DocumentVersionKey=\"3.0\"><AnnotationContainer>"
        "<Annotation ClassName=\"QProcess\" ToolId=\"1\"><AnnotationProperty Shape_Size=\"{5, "
        "5}\"/></Annotation>"
        "<Annotation ClassName=\"RKDrawableObject\" ToolId=\"1\"><AnnotationProperty/></Annotation>"
        "<Annotation ClassName=\"RKShapeObject\" ToolId=\"1001\"><AnnotationProperty Shape_Size=\"{7, 8}\"/>"
        "</Annotation></AnnotationContainer></RavikDocument>";
    AnnotationReader reader;
    const auto read = readDocument(xml, reader);
    // Skipped names are kept in document order.
    EXPECT_EQ(reader.skipped, QStringList({"QProcess", "RKDrawableObject"}));
    ASSERT_EQ(read.size(), 1);
    // The size must be the shape's own and not the {5, 5} of the skipped annotation before it.
    EXPECT_EQ(read.first()->size(), QSizeF(7, 8));
    EXPECT_EQ(read.first()->toolId(), QStringLiteral("1001"));
}

TEST(RKAnnotationXml, MalformedXmlIsAnErrorNotACrash)
{
    // The input ends inside a tag in the first case, an end tag does not match its start tag in
    // the second, and the third has no element at all.
    const QByteArray cases[] = {
        "<RavikDocument DocumentVersionKey=\"3.0\"><AnnotationContainer><Annotation "
        "ClassName=\"RKShapeObject\">"
        "<AnnotationProperty Shape_Size=\"{7, 8}\"><BezierPath kElementCount=\"2\"><kPathElements",
        "<RavikDocument><AnnotationContainer><Annotation ClassName=\"RKCanvasObject\"><AnnotationProperty>"
        "</Annotation></AnnotationContainer></RavikDocument>",
        "not xml at all",
    };
    for (const QByteArray &xml : cases) {
        AnnotationReader reader;
        // The parser is given a pointer to the reader, so the reader is declared first and
        // outlives it.
        platform::XmlParser parser(xml);
        parser.setDelegate(&reader);
        EXPECT_FALSE(parser.parse());
        EXPECT_EQ(parser.parserError().domain(), platform::kXmlParserErrorDomain);
    }
}

TEST(RKAnnotationXml, BadValuesReadAsEmpty)
{
    // Each attribute holds text that cannot be converted. The first path declares three elements
    // and has one, the second declares none, and a path element stands outside any path.
    const QByteArray xml =
        "<RavikDocument DocumentVersionKey=\"3.0\"><AnnotationContainer>"
        "<Annotation ClassName=\"RKShapeObject\"><AnnotationProperty Shape_Size=\"junk\" "
        "Shape_Location=\"{x\" "
        "Shape_RotationAngle=\"north\" LockState=\"maybe\" CommonStyle_Width=\"wide\">"
        "<BezierPath kElementCount=\"3\"><kPathElements kElementType=\"0\" kPoint1=\"{0, 0}\"/></BezierPath>"
        "<BezierPath kElementCount=\"0\"/><kPathElements kElementType=\"1\"/>"
        "</AnnotationProperty></Annotation></AnnotationContainer></RavikDocument>";
    AnnotationReader reader;
    const auto read = readDocument(xml, reader);
    // Bad values do not cost the annotation itself: it is still read, with zeros and defaults in
    // their place.
    ASSERT_EQ(read.size(), 1);
    const auto &shape = read.first();
    EXPECT_EQ(shape->size(), QSizeF(0, 0));
    EXPECT_EQ(shape->location(), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(shape->angle(), 0);
    EXPECT_FALSE(shape->isLocked());
    EXPECT_TRUE(shape->bezierPath().isEmpty()); // an incomplete path is never handed over
}

TEST(RKAnnotationXml, TextInSeveralPiecesArrivesOnce)
{
    // The text is split by a CDATA section and an entity, which a parser may report as separate
    // pieces: ab, c<d, & and ef. The reader has to join them before it calls setTextData().
    const QByteArray xml = "<RavikDocument DocumentVersionKey=\"3.0\"><AnnotationContainer>"
                           "<Annotation ClassName=\"ProbeShape\"><AnnotationProperty>"
                           "<TextElement>ab<![CDATA[c<d]]>&amp;ef</TextElement>"
                           "</AnnotationProperty></Annotation></AnnotationContainer></RavikDocument>";
    AnnotationReader reader([](const QString &) { return std::make_shared<ProbeShape>(nullptr, nullptr); });
    const auto read = readDocument(xml, reader);
    ASSERT_EQ(read.size(), 1);
    // A list with exactly one entry proves both that the pieces were joined and that the text was
    // delivered a single time.
    EXPECT_EQ(std::static_pointer_cast<ProbeShape>(read.first())->texts, QStringList({"abc<d&ef"}));
}

TEST(RKAnnotationXml, ParserReturnsToTheDocumentAfterEachAnnotation)
{
    // Elements after an annotation reach the document's reader again.
    const QByteArray xml = documentXml({styledShape(kShapeRectangle), styledShape(kShapeEllipse)});
    AnnotationReader reader;
    const auto read = readDocument(xml, reader);
    // If control stayed with the first shape after its end tag, the second annotation would be
    // lost or read into the first.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(std::static_pointer_cast<RKShapeObject>(read.at(1))->shapeType(), kShapeEllipse);
}

TEST(RKAnnotationRegistry, KnowsOnlyItsClasses)
{
    EXPECT_TRUE(RKAnnotationRegistry::createObject(QStringLiteral("RKShapeObject"), nullptr, nullptr));
    EXPECT_TRUE(RKAnnotationRegistry::createObject(QStringLiteral("RKCanvasObject"), nullptr, nullptr));
    EXPECT_FALSE(RKAnnotationRegistry::createObject(QStringLiteral("RKNothing"), nullptr, nullptr));
    // An annotation without a class name must give no object, just like an unknown name.
    EXPECT_FALSE(RKAnnotationRegistry::createObject(QString(), nullptr, nullptr));
    // A name that is already taken is refused. The factory offered here makes nothing, so
    // accepting it would leave RKShapeObject without objects.
    EXPECT_FALSE(RKAnnotationRegistry::registerClass(
        QStringLiteral("RKShapeObject"), [](auto, auto) { return std::shared_ptr<RKDrawableObject>(); }));
}
