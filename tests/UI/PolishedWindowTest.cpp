/*
 * Drives a real PolishedWindow with Qt events and direct calls and checks what it reports back.
 * Key events are sent to a field inside the window and come out as RKEvent values through the
 * default notification center, while a close request comes out through a handler. Two pieces of
 * state outlive a single test, the center's observers and the application's "enabled" property, so
 * the tests that touch them undo their change before they end.
 */
#include "UI/PolishedWindow.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEvent.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKTextView.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct ZoomCase {
    double width;
    double height;
    bool zooms;
};

class PolishedWindowZoom : public ::testing::TestWithParam<ZoomCase> {};

} // namespace

TEST_P(PolishedWindowZoom, OnlyScreensLargerThan936By651LeaveRoomToZoom)
{
    const ZoomCase &c = GetParam();
    EXPECT_EQ(PolishedWindow::canZoomOnScreens(QRectF(0, 0, c.width, c.height)), c.zooms)
        << c.width << " x " << c.height;
}

// Both sides must be exceeded: 936 wide fails although 700 is high enough, and 651 high fails
// although 937 is wide enough. 937 by 652 is the smallest whole size that passes.
INSTANTIATE_TEST_SUITE_P(Sizes, PolishedWindowZoom,
                         ::testing::Values(ZoomCase{936, 700, false}, ZoomCase{937, 652, true},
                                           ZoomCase{937, 651, false}, ZoomCase{2560, 1440, true}));

TEST(PolishedWindow, EachModifierChangeInAnyViewIsAnnouncedOnceWithItsEvent)
{
    PolishedWindow window;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    window.setCentralWidget(content);
    // A view added after the window was made.
    auto *field = new QLineEdit;
    layout->addWidget(field);
    EXPECT_TRUE(field->hasMouseTracking()) << "views get mouse-moved events without asking";

    QList<RKEvent> events;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        kFlagsDidSetEventNotification, &window, [&events](const platform::Notification &notification) {
            // The notification carries the event under kEvent in its userInfo. The list is held by
            // reference, so the observer has to be removed before the list goes.
            events.append(notification.userInfo.value(kEvent).value<RKEvent>());
        });
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(field, &shiftDown);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(field, &shiftUp);
    // Shift is already up, so the letter changes no modifier and must add nothing to the list; the
    // count stays at 2.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(field, &letter);
    center.removeObserver(token);

    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).type(), RKEvent::Type::FlagsChanged);
    EXPECT_TRUE(events.at(0).hasModifier(kShiftKeyMask));
    EXPECT_FALSE(events.at(1).hasModifier(kShiftKeyMask));
    // The modifier went no further; the letter did.
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

TEST(PolishedWindow, NoMenuItemIsValidWhileTheApplicationIsSwitchedOff)
{
    PolishedWindow window;
    QAction item(QStringLiteral("Copy"));
    EXPECT_TRUE(window.validateMenuItem(&item));
    // The item itself is still enabled here, so the refusal can come from the application's
    // property alone.
    qApp->setProperty("enabled", false);
    EXPECT_FALSE(window.validateMenuItem(&item));
    qApp->setProperty("enabled", true);
    item.setEnabled(false);
    EXPECT_FALSE(window.validateMenuItem(&item));
    // An invalid QVariant removes the dynamic property, so later tests find it unset rather than
    // true.
    qApp->setProperty("enabled", QVariant());
}

TEST(PolishedWindow, ClosingAsksTheApplicationInsteadOfClosing)
{
    PolishedWindow window;
    int asked = 0;
    window.setCloseRequestHandler([&asked] { ++asked; });
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    // The event loop runs before the count is read, so a request that is posted rather than called
    // directly is counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
}

namespace {
// A field that keeps an editor of its own.
class RKTokenField : public QLineEdit {
    Q_OBJECT
};
} // namespace

TEST(PolishedWindow, EveryTextFieldSharesOneEditorButATokenFieldKeepsItsOwn)
{
    PolishedWindow window;
    QLineEdit first;
    QLineEdit second;
    RKTokenField tokens;
    RKTextView *editor = window.fieldEditor(false, &first);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(window.fieldEditor(true, &second), editor);
    EXPECT_EQ(window.fieldEditor(false, &tokens), nullptr);

    // Fields made in the window, at once or later, are handed the editor; a token field is not.
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    auto *atOnce = new QLineEdit(central);
    layout->addWidget(atOnce);
    window.show();
    QCoreApplication::processEvents();
    auto *later = new QLineEdit(central);
    auto *laterTokens = new RKTokenField();
    // RKTokenField declares no constructor that takes a parent, so it joins the window in a second
    // step, after it is fully built.
    laterTokens->setParent(central);
    layout->addWidget(later);
    layout->addWidget(laterTokens);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->serves(atOnce));
    EXPECT_TRUE(editor->serves(later));
    EXPECT_FALSE(editor->serves(laterTokens));
}

#include "PolishedWindowTest.moc"
