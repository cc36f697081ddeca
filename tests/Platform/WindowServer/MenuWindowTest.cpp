#include "Platform/WindowServer/WindowServer.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QMenu>
#include <QWindow>
#include <gtest/gtest.h>

// A real Qt menu is an X window of this program (its widgets run on its own Xvfb).
static const bool kOnXvfb = testsupport::requestQtOnXvfb();

// An open menu of a Qt program is listed as a menu (an override-redirect window of a menu type) and its
// window picture is the menu as Qt drew it.
TEST(MenuWindowTest, AnOpenQtMenuIsListedAsAMenuWithItsPixels)
{
    ASSERT_TRUE(kOnXvfb && testsupport::qtXvfb());
    const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
    ASSERT_TRUE(server);
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.addAction(QStringLiteral("Paste"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Capture"));
    menu.popup(QPoint(200, 150));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return menu.windowHandle() && menu.windowHandle()->isExposed(); }));
    testsupport::spinUntil([] { return false; }, 200);

    const QList<platform::WindowInfo> windows = server->windowList(platform::kWindowListOptionOnScreenOnly);
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const platform::WindowInfo &window) {
        return window.windowNumber == uint32_t(menu.winId()) || window.frameWindow == uint32_t(menu.winId());
    });
    ASSERT_NE(found, windows.end());
    EXPECT_TRUE(found->isMenu);
    EXPECT_EQ(found->bounds.topLeft(), QPointF(200, 150));
    EXPECT_EQ(found->bounds.size(), QSizeF(menu.size()));

    const QImage picture = server->windowsImage({*found}, QRectF(), platform::kWindowImageDefault);
    const QImage drawn = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(picture.size(), drawn.size());
    int wrong = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            wrong += (picture.pixel(x, y) | 0xff000000u) != (drawn.pixel(x, y) | 0xff000000u);
    }
    EXPECT_EQ(wrong, 0);
}
