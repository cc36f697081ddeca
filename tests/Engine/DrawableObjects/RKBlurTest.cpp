#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKBlurCreator.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKEvent.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using Type = RKEvent::Type;

// A document whose picture is a fine checkerboard: any blur changes it, and a blur leaves it unchanged
// where it does not reach.
std::shared_ptr<RKImageDocument> checkeredDocument()
{
    QImage picture(120, 80, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            picture.setPixel(x, y, ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    return document;
}

QImage drawn(RKImageDocument &document)
{
    QImage out(120, 80, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    platform::GraphicsContext context(&painter, 80);
    document.drawImage(QRectF(0, 0, 120, 80), RKImageDocument::kRenderWithCanvas, context);
    return out;
}

// The pixel at (x, y) of the document, y up.
QRgb at(const QImage &picture, int x, int y)
{
    return picture.pixel(x, 79 - y);
}

bool isChecker(QRgb pixel)
{
    return pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255);
}

class RKBlurTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = testEngine();
        resetEngine(engine);
        document = checkeredDocument();
        engine->setActiveDocument(document);
        creator = std::make_shared<RKBlurCreator>(engine);
        creator->setPropertiesHandler(&panel);
        panel.values = {{kBlurTypeKey, 1},
                        {kBlurIntensityKey, 3.0},
                        {QStringLiteral("kToolActionId"), QStringLiteral("1010")}};
    }
    void TearDown() override { resetEngine(engine); }

    void drag(QPointF from, QPointF to, uint64_t modifiers = 0)
    {
        creator->mouseDown(RKEvent(Type::LeftMouseDown, from));
        if (from != to)
            creator->mouseDragged(RKEvent(Type::LeftMouseDragged, to, modifiers));
        creator->mouseUp(RKEvent(Type::LeftMouseUp, to, modifiers));
    }
    std::shared_ptr<RKBlur> lastBlur() const
    {
        const RKAnnotationList objects = document->annotationContainer()->annotations();
        return std::dynamic_pointer_cast<RKBlur>(objects.last());
    }

    RKEngine *engine = nullptr;
    std::shared_ptr<RKImageDocument> document;
    std::shared_ptr<RKBlurCreator> creator;
    TestPanel panel;
};

TEST_F(RKBlurTest, ADragMakesABlurWithThePanelsTypeAndIntensityAndAClickMakesNone)
{
    const qsizetype before = document->annotationContainer()->count();
    drag({40, 30}, {40, 30});
    EXPECT_EQ(document->annotationContainer()->count(), before);
    drag({70, 50}, {30, 20}); // right to left, top to bottom
    ASSERT_EQ(document->annotationContainer()->count(), before + 1);
    auto blur = lastBlur();
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->size(), QSizeF(-40, -30));
    EXPECT_EQ(blur->location(), QPointF(50, 35));
    EXPECT_EQ(blur->blurType(), 1);
    EXPECT_EQ(blur->blurIntensity(), 3.0);
    EXPECT_EQ(blur->toolId(), QStringLiteral("1010"));
    EXPECT_EQ(blur->transformedPath().bounds(), QRectF(30, 20, 40, 30));
}

TEST_F(RKBlurTest, ShiftMakesTheOffsetSquareKeepingEachSign)
{
    drag({50, 50}, {80, 40}, 0x20000); // offset (30, −10)
    auto blur = lastBlur();
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->size(), QSizeF(10, -10));
    EXPECT_EQ(blur->location(), QPointF(55, 45));
}

TEST_F(RKBlurTest, EveryTypeFiltersOnlyWithinItsRectangleAndOthersDrawNothing)
{
    drag({20, 20}, {60, 60});
    auto blur = lastBlur();
    ASSERT_TRUE(blur);
    for (int type : {0, 1, 2, 3}) {
        blur->setBlurType(type);
        blur->setBlurIntensity(type == 3 ? 6.0 : 4.0);
        const QImage picture = drawn(*document);
        EXPECT_FALSE(isChecker(at(picture, 40, 40))) << type;
        EXPECT_TRUE(isChecker(at(picture, 10, 10))) << type;
        EXPECT_TRUE(isChecker(at(picture, 90, 40))) << type;
    }
    blur->setBlurType(7);
    EXPECT_TRUE(isChecker(at(drawn(*document), 40, 40)));
}

TEST_F(RKBlurTest, TheFilteredPixelsKeptForRedrawsFollowEveryChangeOfThePictureBeneath)
{
    drag({20, 20}, {100, 60});
    auto image = document->getbaseImage();
    ASSERT_TRUE(image && lastBlur());
    const auto isRed = [](QRgb pixel) { return qRed(pixel) > 220 && qBlue(pixel) < 30; };
    const auto isBlue = [](QRgb pixel) { return qBlue(pixel) > 220 && qRed(pixel) < 30; };
    EXPECT_FALSE(isChecker(at(drawn(*document), 40, 40)));
    // A new picture: red on the left half, blue on the right.
    QImage halves(120, 80, QImage::Format_ARGB32_Premultiplied);
    halves.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 80; ++y)
        for (int x = 60; x < 120; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    image->setImage(platform::CIImage::imageWithQImage(halves));
    QImage picture = drawn(*document);
    EXPECT_TRUE(isRed(at(picture, 40, 40)));
    EXPECT_TRUE(isBlue(at(picture, 80, 40)));
    // The picture moved left under the blur: blue comes to lie where red was.
    image->moveToLocation(image->location() - QPointF(30, 0));
    picture = drawn(*document);
    EXPECT_TRUE(isBlue(at(picture, 40, 40)));
    // The blur moved down over the picture filters what it covers now.
    lastBlur()->moveToLocation(lastBlur()->location() - QPointF(0, 15));
    picture = drawn(*document);
    EXPECT_TRUE(isBlue(at(picture, 40, 10)));
    EXPECT_TRUE(isRed(at(picture, 20, 10)));
}

TEST_F(RKBlurTest, AChangeOfTypeIsUndoneAndItsPropertiesMakeACopy)
{
    drag({20, 20}, {60, 60});
    auto blur = lastBlur();
    auto undo = std::make_shared<platform::UndoManager>();
    undo->setGroupsByEvent(false);
    blur->setCurrentUndoManager(undo);
    undo->beginUndoGrouping();
    blur->setBlurType(3);
    undo->endUndoGrouping();
    undo->undo();
    EXPECT_EQ(blur->blurType(), 1);
    EXPECT_EQ(blur->bindableKeyPaths().mid(blur->bindableKeyPaths().size() - 2),
              (QStringList{"blurType", "blurIntensity"}));
    auto copy = std::dynamic_pointer_cast<RKBlur>(blur->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->blurType(), 1);
    EXPECT_EQ(copy->blurIntensity(), 3.0);
    EXPECT_EQ(copy->transformedPath().bounds(), blur->transformedPath().bounds());
}

TEST_F(RKBlurTest, ABlurOverTheTransparentShadowOfACaptureLeavesTheCanvasColourBehindIt)
{
    // A window capture: opaque in its lower half, a clear shadow above, on a green canvas.
    QImage capture(120, 80, QImage::Format_ARGB32_Premultiplied);
    capture.fill(Qt::transparent);
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            capture.setPixel(x, y, ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(capture);
    auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(document->getCanvasObject());
    ASSERT_TRUE(canvas);
    canvas->setCanvasColor(platform::Color::colorWithDeviceRed(0, 1, 0, 1));
    engine->setActiveDocument(document);
    drag({10, 10}, {110, 70});

    const QImage exported = document->getImageWithType(RKImageDocument::kRenderWithCanvas);
    ASSERT_EQ(exported.size(), QSize(120, 80));
    // Deep in the shadow the canvas shows through whole; where the blur mixes shadow and window, the
    // picture is still opaque.
    EXPECT_EQ(exported.pixel(60, 79 - 65), qRgb(0, 255, 0));
    for (int y : {65, 45, 40, 35, 20})
        EXPECT_EQ(qAlpha(exported.pixel(60, 79 - y)), 255) << y;
    EXPECT_FALSE(isChecker(exported.pixel(60, 79 - 20)));
}

} // namespace
