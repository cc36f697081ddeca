#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Platform/Graphics/Color.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Counts the paints a widget gets, so that a screenshot waits for the paint it must show.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

// The child of the test below, on its X server: a real window with the canvas, whose screenshot must
// show what the document itself renders. Its answer is the number of points that differ, or 1 when the
// window never showed.
int showTheEditorAndCompare()
{
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(240, 240, 240));
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->moveToLocation({300, 220});
    shape->setSize({80, 50});
    shape->setProperties(
        {{kFillStyleKey, 2},
         {kStyleKey, 1},
         {kSolidColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(0.9, 0.1, 0.1, 1))},
         {kStrokeKey, 0}});
    document->annotationContainer()->addObject(shape);
    RKEngine::sharedEngine()->setActiveDocument(document);

    int failures = 0;
    for (const double percent : {100.0, 200.0, 50.0}) {
        RKEditorViewController controller;
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        // The same device pixels on either screen, within the X server's 1280 x 800.
        const double ratio = qApp->devicePixelRatio();
        area.resize(int(1000 / ratio), int(700 / ratio));
        auto *view = new RKEditorView(&controller);
        PaintCounter painted(view);
        area.setWidget(view);
        area.show();
        controller.changeZoomTo(percent);
        if (!testsupport::spinUntil(
                [&] { return area.windowHandle() && area.windowHandle()->isExposed(); })) {
            std::printf("%g %%: the window was never exposed\n", percent);
            return 1;
        }
        if (!testsupport::spinUntil([&] { return painted.paints > 0; })) {
            std::printf("%g %%: the canvas was never painted\n", percent);
            return 1;
        }
        const QImage shot = area.screen()->grabWindow(area.winId()).toImage();
        const QImage render = document->getImageWithType(1);
        const auto transform = view->imageTransform();
        if (shot.isNull() || render.isNull() || !transform) {
            std::printf("%g %%: no screenshot, render or image transform\n", percent);
            return 1;
        }
        // At 100 % one image pixel covers one device pixel, also on a high-density screen.
        const double density = shot.devicePixelRatio();
        const double across = (view->widgetPointFromView(transform->map(QPointF(110, 10))) -
                               view->widgetPointFromView(transform->map(QPointF(10, 10))))
                                  .x() *
                              density;
        if (std::abs(across - percent) > 1.0 || controller.isContentViewInRetina() != (density >= 2.0)) {
            std::printf("%g %%: 100 image pixels cover %g device pixels at a ratio of %g\n", percent, across,
                        density);
            ++failures;
        }
        // Image points: the box's centre, the canvas beside it, a point near the bottom-left corner.
        for (const QPointF point : {QPointF(300, 220), QPointF(100, 100), QPointF(10, 10)}) {
            const QPoint widget = view->widgetPointFromView(transform->map(point)).toPoint();
            const QPoint inWindow = (QPointF(view->mapTo(&area, widget)) * density).toPoint();
            const QColor seen = shot.pixelColor(inWindow);
            // The render is a picture: its first row is the top of the canvas.
            const QColor expected = render.pixelColor(int(point.x()), render.height() - 1 - int(point.y()));
            if (!near(seen, expected)) {
                std::printf("%g %%: at %g,%g %s vs %s\n", percent, point.x(), point.y(),
                            qPrintable(seen.name()), qPrintable(expected.name()));
                ++failures;
            }
        }
    }
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
    return failures;
}

const bool kEditorChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("editor-window"), showTheEditorAndCompare);

// The second child: one window, a patterned document, every zoom step in and back out, the fit and a
// scroll, each screenshot compared with the document's own render at points the window shows. Its answer
// is the number of differences, or 1 when the window never showed.
int walkTheZoomSteps()
{
    // Each pixel its own colour, so a canvas shown in the wrong place shows the wrong colours.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 255 / 399, y * 255 / 299, 128));
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    RKEngine::sharedEngine()->setActiveDocument(document);
    const QImage render = document->getImageWithType(1);

    RKEditorViewController controller;
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.resize(700, 500);
    auto *view = new RKEditorView(&controller);
    PaintCounter painted(view);
    area.setWidget(view);
    area.show();
    if (!testsupport::spinUntil([&] { return area.windowHandle() && area.windowHandle()->isExposed(); })) {
        std::printf("the window was never exposed\n");
        return 1;
    }
    controller.loadDocument(document, 0);
    int failures = 0;
    int paintsShown = 0;
    const auto compare = [&](const QString &label) {
        // The paint of the new step, when the step changed what shows (a fit may change nothing).
        testsupport::spinUntil([&] { return painted.paints > paintsShown; }, 2000);
        QCoreApplication::processEvents();
        paintsShown = painted.paints;
        const QImage shot = area.screen()->grabWindow(area.winId()).toImage();
        const auto transform = view->imageTransform();
        if (shot.isNull() || !transform) {
            std::printf("%s: no screenshot or image transform\n", qPrintable(label));
            ++failures;
            return;
        }
        // The part of the canvas the window shows, in the view's pixels.
        const QRectF canvas = QRectF(view->widgetPointFromView(transform->map(QPointF(0, 0))),
                                     view->widgetPointFromView(transform->map(QPointF(400, 300))))
                                  .normalized();
        const QRectF shown = canvas.intersected(QRectF(view->visibleRegion().boundingRect()));
        if (shown.width() < 4 || shown.height() < 4) {
            std::printf("%s: no canvas in the window\n", qPrintable(label));
            ++failures;
            return;
        }
        for (const QPointF fraction : {QPointF(0.5, 0.5), QPointF(0.2, 0.3), QPointF(0.8, 0.7)}) {
            const QPointF widget(shown.left() + shown.width() * fraction.x(),
                                 shown.top() + shown.height() * fraction.y());
            const QPointF image = transform->inverted().map(view->viewPointFromWidget(widget));
            const QPoint inWindow = view->mapTo(&area, widget.toPoint());
            const QColor seen = shot.pixelColor(inWindow);
            const QColor expected = render.pixelColor(
                std::clamp(int(image.x()), 0, 399), std::clamp(render.height() - 1 - int(image.y()), 0, 299));
            if (!near(seen, expected)) {
                std::printf("%s: at %g,%g %s vs %s\n", qPrintable(label), image.x(), image.y(),
                            qPrintable(seen.name()), qPrintable(expected.name()));
                ++failures;
            }
        }
    };
    const auto &steps = RKEditorViewController::zoomValues();
    const auto expectStep = [&](size_t step) {
        const QString label = QString::asprintf("step %zu (%g %%)", step, double(steps[step]));
        if (controller.imageScaleFactor() != double(steps[step])) {
            std::printf("%s: the zoom is %g %%\n", qPrintable(label), controller.imageScaleFactor());
            ++failures;
        }
        compare(label);
    };
    controller.setZoomRatio(0);
    expectStep(0);
    for (size_t step = 1; step < steps.size(); ++step) {
        controller.zoomIn();
        expectStep(step);
    }
    for (size_t step = steps.size() - 1; step-- > 0;) {
        controller.zoomOut();
        expectStep(step);
    }
    controller.zoomToFit();
    // 400 x 300 in 700 x 500 fits at its own size or larger.
    if (controller.imageScaleFactor() < 100.0) {
        std::printf("fit: %g %%\n", controller.imageScaleFactor());
        ++failures;
    }
    compare(QStringLiteral("fit"));
    // Zoomed in and scrolled to the far corner and half way back.
    controller.changeZoomTo(400);
    for (const double part : {1.0, 0.5}) {
        QScrollBar *across = area.horizontalScrollBar();
        QScrollBar *down = area.verticalScrollBar();
        if (across->maximum() == 0 || down->maximum() == 0) {
            std::printf("400 %%: nothing to scroll\n");
            ++failures;
            break;
        }
        across->setValue(int(across->maximum() * part));
        down->setValue(int(down->maximum() * part));
        compare(QStringLiteral("scrolled %1").arg(part));
    }
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
    return failures;
}

const bool kZoomWalkRegistered =
    testsupport::registerChildProcess(QStringLiteral("editor-zoom-walk"), walkTheZoomSteps);

} // namespace

TEST(EditorWindow, AScreenshotOfTheEditorShowsTheDocumentAtEveryZoom)
{
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    // A standard screen, and one of twice the density.
    for (const char *scale : {"1", "2"}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), server->displayName());
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    testsupport::childProcessArguments(QStringLiteral("editor-window")));
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << "scale " << scale << ": " << output.toStdString();
    }
}

TEST(EditorWindow, EveryZoomStepInAndOutTheFitAndAScrollShowTheDocumentInPlace)
{
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server->displayName());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                testsupport::childProcessArguments(QStringLiteral("editor-zoom-walk")));
    ASSERT_TRUE(child.waitForFinished(180000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}
