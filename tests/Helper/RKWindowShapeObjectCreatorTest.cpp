// Picking windows for capture: the pending highlight over the window under the pointer, its info, and the
// click that hands it to the tool.
#include "Helper/RKWindowShapeObjectCreator.h"
#include "Capture/RKCaptureShapeObject.h"
#include "Engine/RKEvent.h"
#include "Helper/RKCaptureObjectDataSource.h"
#include "HelperScreenFixture.h"

namespace {

using Type = RKEvent::Type;

// The capture tool's part: it takes what the creator hands over and refuses a window it already holds.
class ChosenWindows : public RKCaptureObjectDataSource {
public:
    QString className() const override { return QStringLiteral("ChosenWindows"); }
    void addObject(const std::shared_ptr<RKDrawableObject> &object) override { chosen.append(object); }
    bool canCreateObject(const std::shared_ptr<RKDrawableObject> &object) const override
    {
        for (const auto &held : chosen) {
            if (held->getInfo().value(kWindowIDKey).toUInt() ==
                object->getInfo().value(kWindowIDKey).toUInt())
                return false;
        }
        return true;
    }
    QList<std::shared_ptr<RKDrawableObject>> chosen;
};

class RKWindowShapeObjectCreatorTest : public HelperScreenFixture {
protected:
    static constexpr int kHeight = 800;
    // The pointer moved to a root pixel and the overlay's event for it, in screen space (y up).
    void moveTo(RKWindowShapeObjectCreator &creator, QPoint root)
    {
        mX->movePointer(root);
        creator.mouseMoved(RKEvent(Type::MouseMoved, QPointF(root.x() + 0.5, kHeight - root.y() - 0.5)));
    }
    void click(RKWindowShapeObjectCreator &creator, QPoint root)
    {
        const QPointF at(root.x() + 0.5, kHeight - root.y() - 0.5);
        creator.mouseDown(RKEvent(Type::LeftMouseDown, at, 0, 1));
        creator.mouseUp(RKEvent(Type::LeftMouseUp, at, 0, 1));
    }
};

} // namespace

TEST_F(RKWindowShapeObjectCreatorTest, TheWindowUnderThePointerIsHighlightedAndAClickChoosesItOnce)
{
    start();
    testsupport::XvfbServer::Window notes;
    notes.rect = QRect(100, 100, 400, 300);
    notes.pixel = [](int x, int y) { return testsupport::patternPixel(x, y, 1); };
    notes.title = QStringLiteral("Notes");
    notes.wmClass = QStringLiteral("notes");
    const uint32_t window = mX->createWindow(notes);
    const uint32_t overlay = solidWindow(QRect(0, 0, 1280, 800), qRgb(0, 0, 0));
    ChosenWindows tool;
    RKWindowShapeObjectCreator creator(&tool);
    creator.setExcludedWindowIds({overlay});

    moveTo(creator, QPoint(150, 150));
    const auto pending = std::dynamic_pointer_cast<RKCaptureShapeObject>(creator.pendingObject());
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->isWindowObject());
    EXPECT_FALSE(pending->drawKnobOutside());
    // The window's frame, turned into screen space.
    EXPECT_EQ(pending->transformedPath().bounds(), QRectF(100, 400, 400, 300));
    EXPECT_EQ(pending->getInfo().value(kWindowIDKey).toUInt(), window);
    EXPECT_EQ(pending->getInfo().value(kListOption).toInt(), 8);
    EXPECT_EQ(pending->getInfo().value(kImageOption).toInt(), 0);
    EXPECT_EQ(pending->getInfo().value(kWindowTitle).toString(), QStringLiteral("Notes"));
    EXPECT_EQ(pending->getInfo().value(kAppName).toString(), QStringLiteral("notes"));
    // The highlight is outlined in grey.
    EXPECT_TRUE(pending->strokeCheck());

    click(creator, QPoint(150, 150));
    ASSERT_EQ(tool.chosen.size(), 1);
    EXPECT_EQ(tool.chosen.first(), pending);
    EXPECT_FALSE(creator.pendingObject());

    // The same window again: refused, nothing highlighted, and a click adds nothing.
    moveTo(creator, QPoint(200, 200));
    EXPECT_FALSE(creator.pendingObject());
    click(creator, QPoint(200, 200));
    EXPECT_EQ(tool.chosen.size(), 1);

    // Beside it only the excluded overlay lies: the display is chosen, with the walk's last window.
    moveTo(creator, QPoint(900, 600));
    ASSERT_TRUE(creator.pendingObject());
    const QVariantMap display = creator.pendingObject()->getInfo();
    EXPECT_EQ(display.value(kListOption).toInt(), 4);
    EXPECT_EQ(display.value(kWindowIDKey).toUInt(), overlay);
    EXPECT_EQ(display.value(kWindowTitle).toString(), QString());
    EXPECT_EQ(creator.pendingObject()->transformedPath().bounds(), QRectF(0, 0, 1280, 800));
    click(creator, QPoint(900, 600));
    EXPECT_EQ(tool.chosen.size(), 2);
}

TEST_F(RKWindowShapeObjectCreatorTest, NothingIsChosenBeforeAMoveAndEscapeDropsTheHighlight)
{
    start();
    patternWindow(QRect(100, 100, 400, 300), 1);
    ChosenWindows tool;
    RKWindowShapeObjectCreator creator(&tool);

    click(creator, QPoint(150, 150)); // no pending object at all
    creator.enterCreator();
    click(creator, QPoint(150, 150)); // a pending object never placed: still 1 × 1
    EXPECT_TRUE(tool.chosen.isEmpty());

    moveTo(creator, QPoint(150, 150));
    ASSERT_TRUE(creator.pendingObject());
    creator.keyDown(RKEvent::keyEvent(Type::KeyDown, kEscapeKeyCode));
    EXPECT_FALSE(creator.pendingObject());
    moveTo(creator, QPoint(160, 160));
    EXPECT_TRUE(creator.pendingObject());
}
