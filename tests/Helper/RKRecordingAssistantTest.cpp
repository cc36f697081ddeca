// The recording assistant's options driven through its controls, on a sound server of the test's own:
// the microphone's level meter, the alert when the computer-audio device is missing, and the fold-out
// explanation of duplicate frames.
#include "Helper/RKRecordingAssistant.h"
#include "BFCoreAudioKit/AudioDeviceList.h"
#include "BFCoreAudioKit/KitFixture.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKHelperWidgets.h"
#include "Helper/RKScreenRecordController.h"
#include "Helper/VideoRecorder/RKRecordingKeys.h"
#include "Platform/Foundation/Localization.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Delegate : RKRecordingPanelDelegate {
    void startRecordingWithInfo(const QVariantMap &) override { ++started; }
    void stopCreation() override { ++stopped; }
    void endRecordingSession() override { ++ended; }
    int started = 0;
    int stopped = 0;
    int ended = 0;
};

class RecordingAssistantTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        assistant.reset();
        RKCPropertiesHandler::sharedPropertyHandler()->removeObjectForKey(kRavikRecordingAssistantValues);
    }
    // The sound server with or without the computer-audio device, a tone into the one that has it.
    void startSound(bool withLoopback)
    {
        QList<testsupport::PulseDaemon::NullSink> sinks;
        if (withLoopback)
            sinks.append({QStringLiteral("RavikDevice"), QStringLiteral("RavikDevice"), 48000, 2});
        sinks.append({QStringLiteral("Speakers"), QStringLiteral("Built-in Output"), 48000, 2});
        ASSERT_TRUE(mDaemon.start(sinks)) << mDaemon.error().toStdString();
        mServer = platform::audio::SoundServer::shared();
        ASSERT_TRUE(mServer);
        // A microphone of its own, silent unless a test plays into its sink.
        ASSERT_NE(mServer->loadModule(QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=MicSink rate=48000")),
                  platform::audio::kNoIndex);
        mMicrophoneModule =
            mServer->loadModule(QStringLiteral("module-remap-source"),
                                QStringLiteral("master=MicSink.monitor source_name=Microphone"));
        ASSERT_NE(mMicrophoneModule, platform::audio::kNoIndex);
    }
    void openAssistant(const QVariantMap &stored)
    {
        RKCPropertiesHandler::sharedPropertyHandler()->setObject(stored, kRavikRecordingAssistantValues);
        assistant = std::make_unique<RKRecordingAssistant>(&delegate, false);
        assistant->setURLOpener([this](const QUrl &url) { opened.append(url); });
        assistant->putupPanelAtPoint(QPointF(400, 300));
        ASSERT_TRUE(assistant->isRecordingAssistantVisible());
    }
    QCheckBox *box(const QString &title) const
    {
        for (QCheckBox *check : assistant->optionsPanel()->findChildren<QCheckBox *>())
            if (check->text() == title)
                return check;
        return nullptr;
    }
    bool setDefaultInput(const QString &source)
    {
        return !mDaemon.pactl({QStringLiteral("set-default-source"), source}).isNull();
    }
    QString chosenInput() const { return assistant->recordInfo().value(kSelectedAudioDeviceUID).toString(); }
    double level() const { return assistant->audioLevelIndicator()->floatValue(); }
    QComboBox *popup() const { return assistant->optionsPanel()->findChild<QComboBox *>(); }
    int indexOf(const QString &uid) const
    {
        for (int i = 0; i < popup()->count(); ++i)
            if (popup()->itemData(i).toList().value(1).toString() == uid)
                return i;
        return -1;
    }
    void choose(const QString &uid)
    {
        const int index = indexOf(uid);
        ASSERT_GE(index, 0) << uid.toStdString();
        popup()->setCurrentIndex(index);
        emit popup()->activated(index);
    }

    testsupport::PulseDaemon mDaemon;
    std::shared_ptr<platform::audio::SoundServer> mServer;
    quint32 mMicrophoneModule = platform::audio::kNoIndex;
    Delegate delegate;
    std::unique_ptr<RKRecordingAssistant> assistant;
    QList<QUrl> opened;
};

} // namespace

TEST_F(RecordingAssistantTest, TheMeterShowsTheChosenMicrophonesLevelWhileItIsOn)
{
    startSound(true);
    ASSERT_TRUE(setDefaultInput(QStringLiteral("RavikDevice.monitor")));
    TonePlayer tone(mServer, QStringLiteral("RavikDevice"), 0.5, 440);
    openAssistant({{kRecordAudio, 1}, {kCaptureMouseCursor, 1}});
    ASSERT_TRUE(assistant->isListening());
    // The default input has the tone: its peak is half the scale.
    EXPECT_TRUE(testsupport::spinUntil([&] { return level() > 40 && level() <= 60; }, 20000)) << level();

    // Another device, silent: the meter falls with it, and rises again with the default.
    choose(QStringLiteral("Microphone"));
    EXPECT_EQ(assistant->recordInfo().value(kSelectedAudioDeviceUID).toString(),
              QStringLiteral("Microphone"));
    EXPECT_TRUE(testsupport::spinUntil([&] { return level() < 2; }, 20000)) << level();
    choose(QStringLiteral("RavikDevice"));
    EXPECT_TRUE(testsupport::spinUntil([&] { return level() > 40; }, 20000)) << level();

    // The microphone off: no listening, an empty meter.
    box(QStringLiteral("Record audio from"))->click();
    EXPECT_FALSE(assistant->isListening());
    EXPECT_EQ(level(), 0);
    EXPECT_EQ(assistant->recordInfo().value(kRecordAudio).toInt(), 0);
    box(QStringLiteral("Record audio from"))->click();
    EXPECT_TRUE(assistant->isListening());
    // Taking the panel down ends the listening and keeps the options.
    assistant->removeRecordingAssistant();
    EXPECT_FALSE(assistant->isListening());
    EXPECT_EQ(RKCPropertiesHandler::sharedPropertyHandler()
                  ->objectForKey(kRavikRecordingAssistantValues)
                  .toMap()
                  .value(kRecordAudio)
                  .toInt(),
              1);
}

TEST_F(RecordingAssistantTest, WithoutTheComputerAudioDeviceTheOptionAsksFirst)
{
    startSound(false);
    openAssistant({{kRecordAudio, 0}, {kRecordSystemAudio, 0}});
    QCheckBox *computer = box(QStringLiteral("Record computer audio"));
    ASSERT_TRUE(computer);

    // Cancelled: the option stays off, the options are back in front.
    computer->click();
    ASSERT_TRUE(assistant->isAlertVisible());
    EXPECT_FALSE(assistant->optionsPanel()->isVisible());
    EXPECT_TRUE(assistant->isRecordingAssistantVisible()); // the alert stands in for the options
    auto *cancel = assistant->alertPanel()->findChild<QAbstractButton *>(
        QStringLiteral("ComputerAudioDriverAlertCancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_FALSE(assistant->isAlertVisible());
    EXPECT_TRUE(assistant->optionsPanel()->isVisible());
    EXPECT_FALSE(computer->isChecked());
    EXPECT_EQ(assistant->recordInfo().value(kRecordSystemAudio).toInt(), 0);
    EXPECT_EQ(delegate.ended, 0);

    // The page that explains the device: it opens once the set-up has ended.
    computer->click();
    ASSERT_TRUE(assistant->isAlertVisible());
    assistant->alertPanel()
        ->findChild<QAbstractButton *>(QStringLiteral("ComputerAudioDriverAlertDownload"))
        ->click();
    EXPECT_FALSE(assistant->isAlertVisible());
    EXPECT_EQ(delegate.ended, 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{computerAudioDriverPage()});
    // A page the program brings along, not an address on the network.
    EXPECT_TRUE(opened.value(0).isLocalFile() && QFileInfo::exists(opened.value(0).toLocalFile()))
        << opened.value(0).toString().toStdString();

    // The help button does the same.
    assistant->needsComputerAudio();
    EXPECT_EQ(delegate.ended, 2);
    EXPECT_TRUE(testsupport::spinUntil([&] { return opened.size() == 2; }));
}

TEST_F(RecordingAssistantTest, WithTheComputerAudioDeviceTheOptionTurnsOnAtOnce)
{
    startSound(true);
    openAssistant({{kRecordAudio, 0}, {kRecordSystemAudio, 0}});
    QCheckBox *computer = box(QStringLiteral("Record computer audio"));
    computer->click();
    EXPECT_FALSE(assistant->isAlertVisible());
    EXPECT_TRUE(computer->isChecked());
    EXPECT_EQ(assistant->recordInfo().value(kRecordSystemAudio).toInt(), 1);
    EXPECT_EQ(assistant->recordInfo().value(kSystemAudioDeviceUId).toString(), QStringLiteral("RavikDevice"));
    assistant->needsComputerAudio();
    EXPECT_EQ(delegate.ended, 0);
    // The page would open from a timer of a tenth of a second and nothing the test sees follows it: a
    // time longer than that is the only witness.
    testsupport::spinUntil([] { return false; }, 300);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RecordingAssistantTest, TheDuplicateFramesExplanationFoldsOutAboveTheBottomEdge)
{
    startSound(true);
    openAssistant({{kRecordAudio, 0}});
    QWidget *panel = assistant->optionsPanel();
    EXPECT_FALSE(assistant->isRemoveDuplicateFrameInfoShown());
    const QRect folded = panel->geometry();

    assistant->removeDuplicateFrameInfoButton()->click();
    EXPECT_TRUE(assistant->isRemoveDuplicateFrameInfoShown());
    const QRect open = panel->geometry();
    EXPECT_GT(open.height(), folded.height());
    EXPECT_EQ(open.bottom(), folded.bottom());

    assistant->removeDuplicateFrameInfoButton()->click();
    EXPECT_FALSE(assistant->isRemoveDuplicateFrameInfoShown());
    EXPECT_EQ(panel->geometry(), folded);

    // Left open, it starts folded the next time the panel comes up.
    assistant->removeDuplicateFrameInfoButton()->click();
    assistant->removeRecordingAssistant();
    assistant->putupPanelAtPoint(QPointF(400, 300));
    EXPECT_FALSE(assistant->isRemoveDuplicateFrameInfoShown());
    EXPECT_FALSE(assistant->removeDuplicateFrameInfoButton()->isChecked());
    EXPECT_EQ(panel->geometry().height(), folded.height());
}

TEST_F(RecordingAssistantTest, AMicrophoneUnpluggedWhileTheOptionsShowFallsBackToTheSystemsDefaultInput)
{
    startSound(true);
    ASSERT_TRUE(setDefaultInput(QStringLiteral("RavikDevice.monitor")));
    TonePlayer tone(mServer, QStringLiteral("RavikDevice"), 0.5, 440);
    openAssistant({{kRecordAudio, 1}});
    choose(QStringLiteral("Microphone"));
    ASSERT_GE(indexOf(QStringLiteral("Microphone")), 0);

    ASSERT_FALSE(
        mDaemon.pactl({QStringLiteral("unload-module"), QString::number(mMicrophoneModule)}).isNull());
    EXPECT_TRUE(testsupport::spinUntil([&] { return indexOf(QStringLiteral("Microphone")) < 0; }, 20000));
    EXPECT_EQ(assistant->recordInfo().value(kSelectedAudioDeviceUID).toString(),
              QStringLiteral("RavikDevice"));
    EXPECT_EQ(popup()->currentIndex(), indexOf(QStringLiteral("RavikDevice")));
    // The meter follows the device now chosen.
    EXPECT_TRUE(testsupport::spinUntil([&] { return level() > 40; }, 20000)) << level();

    // Plugged in again: listed again, the choice stays.
    ASSERT_NE(mServer->loadModule(QStringLiteral("module-remap-source"),
                                  QStringLiteral("master=MicSink.monitor source_name=Microphone")),
              platform::audio::kNoIndex);
    EXPECT_TRUE(testsupport::spinUntil([&] { return indexOf(QStringLiteral("Microphone")) >= 0; }, 20000));
    EXPECT_EQ(assistant->recordInfo().value(kSelectedAudioDeviceUID).toString(),
              QStringLiteral("RavikDevice"));
}

TEST_F(RecordingAssistantTest, TheCountdownTellsTheHotKeyThatStopsTheRecording)
{
    RKCPropertiesHandler *settings = RKCPropertiesHandler::sharedPropertyHandler();
    settings->setObject(
        QVariantMap{{QStringLiteral("Stop video Recording"),
                     QVariantMap{{QStringLiteral("ShortcutString"), QStringLiteral("Ctrl+Shift+2")}}},
                    {QStringLiteral("Pause video Recording"),
                     QVariantMap{{QStringLiteral("ShortcutString"), QStringLiteral("P")}}}},
        kHotKeysValues);
    EXPECT_EQ(RKRecordingAssistant::stopRecordingMessage(),
              QStringLiteral("Press Ctrl+Shift+2 to stop the recording"));
    // Before the main application has sent its table: the key the action has by default.
    settings->removeObjectForKey(kHotKeysValues);
    EXPECT_EQ(RKRecordingAssistant::stopRecordingMessage(),
              QStringLiteral("Press Esc to stop the recording"));
}

namespace {

// Types into a field as the keyboard does, so the field hears an edit.
void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

} // namespace

TEST_F(RecordingAssistantTest, TheTimedStopCarriesSecondsIntoMinutesAndHoursAndStoresTheTotal)
{
    startSound(true);
    openAssistant({{kRecordAudio, 0}});
    QWidget *panel = assistant->optionsPanel();
    auto *hours = panel->findChild<QLineEdit *>(QStringLiteral("Hours"));
    auto *minutes = panel->findChild<QLineEdit *>(QStringLiteral("Minutes"));
    auto *seconds = panel->findChild<QLineEdit *>(QStringLiteral("Seconds"));
    ASSERT_TRUE(hours && minutes && seconds);
    EXPECT_FALSE(assistant->isRecordingDurationShown());
    const QRect folded = panel->geometry();

    QCheckBox *timed = box(platform::localized(kStopRecordingAutomaticallyText));
    ASSERT_TRUE(timed);
    timed->click();
    EXPECT_TRUE(assistant->isRecordingDurationShown());
    EXPECT_EQ(timed->text(), platform::localized(kStopRecordingAutomaticallyAfterText));
    EXPECT_GT(panel->geometry().height(), folded.height());
    EXPECT_EQ(panel->geometry().bottom(), folded.bottom());
    EXPECT_FALSE(assistant->recordInfo().contains(kRecordingDuration)); // 0:0:0 stops nothing

    struct Case {
        QString h, m, s; // typed
        QString H, M, S; // shown after
        qint64 total;    // stored; 0 for none
    };
    const Case cases[] = {
        {"", "", "90", "0", "1", "30", 90},
        {"1", "75", "", "2", "15", "0", 8100}, // each keystroke carries
        {"-2", "-3", "-4", "2", "3", "4", 7384},
        {"0", "0", "0", "0", "0", "0", 0},
    };
    for (const Case &c : cases) {
        for (QLineEdit *field : {hours, minutes, seconds})
            field->clear();
        typeInto(hours, c.h);
        typeInto(minutes, c.m);
        typeInto(seconds, c.s);
        EXPECT_EQ(hours->text(), c.H) << c.s.toStdString();
        EXPECT_EQ(minutes->text(), c.M) << c.s.toStdString();
        EXPECT_EQ(seconds->text(), c.S) << c.s.toStdString();
        if (c.total == 0)
            EXPECT_FALSE(assistant->recordInfo().contains(kRecordingDuration)) << c.s.toStdString();
        else
            EXPECT_EQ(assistant->recordInfo().value(kRecordingDuration).toFloat(), float(c.total))
                << c.s.toStdString();
    }

    // The steppers set their fields.
    seconds->clear();
    typeInto(seconds, QStringLiteral("5"));
    auto *stepper = panel->findChild<QSpinBox *>(QStringLiteral("MinutesStepper"));
    ASSERT_TRUE(stepper);
    stepper->setValue(2);
    EXPECT_EQ(minutes->text(), QStringLiteral("2"));
    EXPECT_EQ(assistant->recordInfo().value(kRecordingDuration).toFloat(), 125.0f);

    // Off: no duration at once, and none is ever stored for the next time.
    timed->click();
    EXPECT_FALSE(assistant->recordInfo().contains(kRecordingDuration));
    EXPECT_FALSE(assistant->isRecordingDurationShown());
    EXPECT_EQ(panel->geometry(), folded);
    timed->click();
    ASSERT_TRUE(assistant->recordInfo().contains(kRecordingDuration));
    assistant->removeRecordingAssistant();
    EXPECT_FALSE(RKCPropertiesHandler::sharedPropertyHandler()
                     ->objectForKey(kRavikRecordingAssistantValues)
                     .toMap()
                     .contains(kRecordingDuration));
}

TEST_F(RecordingAssistantTest, TheStartButtonOpensTheOptionsInItsPlace)
{
    startSound(true);
    RKCPropertiesHandler::sharedPropertyHandler()->setObject(QVariantMap{{kRecordAudio, 0}},
                                                             kRavikRecordingAssistantValues);
    assistant = std::make_unique<RKRecordingAssistant>(&delegate, true);
    assistant->putupPanelAtPoint(QPointF(400, 300));
    ASSERT_TRUE(assistant->isRecordingPanelVisible());
    EXPECT_FALSE(assistant->isRecordingAssistantVisible());
    // A click beside the button is not for it; one on it (the overlay holds the pointer) is.
    EXPECT_FALSE(assistant->clickRecordingPanelAt(QPointF(10, 10)));
    EXPECT_TRUE(assistant->clickRecordingPanelAt(QPointF(400, 300)));
    EXPECT_FALSE(assistant->isRecordingPanelVisible());
    EXPECT_TRUE(assistant->isRecordingAssistantVisible());
    EXPECT_EQ(delegate.stopped, 1); // the display is fixed
    // Centred where the button was (to the pixel that whole-pixel centres allow).
    EXPECT_LE(
        (assistant->optionsPanel()->geometry().center() - assistant->recordingPanel()->geometry().center())
            .manhattanLength(),
        2);
}

TEST_F(RecordingAssistantTest, TheStoredMicrophoneIsFoundByItsUniqueIdAndWithoutOneTheDefaultInputIsChosen)
{
    startSound(true);
    ASSERT_TRUE(setDefaultInput(QStringLiteral("Microphone")));
    const AudioDeviceList inputs(true);
    const qint64 loopback = inputs.getDeviceIdForDeviceWithUID(QStringLiteral("RavikDevice"));
    ASSERT_NE(loopback, 0);
    const struct {
        const char *what;
        QVariantMap stored;
    } cases[] = {
        // The microphone came back under a new id, and its old id now names the loopback.
        {"a stale id",
         {{kRecordAudio, 1},
          {kSelectedAudioDeviceUID, QStringLiteral("Microphone")},
          {kRecordAudioDeviceList, loopback}}},
        // A first recording: the loopback is listed first, the user's default input is the microphone.
        {"nothing stored", {{kRecordAudio, 1}}},
        {"a device that is gone", {{kRecordAudio, 1}, {kSelectedAudioDeviceUID, QStringLiteral("Headset")}}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.what);
        openAssistant(entry.stored);
        EXPECT_EQ(chosenInput(), QStringLiteral("Microphone"));
        EXPECT_EQ(popup()->currentIndex(), indexOf(QStringLiteral("Microphone")));
        assistant.reset();
    }
}

TEST_F(RecordingAssistantTest, TheAssistantGoneDuringTheFlightIntoTheTrayStartsNothing)
{
    openAssistant({{kRecordAudio, 0}});
    assistant->startAnimation();
    ASSERT_EQ(delegate.stopped, 1);
    // The countdown is over and the flight on its way, when the stop key ends the session.
    assistant->animationDidEnd(nullptr);
    assistant.reset();
    // The flight that would start the recording is gone with the assistant: nothing is left to come, and
    // a time longer than the flight is the only witness.
    testsupport::spinUntil([] { return false; }, 1500);
    EXPECT_EQ(delegate.started, 0);
}
