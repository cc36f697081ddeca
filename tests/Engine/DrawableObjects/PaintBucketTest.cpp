/*
 * Fills areas of a small painted picture and checks the outline that the fill produces. The
 * fixture swaps the base document for one made from picture(); paintAt() then clicks with a paint
 * creator and returns the new object, or null when the click added none. The helpers inPixel(),
 * subpaths() and covers() turn pixel positions and paths into values the tests can compare. The
 * remaining tests cover clicks that add nothing, undo, and the XML round trip.
 */
#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/RKPaintCreator.h"
#include "Engine/DrawableObjects/RKPaintObject.h"
#include "Engine/RKUndoManager.h"
#include "support/Core/AnnotationXml.h"

#include <QPainter>

using platform::BezierPath;
using platform::Color;

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 80;

// On white: a red block (columns 10-29, rows 10-24 from the top) with a blue island (15-19, 14-17);
// two green squares that touch only at a corner; a grey block with a lighter strip 10 samples away and
// one 11 samples away.
QImage picture()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(10, 10, 20, 15, QColor(255, 0, 0));
    painter.fillRect(15, 14, 5, 4, QColor(0, 0, 255));
    painter.fillRect(50, 10, 10, 10, QColor(0, 160, 0));
    painter.fillRect(60, 20, 10, 10, QColor(0, 160, 0));
    painter.fillRect(70, 40, 10, 10, QColor(100, 100, 100));
    painter.fillRect(80, 40, 5, 10, QColor(110, 110, 110));
    painter.fillRect(85, 40, 5, 10, QColor(111, 111, 111));
    return image;
}

// The document point inside pixel (column, row counted from the top).
QPointF inPixel(int column, int row)
{
    // Image rows count downwards and document y upwards, so the row is flipped. Pixel (20, 20)
    // gives (20.5, 59.5); the half keeps the point in the middle of the pixel, away from the edges
    // along which outlines run.
    return {column + 0.5, kHeight - row - 0.5};
}

int subpaths(const BezierPath &path)
{
    int count = 0;
    for (const auto &element : path.elements())
        count += element.type == platform::PathElementType::MoveTo;
    return count;
}

// The path is taken by value because the winding rule is changed here. Under even-odd an inner
// contour is a hole whichever way it runs, so the island counts as uncovered.
bool covers(BezierPath path, int column, int row)
{
    path.setWindingRule(platform::WindingRule::EvenOdd);
    return path.containsPoint(inPixel(column, row));
}

class PaintBucketTest : public CreatorFixture {
protected:
    void SetUp() override
    {
        CreatorFixture::SetUp();
        document = std::make_shared<RKImageDocument>();
        document->setDocumentName(QStringLiteral("Painted"));
        document->initializeDocumentMembersWithImage(picture());
        engine->setActiveDocument(document);
        // The base SetUp() cleared the undo stack and counted annotations for its own document;
        // both must be done again for this one, or added() would compare two different documents.
        document->undoManager()->removeAllActions();
        startCount = document->annotationContainer()->count();
    }
    std::shared_ptr<RKPaintObject> paintAt(QPointF point, const Color &colour)
    {
        // As a share of 255 the tolerance is 10.2, which lies between the differences of 10 and 11
        // in the two grey strips.
        use<RKPaintCreator>({{kPaintColorKey, QVariant::fromValue(colour)},
                             {kPaintToleranceKey, 0.04},
                             {kToolActionId, QStringLiteral("1007")}});
        // Without this count a click that adds nothing would return the object of an earlier fill
        // through last().
        const qsizetype before = added();
        click(point);
        return added() > before ? std::dynamic_pointer_cast<RKPaintObject>(last()) : nullptr;
    }
    const Color yellow = Color::colorWithCalibratedRed(1, 1, 0, 1);
};

} // namespace

TEST_F(PaintBucketTest, TheFilledAreaIsTracedAlongItsPixelEdges)
{
    // Bounds are in document coordinates: the red block's rows 10 to 24 run from y = 80 - 25 = 55
    // up to 70, hence a height of 15. The grey fill takes columns 70 to 84, a width of 15.
    const struct {
        const char *name;
        QPoint pixel;
        QRectF bounds;
        int contours;
        QList<QPoint> inside, outside;
    } cases[] = {
        {"a block with an island keeps the island out",
         {20, 20},
         QRectF(10, 55, 20, 15),
         2,
         {{10, 10}, {29, 24}, {14, 15}},
         {{16, 15}, {9, 10}, {30, 24}}},
        {"squares touching at a corner are not joined",
         {55, 15},
         QRectF(50, 60, 10, 10),
         1,
         {{50, 10}, {59, 19}},
         {{60, 20}}},
        {"a sample 10 away matches and one 11 away does not",
         {72, 45},
         QRectF(70, 30, 15, 10),
         1,
         {{84, 45}},
         {{85, 45}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier fills stay in the document, so each case works on an area of its own.
        const auto paint = paintAt(inPixel(c.pixel.x(), c.pixel.y()), yellow);
        ASSERT_TRUE(paint);
        EXPECT_FALSE(paint->isSelectable());
        EXPECT_EQ(paint->hitTest(inPixel(c.pixel.x(), c.pixel.y())), kHitNone);
        EXPECT_EQ(paint->bezierPath().bounds(), c.bounds);
        EXPECT_EQ(subpaths(paint->bezierPath()), c.contours);
        for (const QPoint pixel : c.inside)
            EXPECT_TRUE(covers(paint->bezierPath(), pixel.x(), pixel.y())) << pixel.x() << "," << pixel.y();
        for (const QPoint pixel : c.outside)
            EXPECT_FALSE(covers(paint->bezierPath(), pixel.x(), pixel.y())) << pixel.x() << "," << pixel.y();
        // Only corners are kept: a rectangle is four lines.
        if (c.contours == 1) {
            // One move, the four lines and one close make six elements.
            EXPECT_EQ(paint->bezierPath().elementCount(), 6);
        }
    }
}

TEST_F(PaintBucketTest, APixelThatHasThePaintColourAlreadyAddsNothing)
{
    EXPECT_FALSE(paintAt(inPixel(20, 20), Color::colorWithCalibratedRed(1, 0, 0, 1)));
    EXPECT_FALSE(document->undoManager()->canUndo());
    // A click that is given up must not leave undo registration switched off, or later edits could
    // not be undone.
    EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());
    // Outside every picture nothing is made either.
    EXPECT_FALSE(paintAt({kWidth + 50.5, 10.5}, yellow));
}

TEST_F(PaintBucketTest, AFillIsOneUndoStepAndItsXmlKeepsPathAndColour)
{
    const auto paint = paintAt(inPixel(20, 20), yellow);
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->toolId(), QStringLiteral("1007"));
    auto undo = document->undoManager();
    undo->undo();
    EXPECT_EQ(added(), 0);
    undo->redo();
    EXPECT_EQ(added(), 1);

    // Differs from the 0.04 of the fill, so the check after reading shows that the value is not
    // carried over, while the XML of both objects still matches.
    paint->setPaintTolerance(0.5);
    const auto read = testsupport::roundTrip(*paint, std::make_shared<RKPaintObject>(nullptr, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bezierPath(), paint->bezierPath());
    EXPECT_EQ(read->paintColor(), yellow);
    // The tolerance belongs to the fill, which is never made again.
    EXPECT_EQ(read->paintTolerance(), 0.04);
    EXPECT_EQ(testsupport::annotationXml(*read), testsupport::annotationXml(*paint));
}
