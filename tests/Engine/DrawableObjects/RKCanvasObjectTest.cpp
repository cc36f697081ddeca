#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <gtest/gtest.h>

using platform::Color;

namespace {

std::shared_ptr<RKCanvasObject> canvasOf(QRectF rect)
{
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    canvas->setCanvasRect(rect);
    canvas->setRotatebleWithKnobs(kNotRotatable);
    return canvas;
}

// Counts the two resize notifications while it lives.
struct ResizeCounter {
    ResizeCounter()
    {
        auto &centre = platform::NotificationCenter::defaultCenter();
        centre.addObserver(
            kCanvasResizedNotificationKey, nullptr, [this](const auto &) { ++resized; }, this);
        centre.addObserver(
            kCanvasDidResizeNotificationKey, nullptr, [this](const auto &) { ++didResize; }, this);
    }
    ~ResizeCounter() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    int resized = 0;
    int didResize = 0;
};

} // namespace

TEST(RKCanvasObject, CanvasRectangleIsRoundedDownAtItsOrigin)
{
    struct Case {
        QPointF location;
        QSizeF size;
        QRectF rect;
    };
    const Case cases[] = {{{50.5, 40.5}, {101, 81}, {0, 0, 101, 81}},
                          {{100, 100}, {51, 51}, {74, 74, 51, 51}},
                          {{0, 0}, {10.5, 3}, {-6, -2, 10.5, 3}}};
    for (const Case &c : cases) {
        auto canvas = canvasOf(QRectF(0, 0, 1, 1));
        canvas->RKCommonStyles::moveToLocation(c.location);
        canvas->RKCommonStyles::setSize(c.size);
        EXPECT_EQ(canvas->getCanvasRect(), c.rect);
    }
}

TEST(RKCanvasObject, CannotBeDraggedAndReportsItsInside)
{
    auto canvas = canvasOf(QRectF(0, 0, 200, 100));
    canvas->moveBy(QPointF(30, 30));
    EXPECT_EQ(canvas->location(), QPointF(100, 50));
    EXPECT_EQ(canvas->hitTest(QPointF(100, 50)), kHitCanvas);
    EXPECT_EQ(canvas->hitTest(QPointF(200, 100)), kHitResizeKnob);
    EXPECT_EQ(canvas->hitTest(QPointF(500, 500)), kHitNone);
    EXPECT_EQ(canvas->hitTest(QPointF(214, 114)), kHitNone); // no rotation zones
}

TEST(RKCanvasObject, ResizeBelowOnePointIsRefused)
{
    auto undo = std::make_shared<RKUndoManager>();
    undo->setGroupsByEvent(false);
    auto canvas = canvasOf(QRectF(0, 0, 100, 100));
    canvas->setCurrentUndoManager(undo);
    ResizeCounter counter;
    EXPECT_FALSE(canvas->resizeFromPoint(QPointF(100, 100), QPointF(1, 50), QPointF(), 1));
    EXPECT_EQ(canvas->size(), QSizeF(100, 100));
    EXPECT_EQ(canvas->location(), QPointF(50, 50));
    EXPECT_EQ(counter.resized, 1);

    EXPECT_TRUE(canvas->resizeFromPoint(QPointF(100, 100), QPointF(120, 90), QPointF(), 1));
    EXPECT_EQ(canvas->size(), QSizeF(120, 90));
    EXPECT_EQ(counter.resized, 2);
}

TEST(RKCanvasObject, NotificationsOfSizeChanges)
{
    auto undo = std::make_shared<RKUndoManager>();
    undo->setGroupsByEvent(false);
    auto canvas = canvasOf(QRectF(0, 0, 100, 100));
    canvas->setCurrentUndoManager(undo);
    {
        ResizeCounter counter;
        canvas->setCanvasRect(QRectF(0, 0, 300, 200));
        EXPECT_EQ(counter.resized + counter.didResize, 0);
    }
    ResizeCounter counter;
    undo->beginUndoGrouping();
    canvas->setSize(QSizeF(50, 50));
    undo->endUndoGrouping();
    EXPECT_EQ(counter.didResize, 1);
    EXPECT_EQ(counter.resized, 0);
    undo->undo();
    EXPECT_EQ(canvas->size(), QSizeF(300, 200));
    EXPECT_EQ(counter.didResize, 2);
    EXPECT_EQ(counter.resized, 1);
    canvas->updateSize(QSizeF(10, 10));
    EXPECT_EQ(counter.resized, 2);
    EXPECT_EQ(counter.didResize, 3);
}

TEST(RKCanvasObject, SelectedObjectsRedrawWhenTheCanvasChanges)
{
    auto container = std::make_shared<RKAnnotationsContainer>();
    auto layer = std::make_shared<RKBaseLayer>();
    auto selection = std::make_shared<RKBaseLayer>();
    auto canvas = canvasOf(QRectF(0, 0, 100, 100));
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, layer, selection);
    shape->initializeShapeWithRect(QRectF(300, 300, 10, 10));
    container->addObject(canvas);
    container->addObject(shape);
    container->addToSelection(shape);
    canvas->setAnnotationProvider(container);
    layer->validate();
    canvas->setSize(QSizeF(120, 120));
    EXPECT_TRUE(layer->dirtyRect().contains(QPointF(305, 305)));
    canvas->unload();
    layer->validate();
    canvas->setSize(QSizeF(130, 130));
    EXPECT_FALSE(layer->isDirty());
}

TEST(RKCanvasObject, UndoingAColourChangeTellsTheColourPanel)
{
    auto undo = std::make_shared<RKUndoManager>();
    undo->setGroupsByEvent(false);
    auto canvas = canvasOf(QRectF(0, 0, 10, 10));
    canvas->changeColor(Color::whiteColor());
    canvas->setCurrentUndoManager(undo);
    QList<Color> panel;
    RKCanvasObject::setColorPanelHandler([&panel](const Color &color) { panel.append(color); });
    const Color red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    undo->beginUndoGrouping();
    canvas->changeColor(red);
    undo->endUndoGrouping();
    EXPECT_TRUE(panel.isEmpty());
    undo->undo();
    EXPECT_EQ(canvas->canvasColor(), Color::whiteColor());
    ASSERT_EQ(panel.size(), 1);
    EXPECT_EQ(panel.first(), red);
    RKCanvasObject::setColorPanelHandler({});
}

TEST(RKCanvasObject, PaintsItsColourAndTheCheckerboard)
{
    auto canvas = canvasOf(QRectF(10, 10, 50, 50));
    canvas->setCanvasColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        canvas->drawInRect(QRectF(), context);
    }
    EXPECT_EQ(image.pixelColor(30, 99 - 30), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(80, 99 - 80).alpha(), 0);

    // A transparent canvas leaves what is beneath it.
    canvas->setCanvasColor(Color::clearColor());
    {
        platform::GraphicsContext context(&image);
        canvas->drawInRect(QRectF(), context);
    }
    EXPECT_EQ(image.pixelColor(30, 99 - 30), QColor(Qt::blue));

    QImage checker(64, 64, QImage::Format_ARGB32_Premultiplied);
    checker.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&checker);
        canvas->drawCheckerBoardInRect(QRectF(0, 0, 32, 64), context);
    }
    QSet<QRgb> colours;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 32; ++x)
            colours.insert(checker.pixel(x, y));
        EXPECT_EQ(qAlpha(checker.pixel(40, y)), 0);
    }
    EXPECT_GE(colours.size(), 2);
    EXPECT_FALSE(colours.contains(qRgba(0, 0, 0, 0)));
}

TEST(RKCanvasObject, CopyAndBindableKeys)
{
    auto canvas = canvasOf(QRectF(0, 0, 40, 30));
    EXPECT_EQ(canvas->bindableKeyPaths().last(), QStringLiteral("canvasColor"));
    auto copy = canvas->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::static_pointer_cast<RKCanvasObject>(copy)->getCanvasRect(), QRectF(0, 0, 40, 30));
}
