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
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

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
        area.resize(1000, 700);
        auto *view = new RKEditorView(&controller);
        area.setWidget(view);
        area.show();
        controller.changeZoomTo(percent);
        if (!testsupport::spinUntil(
                [&] { return area.windowHandle() && area.windowHandle()->isExposed(); })) {
            std::printf("%g %%: the window was never exposed\n", percent);
            return 1;
        }
        testsupport::spinUntil([] { return false; }, 300);
        const QImage shot = area.screen()->grabWindow(area.winId()).toImage();
        const QImage render = document->getImageWithType(1);
        const auto transform = view->imageTransform();
        if (shot.isNull() || render.isNull() || !transform) {
            std::printf("%g %%: no screenshot, render or image transform\n", percent);
            return 1;
        }
        // Image points: the box's centre, the canvas beside it, a point near the bottom-left corner.
        for (const QPointF point : {QPointF(300, 220), QPointF(100, 100), QPointF(10, 10)}) {
            const QPoint widget = view->widgetPointFromView(transform->map(point)).toPoint();
            const QPoint inWindow = view->mapTo(&area, widget);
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

} // namespace

TEST(EditorWindow, AScreenshotOfTheEditorShowsTheDocumentAtEveryZoom)
{
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server->displayName());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                testsupport::childProcessArguments(QStringLiteral("editor-window")));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}
