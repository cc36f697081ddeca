// Every annotation kind shows on the canvas as the document itself renders it.
#include "EditorViewFixture.h"

#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKLineObject.h"

namespace {

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

class RKEditorKindsTest : public RKEditorViewTest {
protected:
    void SetUp() override
    {
        RKEditorViewTest::SetUp();
        RKAnnotationList objects;
        for (int32_t type = kShapeRectangle; type <= kShapeParallelogram; ++type)
            objects.append(RKShapeKinds::shapeOfType(type, nullptr, nullptr));
        QImage picture(24, 18, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(20, 160, 40));
        objects.append(document->getImageObjectFromCIImage(picture, QStringLiteral("Picture")));
        // A row of them along the canvas, in colours the white canvas does not have.
        double x = 20;
        for (const auto &object : objects) {
            object->moveToLocation({x, 120});
            object->setSize({24, 18});
            if (auto *shape = dynamic_cast<RKShapeObject *>(object.get()))
                shape->setProperties(
                    {{kFillStyleKey, 2},
                     {kStyleKey, 1},
                     {kSolidColorKey,
                      QVariant::fromValue(platform::Color::colorWithDeviceRed(0.1, 0.2, 0.8, 1))},
                     {kStrokeColorKey,
                      QVariant::fromValue(platform::Color::colorWithDeviceRed(0.8, 0.1, 0.1, 1))},
                     {kStrokeKey, 4}});
            document->annotationContainer()->addObject(object);
            x += 30;
        }
        // Lines and arrows as the user draws them: with their tools, dragged on the canvas.
        const auto widgetAt = [&](QPointF imagePoint) {
            return view->widgetPointFromView(view->imageTransform()->map(imagePoint));
        };
        for (const char *tool : {"1003", "1008"}) {
            engine->executeAction(QString::fromLatin1(tool));
            const double left = tool[3] == '3' ? 40 : 200;
            send(QEvent::MouseButtonPress, widgetAt({left, 200}), Qt::LeftButton);
            send(QEvent::MouseMove, widgetAt({left + 60, 230}), Qt::LeftButton);
            send(QEvent::MouseMove, widgetAt({left + 120, 260}), Qt::LeftButton);
            send(QEvent::MouseButtonRelease, widgetAt({left + 120, 260}), Qt::NoButton);
            // No panel styles the new line here; it gets a visible stroke as a panel change would give it.
            if (auto *line =
                    dynamic_cast<RKLineObject *>(document->annotationContainer()->lastObject().get()))
                line->setProperties(
                    {{kStrokeColorKey,
                      QVariant::fromValue(platform::Color::colorWithDeviceRed(0.8, 0.1, 0.1, 1))},
                     {kStrokeWidthKey, 4.0f}});
        }
        engine->executeAction(QStringLiteral("3001"));
        engine->setSelection(nullptr);
        for (const auto &object : document->annotationContainer()->objectEnumerator()) {
            // Kinds without an outline of their own draw nothing, in the document as on the canvas.
            if (object->transformedPath().bounds().width() > 4 && object != box &&
                object->className() != QStringLiteral("RKCanvasObject") && object != document->getbaseImage())
                kinds.append(object);
        }
    }
    RKAnnotationList kinds;
};

TEST_F(RKEditorKindsTest, EachKindIsDrawnWhereTheDocumentDrawsIt)
{
    // Two lines, one arrow (each with its kind's class), the shapes with an outline and the picture.
    EXPECT_GE(kinds.size(), 9);
    const QImage render = document->getImageWithType(1);
    for (const double percent : {100.0, 200.0}) {
        controller.setImageScaleFactor(percent);
        view->resize(int(600 * percent / 100), int(400 * percent / 100));
        const QImage shot = view->grab().toImage();
        const QTransform toView = *view->imageTransform();

        for (const auto &kind : kinds) {
            int drawn = 0;
            int differing = 0;
            const QRect bounds = kind->transformedPath().bounds().toAlignedRect().adjusted(-2, -2, 2, 2);
            for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
                for (int x = bounds.left(); x <= bounds.right(); ++x) {
                    if (!QRect(1, 1, render.width() - 2, render.height() - 2)
                             .contains(x, render.height() - 1 - y))
                        continue;
                    const QColor expected = render.pixelColor(x, render.height() - 1 - y);
                    if (near(expected, Qt::white))
                        continue;
                    // Zoomed in, edges are antialiased afresh: only the insides of strokes and fills compare.
                    const int row = render.height() - 1 - y;
                    const bool inside = render.pixel(x - 1, row) == render.pixel(x, row) &&
                                        render.pixel(x + 1, row) == render.pixel(x, row) &&
                                        render.pixel(x, row - 1) == render.pixel(x, row) &&
                                        render.pixel(x, row + 1) == render.pixel(x, row);
                    if (percent != 100.0 && !inside)
                        continue;
                    ++drawn;
                    // The pixel's centre, in the widget.
                    const QPointF at = view->widgetPointFromView(toView.map(QPointF(x + 0.5, y + 0.5)));
                    const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
                    if (!near(shot.pixelColor(pixel), expected))
                        ++differing;
                }
            }
            EXPECT_GT(drawn, 0) << kind->className().toStdString() << " draws nothing at " << percent << " %";
            // Antialiased edges may differ by a step; the inside must not.
            EXPECT_LE(differing, drawn / 5) << kind->className().toStdString() << " at " << percent << " %";
        }
    }
    controller.setImageScaleFactor(100);
}

} // namespace
