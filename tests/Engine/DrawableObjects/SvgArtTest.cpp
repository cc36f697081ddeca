/*
 * Checks how SVG art is parsed, turned into outlines, recoloured and drawn. Text becomes an
 * SvgDocument, from which SVGExtensions takes the outline of one element or of the whole drawing,
 * while CSVGTemplate wraps the document for painting and recolouring. SVG has y down and the
 * outlines have y up, so expected points are measured from the bottom of the view box. The last
 * test runs the art of all stamp kinds through the same steps.
 */
#include "Engine/DrawableObjects/CSVGTemplate.h"
#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/RKStampObject.h"
#include "Engine/Tools/SVGExtensions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QImage>
#include <gtest/gtest.h>

using platform::BezierPath;
using platform::Color;
using platform::SvgDocument;

namespace {

// Wraps the elements in an svg root. The default view box is 200 high, which is the height that
// the expected y values are subtracted from.
std::shared_ptr<SvgDocument> document(const char *body, const char *viewBox = "0 0 100 200")
{
    const QByteArray svg = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewBox +
                           "\">" + body + "</svg>";
    // The code starts at -1, so a parse that succeeds has to set it to 0 itself. For a failed
    // parse the next check compares the code with itself, and the caller has to test the pointer.
    int code = -1;
    auto parsed = SvgDocument::documentWithData(svg, &code);
    EXPECT_EQ(code, parsed ? 0 : code);
    return parsed;
}

// Each subpath begins with a MoveTo, so this counts the separate pieces of an outline.
int moves(const BezierPath &path)
{
    int count = 0;
    for (const auto &element : path.elements())
        count += element.type == platform::PathElementType::MoveTo;
    return count;
}

} // namespace

// Checks single elements first, then the whole drawing, which has four pieces: corner, box, bend
// and arc. The text adds none.
TEST(SvgArt, OutlinesStandUprightFollowTheirTransformsAndKeepEveryCurve)
{
    const auto art = document(R"svg(
        <path id="corner" d="M10,30 L40,30"/>
        <g id="group" transform="translate(5,0)">
          <rect id="box" x="0" y="0" width="10" height="20"/>
          <g transform="scale(2)"><path id="bend" d="M1,1 Q5,5 9,1"/></g>
          <text id="words" x="10" y="100">Hi</text>
        </g>
        <path id="arc" d="M0,100 A10,10 0 0 1 20,100"/>)svg");
    ASSERT_TRUE(art);
    const struct {
        const char *identifier;
        // The group counts two, its box and its bend, because the words inside it have no outline.
        int subpaths;
        QList<QPointF> ends; // empty when not checked
    } cases[] = {
        // The view box is 200 high: (10, 30) stands at (10, 170).
        {"corner", 1, {{10, 170}, {40, 170}}},
        // The group moves its shapes 5 across; the inner scale doubles the bend.
        {"group", 2, {}},
        {"bend", 1, {{7, 198}, {23, 198}}},
        {"arc", 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.identifier);
        const auto outline =
            SVGExtensions::bezierPathWithSVGDocument(*art, QString::fromLatin1(c.identifier));
        ASSERT_TRUE(outline);
        EXPECT_EQ(moves(*outline), c.subpaths);
        if (!c.ends.isEmpty()) {
            // The bend starts at (1, 1), doubles to (2, 2), moves to (7, 2) and stands at 200 - 2
            // = 198. Its end is at 9 * 2 + 5 = 23.
            EXPECT_EQ(endPoints(*outline), c.ends);
        }
    }
    const auto group = SVGExtensions::bezierPathWithSVGDocument(*art, QStringLiteral("group"));
    // The box spans 5 to 15 across and 180 to 200 up. The bend reaches 23 across and stays within
    // that height, hence a width of 18.
    EXPECT_EQ(group->bounds(), QRectF(5, 180, 18, 20));
    // The quadratic bend is a cubic curve with the same end points, not dropped.
    const auto bend = SVGExtensions::bezierPathWithSVGDocument(*art, QStringLiteral("bend"));
    // Element 0 is the MoveTo, so the curve itself is element 1.
    EXPECT_EQ(bend->elementAtIndex(1), platform::PathElementType::CurveTo);
    // The half circle of radius 10 reaches 10 above its chord.
    const auto arc = SVGExtensions::bezierPathWithSVGDocument(*art, QStringLiteral("arc"));
    // The height depends on how closely curves follow the circle and gets a wide tolerance; the
    // width is fixed by the two end points.
    EXPECT_NEAR(arc->bounds().height(), 10, 0.2);
    EXPECT_NEAR(arc->bounds().width(), 20, 1e-6);
    // The whole drawing, text left out; an unknown element or one of text alone has no outline.
    EXPECT_EQ(moves(*SVGExtensions::bezierPathWithSVGDocument(*art)), 4);
    // Neither case gives an empty path: the result holds no value, so a caller has to test it
    // before use.
    EXPECT_FALSE(SVGExtensions::bezierPathWithSVGDocument(*art, QStringLiteral("words")));
    EXPECT_FALSE(SVGExtensions::bezierPathWithSVGDocument(*art, QStringLiteral("nothing")));
}

TEST(SvgArt, BytesThatAreNoSvgGiveNoDocumentAndACode)
{
    // Three ways to fail: markup that breaks off, well-formed markup with another root, and no
    // bytes.
    for (const QByteArray &bytes : {QByteArray("<svg"), QByteArray("<html></html>"), QByteArray()}) {
        // Starting at 0 means that a code other than 0 must come from the call.
        int code = 0;
        EXPECT_FALSE(SvgDocument::documentWithData(bytes, &code)) << bytes.constData();
        EXPECT_NE(code, 0);
    }
}

TEST(SvgArt, RecolouringFillsEveryFilledShapeAndLeavesStrokesAndCopies)
{
    QByteArray svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
        <rect x="0" y="0" width="50" height="100" fill="#00ff00"/>
        <rect x="60" y="10" width="30" height="80" fill="none" stroke="#0000ff" stroke-width="6"/></svg>)svg";
    const auto parsed = SvgDocument::documentWithData(svg);
    ASSERT_TRUE(parsed);
    auto art = std::make_shared<CSVGTemplate>(parsed, parsed->rootElement());
    // The copy has to be taken before setColor, since it stands for art that the change must not
    // reach.
    const auto original = art->copy();
    art->setColor(Color::colorWithCalibratedRed(1, 0, 0, 0.5));
    const auto paint = [](const CSVGTemplate &image) {
        QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        platform::GraphicsContext context(&picture);
        image.drawInRect(context, QRectF(0, 0, 100, 100));
        return picture;
    };
    const QImage recoloured = paint(*art);
    // The left shape covers 0 to 50 across and the full height, so (25, 50) is deep inside its
    // fill.
    const QColor filled = recoloured.pixelColor(25, 50);
    EXPECT_EQ(filled.red(), 255);
    EXPECT_EQ(filled.green(), 0);
    // pixelColor divides the alpha back out, so red reads 255 although the paint is half
    // transparent. Half of 255 is 127.5, hence the tolerance.
    EXPECT_NEAR(filled.alpha(), 128, 2);
    // The edge at 60 carries a stroke 6 wide, covering 57 to 63, so this pixel is fully stroke. It
    // stays opaque, which shows that the new alpha did not reach it either.
    const QColor stroke = recoloured.pixelColor(60, 50);
    EXPECT_EQ(stroke.blue(), 255);
    EXPECT_EQ(stroke.alpha(), 255);
    // The copy made before keeps its own colours.
    EXPECT_EQ(paint(*original).pixelColor(25, 50), QColor(0, 255, 0));
}

TEST(SvgArt, EveryStampTemplateReadsAndDrawsItsArt)
{
    for (int type = 0; type < 18; ++type) {
        const QString name = RKStampObject::templateNameForType(type);
        SCOPED_TRACE(name.toStdString());
        const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("svg"));
        ASSERT_FALSE(path.isEmpty());
        const auto art = CSVGTemplate::templateWithContentsOfFile(path);
        ASSERT_TRUE(art);
        // The width that the stamp code assumes for a kind must be that of its SVG file, or art
        // and stamp would differ in proportion.
        EXPECT_EQ(art->size(), QSizeF(RKStampObject::baseWidthForType(type), 27));
        // Each template needs an element with the id "frame", so new art has to name its border
        // that way.
        EXPECT_TRUE(SVGExtensions::bezierPathWithSVGFile(path, QStringLiteral("frame")));
        // The label lies inside the frame: something is painted at the centre row, nothing outside.
        QImage picture(int(art->size().width()), 27, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        platform::GraphicsContext context(&picture);
        art->draw(context);
        int painted = 0;
        // Four columns at each end are left out so that the sides of the frame cannot be taken for
        // the label. Row 13 is the middle one of 27.
        for (int x = 4; x < picture.width() - 4; ++x)
            painted += qAlpha(picture.pixel(x, 13)) > 0;
        EXPECT_GT(painted, 3);
    }
}
