#include "Platform/WindowServer/WindowServer.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QMenu>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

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

    // Listed, and its picture on the server the one it draws, once the server has the menu's paint.
    std::optional<platform::WindowInfo> listed;
    QImage picture;
    QImage drawn;
    int wrong = -1;
    testsupport::spinUntil([&] {
        const QList<platform::WindowInfo> windows =
            server->windowList(platform::kWindowListOptionOnScreenOnly);
        const auto found =
            std::find_if(windows.begin(), windows.end(), [&](const platform::WindowInfo &window) {
                return window.windowNumber == uint32_t(menu.winId()) ||
                       window.frameWindow == uint32_t(menu.winId());
            });
        if (found == windows.end())
            return false;
        listed = *found;
        picture = server->windowsImage({*found}, QRectF(), platform::kWindowImageDefault);
        drawn = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (picture.size() != drawn.size())
            return false;
        wrong = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                wrong += (picture.pixel(x, y) | 0xff000000u) != (drawn.pixel(x, y) | 0xff000000u);
        }
        return wrong == 0;
    });
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->isMenu);
    EXPECT_EQ(listed->bounds.topLeft(), QPointF(200, 150));
    EXPECT_EQ(listed->bounds.size(), QSizeF(menu.size()));
    ASSERT_EQ(picture.size(), drawn.size());
    EXPECT_EQ(wrong, 0);
}
