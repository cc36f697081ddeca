// The helper's end of the link, driven as the main application drives it: over the real sockets, with
// this test in the main application's place.
#include "Global Declarations/RKAppStatus.h"
#include "Helper/CaptureAppDelegate.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "support/FakeOwner.h"
#include "support/LinkTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <optional>

namespace O = RKCaptureProcessOwner;
namespace P = RKCaptureAndRecordProtocol;

namespace {

class HelperLink : public IpcTest {
protected:
    void SetUp() override
    {
        IpcTest::SetUp();
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.RavikCapture.%1")
                .arg(::testing::UnitTest::GetInstance()->random_seed() ^ ++sCount));
        // A main application that only leaves a mark that it was started.
        launchMark = QDir(mRuntime.path()).filePath(QStringLiteral("launched"));
        launcher = QDir(mRuntime.path()).filePath(QStringLiteral("Ravik"));
        QFile script(launcher);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho x >> '%1'\n").arg(launchMark).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        helper = std::make_unique<CaptureAppDelegate>(*defaults, launcher);
        helper->setTerminationHandler([this] { ++terminations; });
        // No hot keys on whatever display this machine has.
        helper->setHotKeyDisplay(QStringLiteral(":999999"));
        helper->applicationDidFinishLaunching();
        ASSERT_TRUE(helper->isVending());
    }

    void TearDown() override
    {
        mainSide.reset();
        helper.reset();
        owner.reset();
        IpcTest::TearDown();
    }

    // What the main application does when it starts: vend, connect to the helper, announce itself.
    void mainApplicationConnects()
    {
        if (!owner) {
            owner = std::make_unique<FakeOwner>();
            ASSERT_TRUE(owner->registerName());
        }
        mainSide = platform::IpcConnection::connectToName(kRavikClientConnectionName);
        ASSERT_TRUE(mainSide);
        mainSide->setProtocol(P::operations);
        ASSERT_TRUE(mainSide->call(P::parentAppDidLaunch).ok);
        ASSERT_TRUE(helper->isLinked());
    }

    // No capture waits in the helper's hands: the main application took every one.
    bool nothingInHand() const
    {
        return QDir(helper->capturesInHand().folder())
            .entryList({QStringLiteral("*.plist")}, QDir::Files)
            .isEmpty();
    }

    int launches() const
    {
        QFile mark(launchMark);
        return mark.open(QIODevice::ReadOnly) ? int(mark.readAll().count('x')) : 0;
    }

    static inline int sCount = 0;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<CaptureAppDelegate> helper;
    std::unique_ptr<FakeOwner> owner;
    std::shared_ptr<platform::IpcConnection> mainSide;
    QString launcher;
    QString launchMark;
    int terminations = 0;
};

QVariantList captureResult(const char *title)
{
    return {QVariantMap{{kCapturedImage, QByteArray("\x89PNG", 4)},
                        {kImageScale, 2.0f},
                        {kCaptureTitle, QString::fromLatin1(title)}}};
}

// A main application in a program of its own: it links to the helper, asks to be started again and goes
// as a quitting main application does, then ends when the test tells it to.
int relaunchingMainApplication()
{
    FakeOwner owner;
    if (!owner.registerName())
        return testsupport::childFailure("the main application's name cannot be taken");
    const auto helperSide = platform::IpcConnection::connectToName(kRavikClientConnectionName);
    if (!helperSide)
        return testsupport::childFailure("the helper cannot be reached");
    helperSide->setProtocol(P::operations);
    for (const QString &operation : {P::parentAppDidLaunch, P::relaunchRavik, P::parentAppWillTerminate}) {
        if (!helperSide->call(operation).ok)
            return testsupport::childFailure("%s did not reach the helper", qPrintable(operation));
    }
    std::printf("ASKED\n");
    std::fflush(stdout);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return testsupport::childFailure("no input to wait on");
    input.readLine();
    return 0;
}

const bool kRelaunchingChildRegistered = testsupport::registerChildProcess(
    QStringLiteral("relaunching-main-application"), relaunchingMainApplication);

} // namespace

TEST_F(HelperLink, CapturesMadeWhileTheMainApplicationIsAwayAreReplayedInOrderAfterItConnects)
{
    helper->setCaptureProperties({{kShowRavikAfterCapture, 1}});
    helper->captureDidEndWithInfo(captureResult("first"));
    helper->captureDidEndWithInfo(captureResult("second"));
    EXPECT_EQ(helper->pendingActions().size(), 2);
    EXPECT_TRUE(testsupport::spinUntil([this] { return launches() == 2; }))
        << "the main application is started";
    // Written while away: only the last value of a key reaches the main application.
    helper->saveInfo(1, QStringLiteral("RavikRecordingAssistantValues"));
    helper->saveInfo(2, QStringLiteral("RavikRecordingAssistantValues"));
    defaults->setObject(QVariantMap{{kDocumentKey, QStringLiteral("Document12")}, {kDocumentMediaType, 0}},
                        kLastSavedDocumentDetails);

    owner = std::make_unique<FakeOwner>();
    bool announced = false;
    bool replayedInsideTheAnnouncement = false;
    owner->onCall = [&](const QString &operation, const QVariantList &) {
        if (operation == O::captureDidEndWithInfo && !announced)
            replayedInsideTheAnnouncement = true;
    };
    ASSERT_TRUE(owner->registerName());
    mainApplicationConnects();
    announced = true;

    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return !owner->callsOf(O::updateSelectionWithDocumentKey).isEmpty(); }));
    EXPECT_FALSE(replayedInsideTheAnnouncement)
        << "the replay waits until the main application's call returned";
    const auto replays = owner->callsOf(O::captureDidEndWithInfo);
    ASSERT_EQ(replays.size(), 2);
    EXPECT_EQ(replays[0].arguments.at(0).toList().at(0).toMap().value(kCaptureTitle).toString(),
              QStringLiteral("first"));
    EXPECT_EQ(replays[1].arguments.at(0).toList().at(0).toMap().value(kCaptureTitle).toString(),
              QStringLiteral("second"));
    const QVariantMap image = replays[0].arguments.at(0).toList().at(0).toMap();
    EXPECT_EQ(image.value(kImageScale).typeId(), QMetaType::Float);
    EXPECT_EQ(image.value(kCapturedImage).toByteArray(), QByteArray("\x89PNG", 4));
    EXPECT_TRUE(helper->pendingActions().isEmpty());

    const auto writes = owner->callsOf(O::setObjectForKey);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].arguments, (QVariantList{2, QStringLiteral("RavikRecordingAssistantValues")}));

    const auto selection = owner->callsOf(O::updateSelectionWithDocumentKey);
    EXPECT_EQ(selection[0].arguments.at(0).toString(), QStringLiteral("Document12"));
    EXPECT_FALSE(defaults->objectForKey(kLastSavedDocumentDetails).isValid());
    // The order of the announcement itself: the status item question comes before the replay.
    EXPECT_EQ(owner->calls.front().operation, O::statusMenuIRequired);
}

TEST_F(HelperLink, LinkedCapturesGoStraightToTheMainApplication)
{
    mainApplicationConnects();
    helper->captureDidEndWithInfo(captureResult("now"));
    // Not waited for: the helper goes on while the capture crosses.
    ASSERT_TRUE(testsupport::spinUntil([this] { return nothingInHand(); }));
    EXPECT_EQ(owner->callsOf(O::captureDidEndWithInfo).size(), 1);
    EXPECT_TRUE(helper->pendingActions().isEmpty());
    EXPECT_EQ(launches(), 0);
    // And writes too.
    helper->saveInfo(QStringLiteral("v"), QStringLiteral("k"));
    EXPECT_EQ(owner->callsOf(O::setObjectForKey).size(), 1);
    EXPECT_TRUE(helper->helperProperties().isEmpty());
}

// A main application that answers the hand-over later than the link's time-out has still taken the
// capture: it is neither queued again nor handed over a second time.
TEST_F(HelperLink, ACaptureAnsweredAfterTheTimeOutIsHandedOverOnce)
{
    constexpr int kTimeOutMs = 100;
    helper->setOwnerReplyTimeout(kTimeOutMs);
    mainApplicationConnects();
    owner->onCall = [](const QString &operation, const QVariantList &) {
        // Answering after the helper's time-out is this test's input.
        if (operation == O::captureDidEndWithInfo)
            testsupport::spinUntil([] { return false; }, 4 * kTimeOutMs);
    };
    helper->captureDidEndWithInfo(captureResult("slow"));
    ASSERT_TRUE(testsupport::spinUntil([this] { return nothingInHand(); }));
    EXPECT_EQ(owner->callsOf(O::captureDidEndWithInfo).size(), 1);
    EXPECT_TRUE(helper->pendingActions().isEmpty());
    EXPECT_EQ(launches(), 0);
    EXPECT_TRUE(helper->isLinked());
}

// The main application takes each capture by its id before it makes a document of it: taken in time, the
// capture is its own however late its answer comes; asked for after the helper's time limit, it is refused,
// as the helper has kept the capture itself.
TEST_F(HelperLink, ACaptureTakenInTimeIsTheMainApplicationsAndOneAskedForTooLateIsRefused)
{
    constexpr int kLimitMs = 200;
    helper->setHandOverTimeLimit(kLimitMs);
    mainApplicationConnects();
    for (const bool inTime : {true, false}) {
        SCOPED_TRACE(inTime ? "in time" : "too late");
        std::optional<bool> given;
        owner->onCall = [&](const QString &operation, const QVariantList &arguments) {
            if (operation != O::captureDidEndWithInfo)
                return;
            const QString id =
                arguments.value(0).toList().value(0).toMap().value(kCaptureHandOverId).toString();
            // Taking it after the helper's time limit, or answering after it, is this test's input.
            if (!inTime)
                testsupport::spinUntil([] { return false; }, 2 * kLimitMs);
            const platform::IpcReply reply = mainSide->call(P::takeCaptureInHand, {id});
            given = reply.ok && reply.value.toBool();
            if (inTime)
                testsupport::spinUntil([] { return false; }, 2 * kLimitMs);
        };
        helper->captureDidEndWithInfo(captureResult(inTime ? "in time" : "too late"));
        ASSERT_TRUE(testsupport::spinUntil([&] { return given.has_value(); }));
        EXPECT_EQ(*given, inTime);
        if (inTime) {
            ASSERT_TRUE(testsupport::spinUntil([this] { return nothingInHand(); }));
            EXPECT_TRUE(helper->pendingActions().isEmpty());
            EXPECT_EQ(launches(), 0);
        }
        owner->onCall = nullptr;
    }
}

TEST_F(HelperLink, AQueuedCallTheMainApplicationDoesNotServeIsSkipped)
{
    const QVariantList arguments{1};
    helper->addAction(QStringLiteral("formatDisk:"), &arguments);
    helper->addAction(O::showAllWindow, nullptr);
    mainApplicationConnects();
    ASSERT_TRUE(testsupport::spinUntil([this] { return helper->pendingActions().isEmpty(); }));
    EXPECT_EQ(owner->callsOf(O::showAllWindow).size(), 1);
    for (const auto &call : owner->calls)
        EXPECT_NE(call.operation, QStringLiteral("formatDisk:"));
}

TEST_F(HelperLink, MainApplicationQuittingLeavesTheHelperRunningWithoutItsQuitKeyUntilTheNextLink)
{
    mainApplicationConnects();
    owner->answers.insert(O::documentNameList,
                          QVariantMap{{QStringLiteral("Ravik_Capture 1"), 1}, {QStringLiteral("Old"), 1}});
    // The main application sets the helper's key equivalents on the copy it is handed.
    owner->onCall = [this](const QString &operation, const QVariantList &arguments) {
        if (operation != O::applyKeCodeToStatusMenu)
            return;
        RKLinkMenu menu = RKLinkMenu::fromVariant(arguments.at(0));
        menu.items.last().keyEquivalent = QStringLiteral("Q");
        owner->answers.insert(O::applyKeCodeToStatusMenu, menu.toVariant());
    };
    ASSERT_TRUE(mainSide->call(P::parentAppWillTerminate).ok);
    EXPECT_FALSE(helper->isLinked());
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(helper->statusMenu().items.last().keyEquivalent.isEmpty());
    EXPECT_EQ(defaults->objectForKey(kSavedDocumentsNameList).toStringList(),
              (QStringList{QStringLiteral("Old"), QStringLiteral("Ravik_Capture 1")}));

    // The owner going away now does not end the helper.
    owner.reset();
    mainSide.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(terminations, 0);

    mainApplicationConnects();
    EXPECT_EQ(helper->statusMenu().items.last().keyEquivalent, QStringLiteral("Q"));
}

TEST_F(HelperLink, DeathOfTheMainApplicationsConnectionEndsTheHelper)
{
    mainApplicationConnects();
    owner->server->invalidate();
    EXPECT_TRUE(testsupport::spinUntil([this] { return terminations == 1; }));
    EXPECT_FALSE(helper->isLinked());
    EXPECT_FALSE(helper->isVending());
}

TEST_F(HelperLink, SettingsPushedBeforeAStopAreKeptNotEmptied)
{
    mainApplicationConnects();
    const QVariantMap capture{{kShowRavikAfterCapture, 0}, {kCountDowntimer, 3}};
    const QVariantMap recording{{kPackageLoaction, QStringLiteral("/data/Lib.libRavik")},
                                {kPrefixFormat, QStringLiteral("Shot ")}};
    ASSERT_TRUE(mainSide->call(P::setCaptureProperties, {capture}).ok);
    ASSERT_TRUE(mainSide->call(P::setRecordingProperties, {recording}).ok);
    ASSERT_TRUE(mainSide->call(P::stopConnection).ok);
    ASSERT_TRUE(testsupport::spinUntil([this] { return terminations == 1; }));
    helper->applicationWillTerminate();

    EXPECT_EQ(defaults->objectForKey(kHelperCaptureProperties).toMap().value(kCountDowntimer).toLongLong(),
              3);
    EXPECT_EQ(defaults->objectForKey(kHelperRecordingProperties).toMap().value(kPackageLoaction).toString(),
              QStringLiteral("/data/Lib.libRavik"));
    EXPECT_EQ(defaults->stringForKey(kPackageLoaction), QStringLiteral("/data/Lib.libRavik"));
    EXPECT_EQ(defaults->stringForKey(kPrefixFormat), QStringLiteral("Shot "));
    // Absent from what was pushed: the copied setting goes.
    EXPECT_FALSE(defaults->objectForKey(kDocumentNameType).isValid());
}

TEST_F(HelperLink, MenuCaptureWithoutAMenuTakesTheMainApplicationOutOfItsCaptureStateAcrossRelinks)
{
    mainApplicationConnects();
    ASSERT_TRUE(mainSide->call(P::parentAppWillTerminate).ok);
    mainApplicationConnects();
    platform::NotificationCenter::defaultCenter().post(kAppStatusChangeNotification, nullptr,
                                                       {{kResetAppStatus, 2}});
    const auto resets = owner->callsOf(O::resetAppStatus);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(resets[0].arguments.at(0).toLongLong(), 2);
}

TEST_F(HelperLink, CaptureRequestReopensTheLastShapeAndTellsTheMainApplicationWhenNothingCanCapture)
{
    mainApplicationConnects();
    defaults->setObject(4, kPreviousSelectedShape);
    ASSERT_TRUE(mainSide
                    ->call(P::startCaptureWithId,
                           {1, QVariantMap{{kRememberLastSelection, 1}, {kMagnifierEnabledState, true}}})
                    .ok);
    EXPECT_TRUE(defaults->boolForKey(kMagnifierEnabledState));
    // This build has no capture modes: the main application hears of a cancelled capture at once.
    EXPECT_EQ(owner->callsOf(O::captureDidCancelled).size(), 1);
    const auto magnifier = owner->callsOf(O::updateMagnifierDisplayState);
    ASSERT_EQ(magnifier.size(), 1);
    EXPECT_TRUE(magnifier[0].arguments.at(0).toBool());
}

TEST_F(HelperLink, FilesGivenWhileTheMainApplicationIsAwayAreImportedAfterItConnects)
{
    QTemporaryDir files;
    const QString picture = files.filePath(QStringLiteral("shot.png"));
    QFile(picture).open(QIODevice::WriteOnly);
    EXPECT_TRUE(helper->importItems({picture, files.filePath(QStringLiteral("notes.txt"))}));
    EXPECT_TRUE(testsupport::spinUntil([this] { return launches() == 1; }));
    mainApplicationConnects();
    ASSERT_TRUE(testsupport::spinUntil([this] { return !owner->callsOf(O::importItems).isEmpty(); }));
    const QVariantList bookmarks = owner->callsOf(O::importItems).first().arguments.at(0).toList();
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_EQ(QUrl::fromEncoded(bookmarks.first().toByteArray()).toLocalFile(), picture);
    EXPECT_FALSE(helper->importItems({files.filePath(QStringLiteral("notes.txt"))}));
}

TEST(RecordingDuration, TitleShowsMinutesAndSecondsThenHoursFromTheFirstHourOn)
{
    const struct {
        qint64 seconds;
        const char *title;
    } cases[] = {{0, "Recorded 00:00"},       {59, "Recorded 00:59"},     {61, "Recorded 01:01"},
                 {3599, "Recorded 59:59"},    {3600, "Recorded 1:00:00"}, {3661, "Recorded 1:01:01"},
                 {90061, "Recorded 25:01:01"}};
    for (const auto &c : cases)
        EXPECT_EQ(CaptureAppDelegate::recordingDurationTitle(QStringLiteral("Recorded "), c.seconds),
                  QString::fromLatin1(c.title))
            << c.seconds;
}

TEST_F(HelperLink, RecordMenuShowsTheTimeRecordedWithoutThePausesAndTheItemToChooseNext)
{
    qint64 now = 5000;
    helper->setDurationClock([&now] { return now; });
    const auto title = [this](qint64 tag) {
        for (const RKLinkMenuItem &item : helper->recordStatusMenu().items)
            if (item.tag == tag)
                return item.hidden ? QStringLiteral("(hidden)") : item.title;
        return QStringLiteral("(none)");
    };
    const auto choose = [this](qint64 tag) {
        for (const RKLinkMenuItem &item : helper->recordStatusMenu().items)
            if (item.tag == tag && !item.hidden) {
                const RKLinkMenuItem chosen = item;
                helper->menuCommand(O::pauseOrResumeRecording, &chosen);
                return;
            }
        ADD_FAILURE() << "no visible item " << tag;
    };
    ASSERT_EQ(helper->recordStatusMenu().items.first().tag, 0);

    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
    helper->recordingDidBegin();
    EXPECT_EQ(title(1), QStringLiteral("Pause Recording"));
    EXPECT_EQ(title(2), QStringLiteral("(hidden)"));

    // Paused at 00:10 for 30 s; the menu opened a second after the resume shows 00:11.
    now += 10400;
    choose(1);
    EXPECT_EQ(helper->recordingState(), 1);
    EXPECT_EQ(title(0), QStringLiteral("Recorded 00:10"));
    EXPECT_EQ(title(1), QStringLiteral("(hidden)"));
    EXPECT_EQ(title(2), QStringLiteral("Resume Recording"));
    now += 30000;
    EXPECT_EQ(helper->recordedSeconds(), 10);
    choose(2);
    EXPECT_EQ(helper->recordingState(), 0);
    EXPECT_EQ(title(1), QStringLiteral("Pause Recording"));
    now += 1000;
    helper->startDurationTimer();
    EXPECT_EQ(title(0), QStringLiteral("Recorded 00:11"));

    // While the menu is open the title follows the clock.
    now += 2000;
    EXPECT_TRUE(testsupport::spinUntil([&] { return title(0) == QStringLiteral("Recorded 00:13"); }, 30000));
    EXPECT_TRUE(helper->isDurationTimerRunning());

    // A pause stops the refreshing: the title keeps the time of the pause.
    choose(1);
    EXPECT_FALSE(helper->isDurationTimerRunning());
    now += 5000;
    EXPECT_EQ(helper->recordedSeconds(), 13);

    choose(2);
    helper->startDurationTimer();
    helper->recordingDidEndWithInfo({{kRecordDocumentPath, QStringLiteral("/nowhere/a.ravik")}});
    EXPECT_FALSE(helper->isDurationTimerRunning());
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingStatus);
}

// Asked to start the main application again, the helper does so once the old one has ended, not before:
// the new one would meet the old one's instance check.
TEST_F(HelperLink, ARelaunchStartsTheMainApplicationOnceTheOldOneHasEnded)
{
    ASSERT_TRUE(kRelaunchingChildRegistered);
    QProcess mainApplication;
    mainApplication.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mainApplication.start(QCoreApplication::applicationFilePath(),
                          testsupport::childProcessArguments(QStringLiteral("relaunching-main-application")));
    ASSERT_TRUE(mainApplication.waitForStarted(10000));
    QByteArray said;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            said += mainApplication.readAllStandardOutput();
            return said.contains("ASKED") || mainApplication.state() == QProcess::NotRunning;
        },
        30000));
    ASSERT_TRUE(said.contains("ASKED")) << said.toStdString();
    // What waits in the event loop is handled: the old one still runs, and nothing was started.
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return turned; }, 5000));
    EXPECT_EQ(launches(), 0);

    mainApplication.write("end\n");
    ASSERT_TRUE(mainApplication.waitForFinished(10000));
    EXPECT_EQ(mainApplication.exitCode(), 0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return launches() == 1; }, 20000));
}
