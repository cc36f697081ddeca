#include "Engine/RKSelectionView.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventHandler.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Paints a red square at global (1440, 0) to (1450, 10) and remembers the rectangles it was asked for.
class SquareDelegate : public RKSelectionViewDelegate {
public:
    QList<QRectF> asked;
    std::optional<QCursor> cursor;
    QRectF cursorRect;
    void drawRect(const QRectF &rect, RKSelectionView *, platform::GraphicsContext &context) override
    {
        asked.append(rect);
        context.setFillColor(platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
        context.fillRect(QRectF(1440, 0, 10, 10));
    }
    std::optional<QCursor> currentCursor() const override { return cursor; }
    QRectF activeCursorRectangle() const override { return cursorRect; }
};

class EventLog : public RKEventHandler {
public:
    QString className() const override { return QStringLiteral("EventLog"); }
    QList<QPointF> downs;
    QList<uint16_t> keys;
    void mouseDown(const RKEvent &event) override { downs.append(event.locationInWindow()); }
    void keyDown(const RKEvent &event) override { keys.append(event.keyCode()); }
};

TEST(RKSelectionViewTest, DrawsAndMarksShiftedByItsScreensOrigin)
{
    SquareDelegate delegate;
    RKSelectionView view(QRect(0, 0, 100, 60));
    view.setViewDelegate(&delegate);
    view.setTranslation({1440, 0});
    ASSERT_TRUE(RKSelectionView::usesTranslation());
    const QImage picture = view.grab().toImage();
    ASSERT_FALSE(delegate.asked.isEmpty());
    EXPECT_EQ(delegate.asked.last().topLeft(), QPointF(1440, 0));
    // What the delegate drew at global x = 1440 is at the view's left edge, at its bottom.
    EXPECT_EQ(QColor(picture.pixel(2, 57)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(picture.pixel(20, 57)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(2, 30)), 0);
}

TEST(RKSelectionViewTest, EventsGoToTheEventDelegateAndLocationsAreGlobal)
{
    RKSelectionView view(QRect(0, 0, 100, 60));
    auto log = std::make_shared<EventLog>();
    // Without a delegate the events are dropped.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), QPointF(10, 20),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    view.setMEventHandlingDelgate(log);
    QCoreApplication::sendEvent(&view, &press);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &escape);
    // View coordinates are y up from the bottom edge.
    EXPECT_EQ(log->downs, (QList<QPointF>{{10, 40}}));
    EXPECT_EQ(log->keys, (QList<uint16_t>{kEscapeKeyCode}));
    EXPECT_EQ(view.convertPointFromView({3, 4}, nullptr), RKSelectionView::globalMouseLocation());
    EXPECT_EQ(view.convertPointFromView({3, 4}, &view), QPointF(3, 4));
    log.reset();
    QCoreApplication::sendEvent(&view, &press);
}

TEST(RKSelectionViewTest, TheDelegatesCursorCoversTheViewForTheZeroRectangle)
{
    SquareDelegate delegate;
    RKSelectionView view(QRect(0, 0, 100, 60));
    view.resetCursorRects();
    EXPECT_FALSE(view.testAttribute(Qt::WA_SetCursor));
    view.setViewDelegate(&delegate);
    delegate.cursor = QCursor(Qt::CrossCursor);
    view.resetCursorRects();
    EXPECT_TRUE(view.testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    delegate.cursor.reset();
    view.resetCursorRects();
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

// The child of the test below, on its X server: one overlay window per screen, each filled by a
// selection view whose translation is its screen's origin. Prints what it made.
int makeOneOverlayPerScreen()
{
    QList<std::shared_ptr<QWidget>> windows;
    for (QScreen *screen : QGuiApplication::screens()) {
        auto window = std::make_shared<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window->setAttribute(Qt::WA_TranslucentBackground);
        window->setGeometry(screen->geometry());
        auto *view = new RKSelectionView(QRect(QPoint(0, 0), screen->geometry().size()), window.get());
        view->setTranslation(RKSelectionView::translationForScreen(screen));
        window->show();
        windows.append(window);
    }
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (const auto &window : windows) {
        const auto *view = window->findChild<RKSelectionView *>();
        const QRect frame = window->geometry();
        std::printf("OVERLAY %d %d %d %d VIEW %d %d TRANSLATION %g %g\n", frame.x(), frame.y(), frame.width(),
                    frame.height(), view->width(), view->height(), view->translation().x(),
                    view->translation().y());
    }
    std::fflush(stdout);
    return 0;
}

const bool kOverlayChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("selection-view-overlays"), makeOneOverlayPerScreen);

TEST(RKSelectionViewScreens, OneOverlayCoversEachScreenOfTwoMonitors)
{
    auto x = testsupport::XvfbServer::start({QSize(2560, 900), true});
    ASSERT_TRUE(x);
    // The main display on the right, a lower one to its left.
    ASSERT_TRUE(x->setMonitors({{QStringLiteral("left"), QRect(0, 300, 1280, 600), false},
                                {QStringLiteral("main"), QRect(1280, 0, 1280, 800), true}}));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x->displayName());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                testsupport::childProcessArguments(QStringLiteral("selection-view-overlays")));
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
    QStringList overlays;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("OVERLAY")))
            overlays.append(line.trimmed());
    }
    overlays.sort();
    EXPECT_EQ(overlays,
              (QStringList{QStringLiteral("OVERLAY 0 300 1280 600 VIEW 1280 600 TRANSLATION -1280 -100"),
                           QStringLiteral("OVERLAY 1280 0 1280 800 VIEW 1280 800 TRANSLATION 0 0")}))
        << output.toStdString();
}

} // namespace
