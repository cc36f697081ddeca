/*
 * Exercises the picture edges at three levels: the group that makes items from their ids, the
 * geometry of the reference and stroke paths, and the pixels of the finished picture. An edge gets
 * its settings through initWithInfo or loadItemProperties. Then either setIntensityForImageSize
 * fits it to a size before its paths are asked for, or framed runs the whole effect on a test
 * picture and at reads single pixels. The side value is a set of bits: 4 is the top, 6 the top and
 * right, 15 all four.
 */
#include "Effects/RKBlurEdge.h"
#include "Effects/RKEdgeGroup.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKOutlineEdge.h"
#include "Effects/RKSawToothEdge.h"
#include "Effects/RKSineWaveEdge.h"
#include "Effects/RKTornEdge.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Imaging/CIContext.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

platform::CIImage picture(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return platform::CIImage::imageWithQImage(image);
}

// A pixel of the image at (x, y) of its extent, y up.
QRgb at(const platform::CIImage &image, double x, double y)
{
    // The point must lie inside the extent, which need not start at zero. With the extent (-6, 0,
    // 306, 204), the point (-3, 150) is column 3 and row 204 - 1 - 150 = 53, since rows of a
    // QImage count downwards. The whole image is rendered for each call.
    const QRectF extent = image.extent();
    const QImage pixels = platform::CIContext().createCGImage(image, extent);
    return pixels.pixel(int(x - extent.x()), int(extent.height() - 1 - (y - extent.y())));
}

// Passes nothing but the input image, so the sides, intensity and colours have to be set on the
// edge beforehand.
platform::CIImage framed(const RKEdge &edge, const platform::CIImage &image)
{
    return edge.imageWithEffectOnInput({{kInputImageKey, QVariant::fromValue(image)}});
}

// initWithInfo takes this nested form, with the properties under the id as text, while
// loadItemProperties takes the bare properties.
QVariantMap itemInfo(int id, const QVariantMap &properties)
{
    return {{QString::number(id), properties}};
}

} // namespace

TEST(Edges, TheGroupMakesItsFiveItemsByIdAndAnyOtherIdIsThePlainEdge)
{
    RKEdgeGroup group;
    const struct {
        const char *id;
        const char *className;
    } cases[] = {{"0", "RKEdge"},         {"6", "RKEdge"},       {"-1", "RKEdge"},
                 {"1", "RKBlurEdge"},     {"2", "RKTornEdge"},   {"3", "RKSineWaveEdge"},
                 {"4", "RKSawToothEdge"}, {"5", "RKOutlineEdge"}};
    for (const auto &c : cases)
        EXPECT_EQ(group.getClassNameForItemWithId(QString::fromLatin1(c.id)),
                  QString::fromLatin1(c.className))
            << c.id;
    // Information is given for item 3 alone, yet all five items must exist afterwards. The plain
    // edge with id 0 is not among them.
    group.initWithInfo({{QStringLiteral("3"), QVariantMap{{kEdgePositionKey, 15}}}});
    EXPECT_EQ(group.itemIds(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(group.getItemStateKey(), kEdgeStateKey);
    auto sine = std::dynamic_pointer_cast<RKEdge>(group.itemWithId(QStringLiteral("3")));
    ASSERT_TRUE(sine);
    EXPECT_EQ(sine->edgeSide(), 15);
    // An item the panel gave nothing for keeps its defaults.
    auto outline = std::dynamic_pointer_cast<RKEdge>(group.itemWithId(QStringLiteral("5")));
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->edgeSide(), 0);
    EXPECT_FALSE(outline->shadowCheck());
}

// Each edge registers itself as an item of the group, as the filters do: the group makes every registered
// edge by its id as that edge's own class, and a file cannot make an edge as a whole-image effect.
TEST(Edges, EveryRegisteredEdgeIsMadeByTheGroupFromItsIdAndOnlyByIt)
{
    RKEdgeGroup group;
    const QList<const RKEffectItemKind *> edges = RKEffectRegistry::itemsOf(QStringLiteral("RKEdgeGroup"));
    // The five items and the plain edge with id 0.
    ASSERT_EQ(edges.size(), 6);
    QList<int> ids;
    for (const RKEffectItemKind *edge : edges) {
        ids.append(edge->itemId);
        EXPECT_FALSE(edge->title.isEmpty()) << edge->className.toStdString();
        EXPECT_EQ(group.getClassNameForItemWithId(QString::number(edge->itemId)), edge->className);
        group.initWithInfo(itemInfo(edge->itemId, {{kEdgePositionKey, 3}}));
        // The group does not list the plain edge as an item, so there is nothing to fetch for id
        // 0.
        if (edge->itemId != 0) {
            const auto made = group.itemWithId(QString::number(edge->itemId));
            ASSERT_TRUE(made) << edge->className.toStdString();
            EXPECT_EQ(made->className(), edge->className);
        }
        EXPECT_EQ(RKEffectRegistry::createEffect(edge->className), nullptr) << edge->className.toStdString();
    }
    // The ids were collected in the order of the registry, so this also requires the kinds to come
    // sorted by id.
    EXPECT_EQ(ids, (QList<int>{0, 1, 2, 3, 4, 5}));
}

TEST(Edges, SidesCountInTheirLowFourBitsAndASideChangeIsUndone)
{
    RKEdge edge;
    auto undo = std::make_shared<RKUndoManager>();
    // With grouping by event off, the explicit group below marks what a single undo takes back.
    undo->setGroupsByEvent(false);
    edge.setUndoManager(undo);
    // 16 is binary 10000, whose low four bits are all zero, so no side counts as selected. The
    // last row leaves the side at 8, the value the undo below has to return to.
    for (const auto &[side, selected] : {std::pair{16, false}, {15, true}, {0, false}, {8, true}}) {
        edge.loadItemProperties({{kEdgePositionKey, side}});
        EXPECT_EQ(edge.isAnyEdgeSideSelected(), selected) << side;
    }
    undo->beginUndoGrouping();
    edge.setEdgeSide(5);
    undo->endUndoGrouping();
    EXPECT_EQ(edge.edgeSide(), 5);
    undo->undo();
    EXPECT_EQ(edge.edgeSide(), 8);
}

TEST(Edges, EachKindPairsItsKeyPathsInItsOwnOrder)
{
    // The seven key paths the edges have in common. The lists are compared in order, so the place
    // where a kind adds its own matters: intensity and edgeRadius go in front, the outline entries
    // behind.
    const QStringList base{"edgeSide",      "shadowCheck", "horizontalOffset", "verticalOffset",
                           "shadowOpacity", "shadowColor", "shadowBlurRadius"};
    EXPECT_EQ(RKEdge().bindableKeyPaths(), base);
    const QStringList outline{"outlineWidth", "outlineColor"};
    EXPECT_EQ(RKSineWaveEdge().bindableKeyPaths(),
              QStringList{"intensity"} + base + outline + QStringList{"outlineState"});
    EXPECT_EQ(RKOutlineEdge().bindableKeyPaths(), base + outline + QStringList{"outlineStrokeStyle"});
    EXPECT_EQ(RKBlurEdge().bindableKeyPaths(), QStringList{"edgeRadius"} + base);
}

TEST(Edges, WavesAreTiledWholeAlongEachSideBetweenTheInsets)
{
    RKSineWaveEdge sine;
    sine.initWithInfo(itemInfo(3, {{kEdgePositionKey, 15}, {kEdgeIntensityKey, 2}}));
    // The paths are asked for directly here, without running the effect, so the intensity has to
    // be fitted to the image size first.
    sine.setIntensityForImageSize(sine.intensity(), {400, 300});
    EXPECT_EQ(sine.amplitude(), 8);
    EXPECT_EQ(sine.wavelength(), 52.5);
    const QRectF bounds(0, 0, 400, 300);
    // 384 holds 7 periods of 54.857..., 284 holds 5 of 56.8; each period is four curves joined on with a
    // line (the first with a move).
    const platform::BezierPath across = sine.getHorizontalRefEdgePathInBounds(bounds);
    // The insets take the amplitude of 8 off both ends: 400 - 16 = 384. At the wavelength of 52.5
    // that is 7.3 periods, cut to 7 and stretched to fill the length. The height gives 284 / 52.5
    // = 5.4, so 5 periods.
    EXPECT_EQ(across.elementCount(), 7 * 5);
    EXPECT_NEAR(across.bounds().width(), 384, 1e-9);
    const platform::BezierPath upright = sine.getVerticalRefEdgePathInBounds(bounds);
    EXPECT_EQ(upright.elementCount(), 5 * 5);
    EXPECT_NEAR(upright.bounds().width(), 284, 1e-9);
    // The frame's wavy sides run about lines set in by the amplitude.
    const QList<platform::BezierPath> paths = sine.getStrokePathForBounds(bounds);
    // One path for the whole frame and one for each chosen side: five for four sides, and likewise
    // three for the two sides of the saw below.
    ASSERT_EQ(paths.size(), 5);
    // The waves swing by 8 about lines set in by 8, so their crests just touch the border: 8 - 8 =
    // 0 on the left and 392 + 8 = 400 on the right.
    EXPECT_NEAR(paths.first().bounds().left(), 0, 1e-6);
    EXPECT_NEAR(paths.first().bounds().top(), 0, 1e-6);
    EXPECT_NEAR(paths.first().bounds().right(), 400, 1e-6);

    RKSawToothEdge saw;
    saw.initWithInfo(itemInfo(4, {{kEdgePositionKey, 6}, {kEdgeIntensityKey, 3}}));
    saw.setIntensityForImageSize(saw.intensity(), {400, 300});
    EXPECT_EQ(saw.amplitude(), 12);
    EXPECT_EQ(saw.wavelength(), 20);
    // Top and right: the right side starts with the corner tooth.
    const QList<platform::BezierPath> teeth = saw.getStrokePathForBounds(bounds);
    ASSERT_EQ(teeth.size(), 3);
    // elementAtIndex can fill in up to three points, as a curve needs, so the array has room for
    // three although a move sets just the first.
    QPointF start[3];
    teeth.last().elementAtIndex(0, start);
    EXPECT_EQ(start[0], QPointF(400 - 12, 300));
}

TEST(Edges, TheFrameClipsThePictureAndAPictureTooSmallForItsWavesStaysWhole)
{
    RKSineWaveEdge sine;
    sine.initWithInfo(itemInfo(3, {{kEdgePositionKey, 15}, {kEdgeIntensityKey, 2}}));
    const platform::CIImage red = picture(200, 150, qRgb(255, 0, 0));
    const platform::CIImage out = framed(sine, red);
    EXPECT_EQ(out.extent(), QRectF(0, 0, 200, 150));
    // The corner lies outside the wavy frame and becomes transparent, while the extent of the
    // picture stays the same.
    EXPECT_EQ(qAlpha(at(out, 1, 1)), 0);
    EXPECT_EQ(at(out, 100, 75), qRgb(255, 0, 0));

    // Amplitude 40 on a 60 x 60 picture leaves no length between the insets: no backwards waves, the
    // picture is drawn whole.
    sine.loadItemProperties({{kEdgePositionKey, 15}, {kEdgeIntensityKey, 10}});
    // The length between the insets would be 60 - 2 * 40 = -20.
    const platform::CIImage small = framed(sine, picture(60, 60, qRgb(0, 0, 255)));
    EXPECT_EQ(at(small, 1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(at(small, 30, 30), qRgb(0, 0, 255));

    // An amplitude below 2 draws the plain rectangle.
    sine.loadItemProperties({{kEdgePositionKey, 15}, {kEdgeIntensityKey, 0.4}});
    // The amplitude is four times the intensity in these cases, so 0.4 gives 1.6. The corner that
    // was cut away at intensity 2 is red again.
    EXPECT_EQ(at(framed(sine, red), 1, 1), qRgb(255, 0, 0));
}

TEST(Edges, TheShadowGrowsThePictureOnTheSideItFallsAndTheOutlineLiesInsideTheBorder)
{
    RKOutlineEdge outline;
    outline.initWithInfo(itemInfo(
        5, {{kEdgePositionKey, 15},
            {kOutlineWidthnKey, 10},
            {kDrawOutlineKey, true},
            {kOutlineColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(0, 0, 1, 1))}}));
    const platform::CIImage white = picture(300, 200, qRgb(255, 255, 255));
    platform::CIImage out = framed(outline, white);
    EXPECT_EQ(out.extent(), QRectF(0, 0, 300, 200));
    // The outline takes up the 10 units inside each border. At the top it reaches from 190 to 200,
    // so 197 is blue and 185 is still the picture; on the left, 3 is within the first 10.
    EXPECT_EQ(at(out, 150, 197), qRgb(0, 0, 255));
    EXPECT_EQ(at(out, 3, 100), qRgb(0, 0, 255));
    EXPECT_EQ(at(out, 150, 185), qRgb(255, 255, 255));

    outline.setShadowCheck(true);
    outline.setHorizontalOffset(-6);
    outline.setVerticalOffset(4);
    outline.setShadowOpacity(1);
    outline.setShadowColor(platform::Color::blackColor());
    out = framed(outline, white);
    // The shadow covers -6 to 294 across and 4 to 204 upwards. United with the picture of 300 x
    // 200, that gives an extent from -6 to 300 and from 0 to 204.
    EXPECT_EQ(out.extent(), QRectF(-6, 0, 306, 204));
    EXPECT_EQ(at(out, 150, 100), qRgb(255, 255, 255));
    // The shadow falls left and up, outside the picture.
    EXPECT_GT(qAlpha(at(out, -3, 150)), 128);
    // Left of the picture but below the shadow, which starts at y = 4.
    EXPECT_EQ(qAlpha(at(out, -3, 1)), 0);
}

TEST(Edges, TheBlurEdgeBlursOnlyItsSidesOutsideTheCentralCircle)
{
    RKBlurEdge blur;
    // For a nonzero intensity the figures follow 150 - 25 / 3 * intensity, where 150 is half the
    // shorter side: 9 gives 75 and 1 gives 141.67. A stronger effect thus leaves a smaller sharp
    // circle. Zero is a case of its own and gives 0, not 150.
    for (const auto &[intensity, radius] : {std::pair{9.0, 75.0}, {1.0, 141.0 + 2.0 / 3.0}, {0.0, 0.0}}) {
        blur.loadItemProperties({{kEdgePositionKey, 4}, {kEdgeIntensityKey, intensity}});
        EXPECT_NEAR(blur.getScaledRadiusForImageSize({400, 300}), radius, 1e-9) << intensity;
    }
    // Stripes: any blur across them shows.
    QImage stripes(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const platform::CIImage image = platform::CIImage::imageWithQImage(stripes);
    blur.loadItemProperties({{kEdgePositionKey, 4}, {kEdgeIntensityKey, 9}});
    const platform::CIImage out = framed(blur, image);
    // Blurring mixes black and white into greys, so a pixel that is still purely one or the other
    // was left alone.
    auto striped = [](QRgb pixel) { return pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255); };
    // Off the middle the zoom runs across the stripes.
    EXPECT_FALSE(striped(at(out, 330, 290))); // the top border
    // As far from the centre (200, 150) as the point above, about 191 and well beyond the radius
    // of 75, so the choice of side alone makes the difference.
    EXPECT_TRUE(striped(at(out, 330, 10)));   // the bottom is not chosen
    EXPECT_TRUE(striped(at(out, 201, 150)));  // the centre circle
    blur.loadItemProperties({{kEdgePositionKey, 4}, {kEdgeIntensityKey, 0}});
    EXPECT_TRUE(striped(at(framed(blur, image), 330, 290)));
}

TEST(Edges, ATornEdgeKeepsItsRandomProfileUntilItsIntensityChanges)
{
    RKTornEdge torn;
    torn.initWithInfo(itemInfo(2, {{kEdgePositionKey, 4}, {kEdgeIntensityKey, 17}}));
    torn.setIntensityForImageSize(torn.intensity(), {1000, 600});
    EXPECT_NEAR(torn.amplitude(), 85, 1e-5);
    // Step 42 along 830: 20 points after the start, the last one at 840.
    const platform::BezierPath reference = torn.getHorizontalRefEdgePathInBounds(QRectF(0, 0, 1000, 600));
    // The length is 1000 - 2 * 85 = 830, and 830 / 42 = 19.8 is rounded up to 20 steps. With the
    // starting move that makes 21 elements, and the last point overshoots the length by 10.
    ASSERT_EQ(reference.elementCount(), 21);
    QPointF last[3];
    reference.elementAtIndex(20, last);
    EXPECT_NEAR(last[0].x(), 840, 1e-9);
    const QRectF band = reference.bounds();
    // The heights are random, so the test can just bound them: they stay within one amplitude of
    // the top border, from 515 to 600.
    EXPECT_GE(band.top(), 600 - 85 - 1e-9);
    EXPECT_LE(band.bottom(), 600 + 1e-9);

    // Only the top: a diagonal in from the corner, and on to the far corner.
    const QList<platform::BezierPath> paths = torn.getStrokePathForBounds(QRectF(0, 0, 1000, 600));
    ASSERT_EQ(paths.size(), 2);
    QPointF first[3];
    paths[1].elementAtIndex(0, first);
    EXPECT_EQ(first[0], QPointF(0, 600));

    const platform::CIImage image = picture(1000, 600, qRgb(0, 128, 0));
    const QImage once = platform::CIContext().createCGImage(framed(torn, image), image.extent());
    const QImage again = platform::CIContext().createCGImage(framed(torn, image), image.extent());
    // Two separate runs agree because the random profile is kept in the edge. Drawing new numbers
    // on each run would make the edge change whenever the picture is redrawn.
    EXPECT_EQ(once, again);
    torn.setIntensity(16);
    // Both renderings cover the same rectangle, so a difference comes from the pixels and not from
    // the size.
    EXPECT_NE(platform::CIContext().createCGImage(framed(torn, image), image.extent()), once);
}
