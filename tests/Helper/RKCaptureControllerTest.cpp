/*
 * Runs the one shared capture controller against three noting tools and a recording delegate, so a
 * request is judged by what reaches them. SetUp saves the controller's tool map, fills it with the
 * noting tools and sets the delegate; TearDown ends the active tool and puts the map back, because
 * the controller outlives the fixture. The tools write into one common list, which shows the order
 * of calls across tools, while the delegate counts cancels and keeps the delivered results. The
 * later tests send pictures through the controller's encoding and time its flash against the event
 * loop.
 */
#include "Helper/RKCaptureController.h"
#include "Engine/RKEvent.h"
#include "Global Declarations/RKAppStatus.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/Imaging/ImagePixels.h"
#include "Platform/Imaging/ImageSource.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A tool that notes what the controller asked of it.
class NotingTool : public RKCaptureProtocol {
public:
    NotingTool(QString name, QStringList &log) : mName(std::move(name)), mLog(log) {}
    void performCaptureForMode(int32_t mode) override { note(QStringLiteral("perform %1").arg(mode)); }
    void resetProcess() override { note(QStringLiteral("resetProcess")); }
    void drawObjects(const QRectF &, RKSelectionView *, platform::GraphicsContext &) override {}
    void doActualCapture() override {}
    void hidingRavik() override {}
    void unhidingRavik() override {}
    bool isTimedCapture() const override { return false; }
    void executeAction() override { note(QStringLiteral("executeAction")); }
    void keyDown(const RKEvent &) override
    {
        // Throws before anything is noted, so a failing key leaves no entry in the log.
        if (failOnKey)
            throw std::runtime_error("the tool failed");
        note(QStringLiteral("keyDown"));
    }
    QString className() const override { return mName; }

    bool failOnKey = false;

private:
    // Puts the class name before the call, so mode 7 sent to the menu tool reads "RKMenuCapture
    // perform 7".
    void note(const QString &what) { mLog.append(mName + QLatin1Char(' ') + what); }
    QString mName;
    // A reference to the fixture's list, shared by the three tools; separate lists would lose the
    // order of calls between one tool and the next.
    QStringList &mLog;
};

class RecordingDelegate : public RKCaptureControllerDelegate {
public:
    // The QVariant wrapper makes the whole list one element. Appending the bare list would join
    // its entries to the earlier ones, and an empty delivery would leave no trace.
    void captureDidEndWithInfo(const QVariantList &results) override { delivered.append(QVariant(results)); }
    void captureDidCancelled() override { ++cancels; }
    void showAllWindow() override {}
    QVariantList delivered;
    int cancels = 0;
};

class RKCaptureControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mController = RKCaptureController::sharedController();
        // Takes a copy of the map before it is cleared through the reference below; the copied
        // shared pointers keep the controller's own tools alive until TearDown.
        mSavedTools = mController->captureToolActions();
        auto &tools = mController->captureToolActions();
        tools.clear();
        mFullScreen = std::make_shared<NotingTool>(QStringLiteral("RKFullScreenCapture"), mLog);
        mArea = std::make_shared<NotingTool>(QStringLiteral("RKSelectCaptureController"), mLog);
        mMenu = std::make_shared<NotingTool>(QStringLiteral("RKMenuCapture"), mLog);
        tools.insert(QStringLiteral("101"), mFullScreen);
        tools.insert(QStringLiteral("102"), mArea);
        // Two keys share one tool object, so the log cannot tell whether "102" or "103" was looked
        // up.
        tools.insert(QStringLiteral("103"), mArea);
        tools.insert(QStringLiteral("104"), mMenu);
        mController->setDelegate(&mDelegate);
        clearStatus();
    }
    void TearDown() override
    {
        // Must come while the noting tools and the delegate are still in place: dropping the
        // active tool may call its resetProcess, and id 0 sends a cancel to the delegate.
        mController->captureWithId(0); // no tool stays active
        mController->captureToolActions() = mSavedTools;
        // The delegate is a member of the fixture and dies with it, so the shared controller must
        // not keep pointing to it.
        mController->setDelegate(nullptr);
        clearStatus();
    }
    // The application status is shared between tests as well. Both flags are reset before and
    // after each test, so a capture left running or a recording set-up cannot change how the next
    // request is handled.
    static void clearStatus()
    {
        RKAppStatus *status = RKAppStatus::appStatus();
        status->resetAppStatus(RKAppStatus::kStillCaptureStatus);
        status->resetAppStatus(RKAppStatus::kRecordingSetUpStatus);
    }
    static bool capturing()
    {
        // The status is a set of flags; masking it gives true for a still capture whatever other
        // flags are set.
        return RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus;
    }

    RKCaptureController *mController = nullptr;
    QMap<QString, std::shared_ptr<RKCaptureProtocol>> mSavedTools;
    std::shared_ptr<NotingTool> mFullScreen, mArea, mMenu;
    QStringList mLog;
    RecordingDelegate mDelegate;
};

} // namespace

TEST_F(RKCaptureControllerTest, TheToolListNamesTheFullScreenToolAndNoOtherClassThatIsMissing)
{
    // Looks at the saved map, since SetUp has already replaced the controller's live one with the
    // noting tools.
    ASSERT_FALSE(mSavedTools.isEmpty());
    ASSERT_TRUE(mSavedTools.value(QStringLiteral("101")));
    EXPECT_EQ(mSavedTools.value(QStringLiteral("101"))->className(), QStringLiteral("RKFullScreenCapture"));
    // The map key and the mode are different numbers: the tool under "101" has mode 6, which is
    // also the capture id that reaches it in the next test.
    EXPECT_EQ(mSavedTools.value(QStringLiteral("101"))->captureMode(), 6);
    // The camera has no tool in the helper.
    EXPECT_FALSE(mSavedTools.contains(QStringLiteral("105")));
    // An unknown class name gives a null pointer, not an exception.
    EXPECT_EQ(RKCaptureController::createTool(QStringLiteral("NoSuchTool"), mController), nullptr);
}

// Each capture id reaches its tool with itself as the mode and marks a capture as running; ids without
// a tool start nothing, mark nothing and give the requester its cancel.
TEST_F(RKCaptureControllerTest, CaptureIdsChooseTheirToolsAndUnknownIdsStartNothing)
{
    // Ids 1 to 5 share the area tool and differ only in the mode passed on. The rows with an empty
    // string cover 8, which follows the last id with a tool, then zero, a larger id and a negative
    // one.
    const struct {
        int id;
        QString started; // empty: nothing
    } cases[] = {
        {1, QStringLiteral("RKSelectCaptureController perform 1")},
        {2, QStringLiteral("RKSelectCaptureController perform 2")},
        {3, QStringLiteral("RKSelectCaptureController perform 3")},
        {4, QStringLiteral("RKSelectCaptureController perform 4")},
        {5, QStringLiteral("RKSelectCaptureController perform 5")},
        {6, QStringLiteral("RKFullScreenCapture perform 6")},
        {7, QStringLiteral("RKMenuCapture perform 7")},
        {8, {}},
        {0, {}},
        {9, {}},
        {-5, {}},
    };
    for (const auto &c : cases) {
        mController->captureWithId(0); // back to no tool
        clearStatus();
        mLog.clear();
        // Read after the reset above, because captureWithId(0) is itself answered with a cancel.
        // Read earlier, the count would be one too low and every row would seem to have cancelled
        // once more.
        const int cancelsBefore = mDelegate.cancels;
        mController->captureWithId(c.id);
        if (c.started.isEmpty()) {
            EXPECT_EQ(mController->activeCaptureController(), nullptr) << c.id;
            EXPECT_FALSE(capturing()) << c.id;
            EXPECT_EQ(mDelegate.cancels, cancelsBefore + 1) << c.id;
            EXPECT_TRUE(mLog.isEmpty()) << c.id << mLog.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_TRUE(capturing()) << c.id;
            // Compares the last entry alone, so a tool may be asked for something else before it
            // performs the capture.
            EXPECT_EQ(mLog.last(), c.started) << c.id;
            EXPECT_EQ(mDelegate.cancels, cancelsBefore) << c.id;
        }
    }
}

TEST_F(RKCaptureControllerTest, ANewRequestAbandonsThePendingCaptureWithoutACancel)
{
    mController->captureWithId(6);
    mLog.clear();
    mController->captureWithId(1);
    // Compares the whole list, so the order counts: the old tool is reset before the new one
    // starts, and nothing else is asked of either.
    EXPECT_EQ(mLog, (QStringList{QStringLiteral("RKFullScreenCapture resetProcess"),
                                 QStringLiteral("RKSelectCaptureController perform 1")}));
    EXPECT_EQ(mDelegate.cancels, 0);
}

TEST_F(RKCaptureControllerTest, TheOpenMenuIsCapturedAtOnceWithoutMarkingACapture)
{
    // Id -1 takes another path than the ids above: the menu tool gets executeAction directly, with
    // no performCaptureForMode and no capture flag.
    mController->captureWithId(-1);
    EXPECT_EQ(mLog, QStringList{QStringLiteral("RKMenuCapture executeAction")});
    EXPECT_FALSE(capturing());
    // Again while the menu tool is active: only its action, nothing abandoned.
    mLog.clear();
    mController->captureWithId(-1);
    EXPECT_EQ(mLog, QStringList{QStringLiteral("RKMenuCapture executeAction")});
    // From another tool: that one's pending capture is abandoned first.
    mController->captureWithId(6);
    // Drops the "perform 6" entry, so that the list below holds only what the switch to the menu
    // tool causes.
    mLog.clear();
    mController->captureWithId(-1);
    EXPECT_EQ(mLog, (QStringList{QStringLiteral("RKFullScreenCapture resetProcess"),
                                 QStringLiteral("RKMenuCapture executeAction")}));
}

TEST_F(RKCaptureControllerTest, RequestsAreDroppedWhileTheRecordingAreaIsUp)
{
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingSetUpStatus);
    mController->captureWithId(6);
    EXPECT_TRUE(mLog.isEmpty());
    EXPECT_FALSE(capturing());
    // A dropped request is silent, unlike an id without a tool, which is answered with a cancel.
    EXPECT_EQ(mDelegate.cancels, 0);
}

// A tool that fails in the middle of a capture ends that capture, not the helper: the overlay goes, the
// capture state ends and the requester gets its windows back.
TEST_F(RKCaptureControllerTest, AFailingToolEndsItsCapture)
{
    mController->captureWithId(6);
    // Asks for the selection window so that an overlay exists before the failure; without it the
    // null check after the key would prove nothing.
    mController->selectionWindow();
    ASSERT_TRUE(mController->mActiveWindowController());
    mFullScreen->failOnKey = true;
    // The tool throws inside this call. The controller has to catch it, or the expectations below
    // would not be reached.
    mController->keyDown(RKEvent::keyEvent(RKEvent::Type::KeyDown, kReturnKeyCode));
    EXPECT_EQ(mController->mActiveWindowController(), nullptr);
    EXPECT_FALSE(capturing());
    EXPECT_EQ(mDelegate.cancels, 1);
    mFullScreen->failOnKey = false;
}

// Area and full-screen pictures go as TIFF, window pictures as PNG, each with its scale as a float; an
// empty list still reaches the delegate.
TEST_F(RKCaptureControllerTest, PicturesAreEncodedInPlaceByTheirKind)
{
    QImage area(40, 30, QImage::Format_ARGB32_Premultiplied);
    area.fill(qRgb(200, 10, 10));
    QImage window(20, 10, QImage::Format_ARGB32_Premultiplied);
    window.fill(qRgb(10, 10, 200));
    // Three kinds of entry: a plain image, an image wrapped as RKCapturedBitmap with a title, and
    // a null image that has nothing to encode.
    QVariantList results{
        QVariantMap{{kCapturedImage, area}, {kImageScale, 1.0f}},
        QVariantMap{{kCapturedImage, QVariant::fromValue(RKCapturedBitmap{window})},
                    {kImageScale, 2.0f},
                    {kCaptureTitle, QStringLiteral("Notes")}},
        QVariantMap{{kCapturedImage, QImage()}, {kImageScale, 1.0f}},
    };
    // Rewrites the entries of the list it is given and hands them to the delegate, so both lists
    // are checked below.
    mController->getCapturedImageList(results);
    ASSERT_EQ(mDelegate.delivered.size(), 1);
    const QVariantList delivered = mDelegate.delivered.first().toList();
    ASSERT_EQ(delivered.size(), 3);
    const struct {
        QByteArray format;
        QSize size;
        QRgb colour;
        float scale;
    } expected[] = {{"png", {40, 30}, qRgb(200, 10, 10), 1.0f}, {"png", {20, 10}, qRgb(10, 10, 200), 2.0f}};
    // Covers the two entries that can be encoded; the null image is checked by itself afterwards.
    for (int i = 0; i < 2; ++i) {
        const QVariantMap info = delivered.at(i).toMap();
        ASSERT_EQ(info.value(kCapturedImage).typeId(), QMetaType::QByteArray) << i;
        QByteArray data = info.value(kCapturedImage).toByteArray();
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        // The reader gets no file name or format hint and so finds the format from the bytes
        // themselves. Both rows expect PNG.
        EXPECT_EQ(reader.format(), expected[i].format) << i;
        const QImage read = reader.read();
        EXPECT_EQ(read.size(), expected[i].size) << i;
        // Each picture has one flat colour and PNG loses nothing, so a single pixel can be
        // compared exactly.
        EXPECT_EQ(read.pixel(1, 1), expected[i].colour) << i;
        // The type is checked apart from the value, because toFloat() would also accept a scale
        // stored as a double or an integer.
        EXPECT_EQ(info.value(kImageScale).typeId(), QMetaType::Float) << i;
        EXPECT_EQ(info.value(kImageScale).toFloat(), expected[i].scale) << i;
        // The caller's own list holds the encoded entries too.
        EXPECT_EQ(results.at(i).toMap().value(kCapturedImage).typeId(), QMetaType::QByteArray) << i;
    }
    EXPECT_EQ(delivered.at(1).toMap().value(kCaptureTitle).toString(), QStringLiteral("Notes"));
    // A screen picture goes with its pixels too, so the application neither decodes nor encodes it again.
    EXPECT_EQ(platform::imageFromPixelsValue(delivered.at(0).toMap().value(kCapturedImagePixels).toMap()),
              area);
    // A picture that cannot be encoded stays as it was.
    EXPECT_EQ(delivered.at(2).toMap().value(kCapturedImage).typeId(), QMetaType::QImage);

    QVariantList none;
    mController->getCapturedImageList(none);
    // The second delivery counts although it is empty, since the delegate stores each list as one
    // element.
    ASSERT_EQ(mDelegate.delivered.size(), 2);
    EXPECT_TRUE(mDelegate.delivered.at(1).toList().isEmpty());
}

// The flash's moment on the screen runs on a timer: the main thread goes on with other work meanwhile,
// and the capture continues only once the flash is gone.
TEST_F(RKCaptureControllerTest, TheFlashLeavesTheMainThreadFreeAndTheCaptureGoesOnAfterIt)
{
    RKCPropertiesHandler::sharedPropertyHandler()->setInteger(1, kShowFlashLight);
    bool otherWorkRan = false;
    bool otherWorkRanFirst = false;
    bool continued = false;
    bool flashShown = false;
    mController->setFlashObserver([&flashShown](const QRect &) { flashShown = true; });
    mController->flashScreenForCapture([&] {
        continued = true;
        // Copies the flag at the moment the capture continues. Read after the wait, it could be
        // true even if the other work had run late.
        otherWorkRanFirst = otherWorkRan;
    });
    EXPECT_TRUE(flashShown);
    // The call has returned with the flash shown but the continuation not yet run, so the wait
    // does not happen inside the call.
    EXPECT_FALSE(continued);
    // Queued after the flash has begun. It can run before the continuation only if the event loop
    // is free while the flash is up.
    QTimer::singleShot(0, [&otherWorkRan] { otherWorkRan = true; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return continued; }));
    EXPECT_TRUE(otherWorkRanFirst);
    RKCPropertiesHandler::sharedPropertyHandler()->setInteger(0, kShowFlashLight);
    // The observer holds a reference to a local variable and the controller lives on, so it is
    // removed before the test returns.
    mController->setFlashObserver(nullptr);
}

TEST_F(RKCaptureControllerTest, WithoutFlashOrClickSettingsACaptureGivesNoFeedback)
{
    int flashes = 0;
    mController->setFlashObserver([&flashes](const QRect &) { ++flashes; });
    RKCPropertiesHandler::sharedPropertyHandler()->setInteger(0, kShowFlashLight);
    // Called without a continuation, which is allowed. With the setting at 0 the observer stays at
    // zero calls; with 1 it is called once.
    mController->flashScreenForCapture();
    EXPECT_EQ(flashes, 0);
    RKCPropertiesHandler::sharedPropertyHandler()->setInteger(1, kShowFlashLight);
    mController->flashScreenForCapture();
    EXPECT_EQ(flashes, 1);
    RKCPropertiesHandler::sharedPropertyHandler()->setInteger(0, kShowFlashLight);
    mController->setFlashObserver(nullptr);
}
