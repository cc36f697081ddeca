// The real helper program, started as the main application starts it, with this test in the main
// application's place.
#include "Helper/HelperProgramFixture.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "support/FakeOwner.h"
#include "support/KeyboardPresser.h"
#include "support/LinkTestSupport.h"
#include "support/TestSupport.h"
#include "support/TrayHost.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFileInfo>

namespace O = RKCaptureProcessOwner;

TEST_F(HelperProgram, EveryOperationRoundTripsAndTheSettingsLandInTheHelpersOwnFile)
{
    QProcess *process = startHelper();
    auto helper = connectToHelper();
    ASSERT_TRUE(helper);
    ASSERT_TRUE(helper->call(P::parentAppDidLaunch).ok);
    // The helper connected back in the middle of the call and asked about its status item.
    ASSERT_EQ(owner.callsOf(O::statusMenuIRequired).size(), 1);

    const QVariantMap hotKeys{{QStringLiteral("Selection Capture"),
                               QVariantMap{{QStringLiteral("ShortcutString"), QStringLiteral("⇧⌘4")},
                                           {QStringLiteral("ShortCut"), 21},
                                           {QStringLiteral("Modifier"), 0x120000}}}};
    const QVariantMap capture{{kShowRavikAfterCapture, 1},
                              {kCountDowntimer, 10},
                              {kHotKeysValues, hotKeys},
                              {kIsApplicationRunningInFullScreen, QStringLiteral("0")}};
    const QVariantMap recording{
        {kPackageLoaction, QStringLiteral("/data/Pictures/Ravik/RavikLibrary.libRavik")},
        {kPrefixFormat, QStringLiteral("Ravik_Capture ")},
        {kDocumentNameType, 1},
        {QStringLiteral("Quality"), QStringLiteral("0.500000")},
        {QStringLiteral("Scale"), 2.0f}};
    const QVariantList hotKeyList{hotKeys.value(QStringLiteral("Selection Capture"))};

    const struct {
        const QString &operation;
        QVariantList arguments;
        bool served;
        QVariant answer;
    } cases[] = {
        {P::getAppStatus, {}, true, qint64(0)},
        {P::isUIElementEnabled, {}, true, true},
        {P::startHandlingHotKeyWithInfoIsAuthenticated, {hotKeyList, true}, true, {}},
        {P::startHandlingHotKeyWithInfo, {hotKeyList, true, false, false}, true, {}},
        {P::setHotkeyEditingMode, {true}, true, {}},
        {P::applicationIsHidden, {}, true, {}},
        {P::applicationIsUnhidden, {}, true, {}},
        {P::ravikIsDeactive, {}, true, {}},
        {P::isInTimedCaptureMode, {}, true, false},
        {P::handleEvent, {qint64(53)}, true, {}},
        {P::removeStatusMenu, {}, true, {}},
        {P::activateStatusMenu, {}, true, {}},
        {P::setCaptureProperties, {capture}, true, {}},
        {P::setRecordingProperties, {recording}, true, {}},
        {P::recordingProperties, {}, true, recording},
        {P::setAppParams, {QVariant()}, true, {}},
        {P::setLaunchRavikOnLogin, {true}, true, {}},
        {P::setLaunchType, {qint64(2)}, true, {}},
        {P::recordingState, {}, true, qint64(0)},
        {P::externalDeviceRecordingDidBegin, {}, true, {}},
        {P::externalDeviceRecordingDidEnd, {}, true, {}},
        {P::startCaptureWithId, {6, capture}, true, {}},
        // A recording's selection stage comes up; stopped before it recorded, nothing is kept.
        {P::startRecordingWithId, {8, recording}, true, {}},
        {P::pauseOrResumeRecordingTemp, {1}, true, {}},
        {P::stopAndSaveRecording, {}, true, {}},
        {P::cancelRecording, {}, true, {}},
        // Only the four record types are recordings.
        {P::startRecordingWithId, {12, recording}, false, {}},
    };
    for (const auto &c : cases) {
        const platform::IpcReply reply = helper->call(c.operation, c.arguments);
        EXPECT_EQ(reply.ok, c.served) << c.operation.toStdString() << ": " << reply.error.toStdString();
        if (c.served)
            EXPECT_EQ(reply.value, c.answer) << c.operation.toStdString();
        else
            EXPECT_TRUE(reply.error.contains(QStringLiteral("recording"))) << reply.error.toStdString();
    }
    // With no display to grab, the full-screen capture ends with no picture, and the main application
    // hears of it (it shows its capture-failure alert).
    ASSERT_TRUE(
        testsupport::spinUntil([this] { return !owner.callsOf(O::captureDidEndWithInfo).isEmpty(); }));
    EXPECT_EQ(owner.callsOf(O::captureDidEndWithInfo).first().arguments.value(0).toList(), QVariantList());
    EXPECT_EQ(owner.callsOf(O::recordingDidEnterBlockingMode).size(), 1);
    EXPECT_TRUE(owner.callsOf(O::recordingDidEndWithInfo).empty());

    // The library moved: the helper keeps the new place in its settings and its recording properties.
    ASSERT_TRUE(helper->call(P::changePackageLocation, {QStringLiteral("/data/Moved.libRavik")}).ok);
    EXPECT_EQ(helper->call(P::recordingProperties).value.toMap().value(kPackageLoaction).toString(),
              QStringLiteral("/data/Moved.libRavik"));

    ASSERT_TRUE(helper->call(P::stopConnection).ok);
    // Serving the helper's last calls (its menus go back to it) while it ends.
    ASSERT_TRUE(
        testsupport::spinUntil([process] { return process->state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(process->exitCode(), 0);

    // Its own file, apart from any other application's.
    ASSERT_TRUE(QFileInfo::exists(helperSettingsFile()));
    qputenv("RAVIK_DEFAULTS_DIR", mSettings.path().toUtf8());
    platform::UserDefaults saved(QStringLiteral("com.brightfold.RavikCapture"));
    const QVariantMap savedCapture = saved.objectForKey(kHelperCaptureProperties).toMap();
    EXPECT_EQ(savedCapture.value(kCountDowntimer).toLongLong(), 10);
    EXPECT_EQ(savedCapture.value(kHotKeysValues).toMap(), hotKeys);
    EXPECT_EQ(saved.stringForKey(kPackageLoaction), QStringLiteral("/data/Moved.libRavik"));
    EXPECT_EQ(saved.objectForKey(kLaunchRavikHelperAtLogin).toBool(), true);
    EXPECT_FALSE(saved.stringForKey(kHelperVersion).isEmpty());
    EXPECT_EQ(QDir(mSettings.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("com.brightfold.RavikCapture")});

    // Started on its own again, it runs on what it saved.
    startHelper();
    auto again = connectToHelper();
    ASSERT_TRUE(again);
    const QVariantMap rebuilt = again->call(P::recordingProperties).value.toMap();
    EXPECT_EQ(rebuilt.value(kPackageLoaction).toString(), QStringLiteral("/data/Moved.libRavik"));
    EXPECT_EQ(rebuilt.value(kHotKeysValues).toMap(), QVariantMap());
}

TEST_F(HelperProgram, HelperEndsWhenTheMainApplicationsConnectionDiesUnlessToldItQuitsAlone)
{
    QProcess *first = startHelper();
    auto helper = connectToHelper();
    ASSERT_TRUE(helper);
    ASSERT_TRUE(helper->call(P::parentAppDidLaunch).ok);
    ASSERT_TRUE(helper->call(P::parentAppWillTerminate).ok);
    owner.server.reset();
    helper.reset();
    // Still serving after the main application went away in the announced way.
    auto later = connectToHelper();
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->call(P::getAppStatus).ok);
    EXPECT_EQ(first->state(), QProcess::Running);

    ASSERT_TRUE(owner.registerName());
    ASSERT_TRUE(later->call(P::parentAppDidLaunch).ok);
    // Now the main application dies without a word.
    owner.server.reset();
    EXPECT_TRUE(testsupport::spinUntil([first] { return first->state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
}

TEST_F(HelperProgram, TerminationBySignalSavesWhatWasPushed)
{
    QProcess *process = startHelper();
    auto helper = connectToHelper();
    ASSERT_TRUE(helper);
    ASSERT_TRUE(helper->call(P::setCaptureProperties, {QVariantMap{{kCountDowntimer, 7}}}).ok);
    process->terminate();
    ASSERT_TRUE(
        testsupport::spinUntil([process] { return process->state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    qputenv("RAVIK_DEFAULTS_DIR", mSettings.path().toUtf8());
    platform::UserDefaults saved(QStringLiteral("com.brightfold.RavikCapture"));
    EXPECT_EQ(saved.objectForKey(kHelperCaptureProperties).toMap().value(kCountDowntimer).toLongLong(), 7);
}

// The first connection ever on a desktop with a tray: the callout that invites a click on the tray item
// stands beside it, not over it, and the item's menu opens at the first click, as a person gives it.
TEST_F(HelperProgram, AtTheFirstConnectionTheTrayItemsMenuOpensAtTheFirstClick)
{
    auto x = testsupport::XvfbServer::start({QSize(1024, 768), true});
    ASSERT_TRUE(x);
    auto tray = testsupport::TrayHost::start(x->displayName());
    ASSERT_TRUE(tray);
    owner.answers.insert(O::statusMenuIRequired, true);
    owner.answers.insert(O::validateMenuItem, true);
    startHelper(x->displayName());
    auto helper = connectToHelper();
    ASSERT_TRUE(helper);
    QList<uint32_t> before;
    for (const auto &[window, frame] : x->viewableTopLevelWindows())
        before.append(window);
    ASSERT_TRUE(helper->call(P::parentAppDidLaunch).ok);
    ASSERT_TRUE(testsupport::spinUntil([&] { return tray->firstIconShown(); }, 30000));
    // The callout is up (a window lower than a menu) before the person clicks.
    QRect callout;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            for (const auto &[window, frame] : x->viewableTopLevelWindows())
                if (!before.contains(window) && frame.height() < 100)
                    callout = frame;
            return !callout.isEmpty();
        },
        20000))
        << "no callout at the first connection";
    const QPoint icon = tray->firstIconCentre();
    EXPECT_FALSE(callout.contains(icon)) << "the callout covers the item";
    EXPECT_LE(std::abs(callout.center().x() - icon.x()), callout.width() / 2);

    const auto menuIsUp = testsupport::menuOpenedSince(*x);
    ASSERT_TRUE(testsupport::movePointerTo(x->displayName(), icon));
    ASSERT_TRUE(testsupport::pressPointerButton(x->displayName(), 3, true));
    ASSERT_TRUE(testsupport::pressPointerButton(x->displayName(), 3, false));
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return menuIsUp() && testsupport::keyboardHeldByAnother(*x); }, 20000))
        << "one click on the tray item opened no menu";
}
