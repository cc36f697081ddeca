#include "Platform/WindowServer/WindowReadyMark.h"
#include "Platform/WindowServer/InputGrab.h"
#include "support/TestSupport.h"
#include "support/WindowReady.h"
#include "support/XvfbServer.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

// The marks are read from the X server, as a test driving another program reads them: this program's
// widgets are X windows on its own Xvfb (no window manager: the program gives itself the focus).
static const bool kOnXvfb = testsupport::requestQtOnXvfb();

namespace {

QString display()
{
    return testsupport::qtXvfb()->displayName();
}

uint32_t markOf(QWidget &widget)
{
    return testsupport::readyMark(display(), uint32_t(widget.winId()));
}

// A window with a button in a layout, shown and given the focus.
std::unique_ptr<QWidget> focusedWindow(const QString &title)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    window->setGeometry(50, 50, 300, 200);
    window->show();
    window->activateWindow();
    return window;
}

// Gives the keyboard focus to a window of another client, as a click into another program does.
void focusAnotherProgram(uint32_t *other)
{
    testsupport::XvfbServer *x = testsupport::qtXvfb();
    testsupport::XvfbServer::Window window;
    window.rect = QRect(600, 400, 100, 100);
    window.pixel = [](int, int) { return qRgb(0, 0, 0); };
    *other = x->createWindow(window);
    xcb_set_input_focus(x->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, *other, XCB_CURRENT_TIME);
    x->sync();
}

} // namespace

TEST(WindowReadyMarkTest, TheWindowThatTakesTheInputCarriesTheMark)
{
    ASSERT_TRUE(kOnXvfb && testsupport::qtXvfb());
    platform::markWindowsReadyForInput();
    auto window = focusedWindow(QStringLiteral("Marked"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return markOf(*window) == 1; })) << markOf(*window);
    // Found by its title from outside, and only once it is laid out: its button stands in its place.
    const testsupport::ShownWindow shown =
        testsupport::waitForReadyWindow(display(), QStringLiteral("Marked"), QString(), 20000);
    EXPECT_EQ(shown.id, uint32_t(window->winId()));
    EXPECT_FALSE(window->findChild<QPushButton *>()->geometry().isEmpty());
    // The field given the keys is named by its place, the other one is not.
    auto *first = new QLineEdit(window.get());
    auto *second = new QLineEdit(window.get());
    window->layout()->addWidget(first);
    window->layout()->addWidget(second);
    second->setFocus();
    const auto centreOf = [](QWidget *field) { return field->mapToGlobal(field->rect().center()); };
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return testsupport::focusIsAt(display(), shown.id, centreOf(second)); }));
    EXPECT_FALSE(testsupport::focusIsAt(display(), shown.id, centreOf(first)));
    first->setFocus();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return testsupport::focusIsAt(display(), shown.id, centreOf(first)); }));

    struct Step {
        const char *what;
        std::function<void()> act;
        std::function<bool()> window; // whether the window has the mark after the step
        std::function<void()> undo;
        uint32_t countAfterUndo;
    };
    QMenu menu;
    menu.addAction(QStringLiteral("First"));
    uint32_t other = 0;
    std::unique_ptr<QWidget> overlay;
    std::unique_ptr<platform::InputGrab> grab;
    const Step steps[] = {
        {"an open menu takes the keys from its window",
         [&] { menu.popup(window->mapToGlobal(QPoint(10, 10))); },
         [&] { return menu.isVisible() && markOf(menu) > 0; }, [&] { menu.close(); }, 2},
        {"another program's window takes the focus", [&] { focusAnotherProgram(&other); },
         [&] { return other != 0; },
         [&] {
             testsupport::XvfbServer *x = testsupport::qtXvfb();
             x->destroyWindow(other);
             // Back to this window, as a click into it gives the focus. Its own request could be
             // refused: the server takes no focus change stamped earlier than the last one, and this
             // program stamps its request with the last time it heard from the server.
             xcb_set_input_focus(x->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, uint32_t(window->winId()),
                                 XCB_CURRENT_TIME);
             x->sync();
         },
         3},
        {"a window holding the keyboard and the pointer takes them",
         [&] {
             overlay = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                              Qt::X11BypassWindowManagerHint);
             overlay->setGeometry(0, 0, 200, 200);
             overlay->show();
             testsupport::spinUntil([&] { return overlay->windowHandle()->isExposed(); });
             grab = std::make_unique<platform::InputGrab>(overlay->windowHandle());
         },
         [&] { return grab->isHeld() && markOf(*overlay) > 0; },
         [&] {
             grab.reset();
             overlay.reset();
         },
         4},
        {"a hidden window takes nothing", [&] { window->hide(); }, [] { return true; },
         [&] {
             window->show();
             window->activateWindow();
         },
         5},
        {"a window whose views still slide into their places takes nothing",
         [&] { platform::setWindowArranging(window->windowHandle(), true); }, [] { return true; },
         [&] { platform::setWindowArranging(window->windowHandle(), false); }, 6},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(testsupport::spinUntil([&] { return step.window() && markOf(*window) == 0; }));
        step.undo();
        EXPECT_TRUE(testsupport::spinUntil([&] { return markOf(*window) == step.countAfterUndo; }))
            << markOf(*window);
    }
}
