// Sprayed pictures: which picture a type sprays, how large it is placed, how it draws and how documents
// keep it.
#include "Engine/DrawableObjects/RKSprayObject.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "support/Core/AnnotationXml.h"

#include <gtest/gtest.h>

#include <QImage>
#include <deque>

namespace {

// Answers the given numbers in turn, then 0.
RKSprayObject::RandomSource numbers(std::deque<double> values)
{
    // The lambda keeps its own copy of the deque and takes numbers off it, which is why it is
    // mutable. Each call of numbers() starts again at the first value.
    return [values]() mutable {
        // front() and pop_front() are undefined on an empty deque, so this test has to come first.
        if (values.empty())
            return 0.0;
        const double next = values.front();
        values.pop_front();
        return next;
    };
}

std::shared_ptr<RKSprayObject> sprayOf(double nozzle, double opacity = 1.0, double panelFlow = 40)
{
    // Both pointers are null, so placing, drawing and writing a spray must work in these tests
    // without what they would point to.
    auto spray = std::make_shared<RKSprayObject>(nullptr, nullptr);
    // The flow rate goes in as the panel's value and is stored as a quarter of it: the default 40
    // becomes the 10 that the XML test expects.
    spray->setProperties({{kSprayTypeKey, 1},
                          {kSprayNozzleSizeKey, nozzle},
                          {kSprayFlowRateKey, panelFlow},
                          {kSpraySpreadRateKey, 12.0},
                          {kSprayOpacityKey, opacity}});
    return spray;
}

} // namespace

// The draw picks the picture within a set: type 14 gives Footprint_1 at 0.0 and Footprint_2 at
// 0.7. The types 30 and -1, outside the range 0 to 20 that the loop covers, fall back to the
// heart.
TEST(SprayObject, TheTypeNamesThePictureAndEveryPictureIsThere)
{
    const struct {
        int type;
        double random;
        const char *picture;
    } cases[] = {
        {0, 0.5, "Grass.png"},        {3, 0.5, "Heart.png"},        {7, 0.0, "Flower_1.png"},
        {9, 0.99, "Butterfly_7.png"}, {14, 0.0, "Footprint_1.png"}, {14, 0.7, "Footprint_2.png"},
        {17, 0.9, "Paw.png"},         {20, 0.5, "Circle_5.png"},    {30, 0.5, "Heart.png"},
        {-1, 0.5, "Heart.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RKSprayObject::sprayImageNameForType(c.type, numbers({c.random})), QLatin1String(c.picture))
            << c.type;
    // Each picture of each set exists among the resources: a spray never draws nothing by mistake.
    for (int type = 0; type <= 20; ++type)
        for (double r = 0.0; r < 1.0; r += 0.05) {
            // Steps of 0.05 can miss a picture whose share of the draws is narrower than that, so
            // a set of more than twenty pictures would need a finer step.
            const QString name = RKSprayObject::sprayImageNameForType(type, numbers({r}));
            EXPECT_FALSE(GetCGImageNamed(name).isNull()) << name.toStdString();
        }
}

// The expected sides fit a factor of 1, 0.9, 0.8 or 0.7, chosen by the quarter the draw falls in,
// with the fraction cut off. Nozzle 15 and draw 0.3 give 13.5, so 13; nozzle 1 and draw 0.3 give
// 0.9, so 0.
TEST(SprayObject, APictureIsPlacedCentredAtOneOfFourSizesOfTheNozzle)
{
    const struct {
        double nozzle;
        double random;
        double side;
    } cases[] = {
        {10, 0.0, 10}, {10, 0.3, 9},  {10, 0.6, 8},   {10, 0.99, 7}, {15, 0.0, 15},
        {15, 0.3, 13}, {15, 0.6, 12}, {15, 0.99, 10}, {1, 0.0, 1},   {1, 0.3, 0},
    };
    for (const auto &c : cases) {
        auto spray = sprayOf(c.nozzle);
        spray->sprayImageAtPoint(QStringLiteral("Star.png"), QPointF(40, 30), numbers({c.random}));
        // The side is a whole number but the corner need not be: a side of 15 around (40, 30)
        // starts at (32.5, 22.5).
        EXPECT_EQ(spray->imageRect(), QRectF(40 - c.side / 2, 30 - c.side / 2, c.side, c.side))
            << c.nozzle << " " << c.random;
        EXPECT_EQ(spray->bounds(), spray->imageRect());
    }
    // The panel's flow rate becomes a quarter, rounded up.
    EXPECT_EQ(sprayOf(10, 1, 100)->flowRate(), 25);
    // A quarter of 1 rounds up to 1, so the smallest flow above zero is not stored as the 0 that a
    // panel value of 0 gives.
    EXPECT_EQ(sprayOf(10, 1, 1)->flowRate(), 1);
    EXPECT_EQ(sprayOf(10, 1, 0)->flowRate(), 0);
}

// The picture sits at the middle of a 60 by 60 canvas, so pixel (30, 30) is the same spot
// whichever way y runs.
TEST(SprayObject, ItDrawsItsPictureWithItsOpacityAndCannotBeHitOrSelected)
{
    for (const double opacity : {1.0, 0.5}) {
        auto spray = sprayOf(20, opacity);
        spray->sprayImageAtPoint(QStringLiteral("Circle_1.png"), QPointF(30, 30), numbers({0.0}));
        QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            platform::GraphicsContext context(&image);
            // An empty rectangle is passed and the picture is still expected, so its place comes
            // from imageRect and not from this argument.
            spray->drawInRect(QRectF(), context);
        }
        // The middle of the dot, and nothing outside its square.
        EXPECT_NEAR(image.pixelColor(30, 30).alphaF(), opacity, 0.02);
        // Nozzle 20 with draw 0 covers 20 to 40 on both axes, which leaves (5, 5) well outside.
        EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
        EXPECT_EQ(spray->hitTest(QPointF(30, 30)), kHitNone);
        EXPECT_FALSE(spray->isSelectable());
    }
}

TEST(SprayObject, DocumentsKeepItAndANameThatIsNoSprayPictureLoadsNothing)
{
    auto spray = sprayOf(9);
    spray->sprayImageAtPoint(QStringLiteral("Leaf_3.png"), QPointF(15, 24.5), numbers({0.0}));
    // This is the rectangle the placement gives as well: 15 - 4.5 = 10.5 and 24.5 - 4.5 = 20. The
    // half shows that fractions survive the trip through text.
    spray->setImageRect(QRectF(10.5, 20, 9, 9));
    const QByteArray xml = testsupport::annotationXml(*spray);
    EXPECT_TRUE(xml.contains("SprayRect=\"{{10.5, 20}, {9, 9}}\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("kSprayFlowRateKey=\"10.000000\"")) << xml.toStdString();

    const auto read = testsupport::roundTrip(*spray, std::make_shared<RKSprayObject>(nullptr, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->imageRect(), QRectF(10.5, 20, 9, 9));
    // The XML holds the stored rate, so reading must take it as it is. A second quartering would
    // turn 10 into 3.
    EXPECT_EQ(read->flowRate(), 10);
    EXPECT_EQ(read->sprayImageName(), QStringLiteral("Leaf_3.png"));
    EXPECT_FALSE(read->sprayImage().isNull());
    // Writing the read spray again must give the same bytes, which also covers values without a
    // check of their own here, such as opacity and spread.
    EXPECT_EQ(testsupport::annotationXml(*read), xml);

    // The document reader makes a spray of the element by its class name.
    const auto objects = testsupport::readDocument(testsupport::documentXml({spray}));
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.first()->className(), QStringLiteral("RKSprayObject"));

    // A name from a document that is not one of the spray pictures is kept but never looked up as a file.
    for (const char *name : {"/etc/passwd", "../../Star.png", "Star"}) {
        QByteArray hostile = xml;
        // If the writer spelled the attribute differently, nothing would be replaced and the name
        // check below would fail, so the case cannot pass unnoticed. The bare "Star" shows that a
        // name must match in full, with its .png.
        hostile.replace("SprayImageName=\"Leaf_3.png\"", QByteArray("SprayImageName=\"") + name + "\"");
        const auto kept = std::make_shared<RKSprayObject>(nullptr, nullptr);
        ASSERT_TRUE(testsupport::readAnnotationInto(hostile, *kept)) << name;
        EXPECT_EQ(kept->sprayImageName(), QLatin1String(name));
        EXPECT_TRUE(kept->sprayImage().isNull()) << name;
    }
}
