/*
 * Runs the options panel of a recording, from choosing the inputs to the delayed start. The
 * choices live in mRecordInfo: control handlers write to it, refreshControls copies it back into
 * the widgets, and it is saved whenever the options are put away. The start button leads through
 * startAnimation, the countdown, the window's flight to the status item and startRecording to the
 * delegate, and a change of mGeneration cancels the timed steps. Presses and keys can also be
 * passed in through pressPanelAt, releasePanelAt and typeIntoPanel. Points come in screen space
 * and are flipped by toQt for the widgets.
 */
#include "Helper/RKRecordingAssistant.h"

#include "BFCoreAudioKit/AudioDeviceList.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKEvent.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKHelperWidgets.h"
#include "Helper/RKScreenRecordController.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/WindowServer/MacKeyCodes.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKUserPreferences.h"
#include "UI/RKIntegerFormatter.h"
#include "UI/RKPopUpButton.h"
#include "UI/RKSimpleHoverButton.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kCountdownImages = {QStringLiteral("record_ani_3.png"), QStringLiteral("record_ani_2.png"),
                                      QStringLiteral("record_ani_1.png")};
constexpr int kFlightMs = 500;
constexpr int kStartAfterStrokeMs = 100;
constexpr int kOpenDriverPageDelayMs = 100;
constexpr int kMessageHeight = 30;
// Limits the steppers only. 9999 hours with 60 minutes carry to 10000 in the hour field, while its
// stepper stays at 9999.
constexpr int kMaximumDurationField = 9999;
constexpr int kMessageMargin = 40;
const QSize kCountdownSize(160, 160);

// Flips a screen-space point into Qt's y-down coordinates and rounds it to whole units. The same
// transform is used for the way back, as in putUpRecordingAssistant.
QPoint toQt(QPointF screenPoint)
{
    return RKMultipleScreenCaptureUtility::flipTransform().map(screenPoint).toPoint();
}

Qt::WindowFlags panelFlags()
{
    // Above the overlay, which is itself kept above every window.
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
}

// The input to record from: the stored device by its unique id, since a device that comes back (a
// microphone plugged in again, the sound server restarted) gets a new id; by its id only when no unique id
// was stored; otherwise the system's default input, else the first. -1 without inputs.
int chosenInputIndex(const AudioDeviceList &inputs, const QVariantMap &info)
{
    // The result is an index into this list, so it holds only until the list is rebuilt;
    // chosenDeviceIndex therefore works it out anew on each call.
    const auto &devices = inputs.mDevices;
    if (devices.empty())
        return -1;
    const auto indexOf = [&](const auto &matches) {
        for (size_t i = 0; i < devices.size(); ++i)
            if (matches(devices[i]))
                return int(i);
        return -1;
    };
    const QString uid = info.value(kSelectedAudioDeviceUID).toString();
    // A value that was never stored converts to 0, which the selection below takes as no id.
    const auto storedId = AudioDeviceID(info.value(kRecordAudioDeviceList).toLongLong());
    // A stored unique id that matches nothing does not fall through to the numeric id, which may
    // by now belong to another device; it goes on to the system default.
    int index =
        !uid.isEmpty() ? indexOf([&](const AudioDeviceList::Device &device) { return device.mUID == uid; })
        : storedId ? indexOf([&](const AudioDeviceList::Device &device) { return device.mID == storedId; })
                   : -1;
    if (index < 0)
        if (const auto server = platform::audio::SoundServer::shared()) {
            const AudioDeviceID fallback =
                platform::audio::defaultDeviceId(*server, platform::audio::Direction::Input);
            index = indexOf([&](const AudioDeviceList::Device &device) { return device.mID == fallback; });
        }
    // Without a server, or with a default that is not in the list, index is still -1 here and
    // becomes 0, the first device. The empty list has already returned, so 0 is valid.
    return std::max(index, 0);
}

} // namespace

RKRecordingAssistant::RKRecordingAssistant(RKRecordingPanelDelegate *delegate, bool shouldPutupRecordingPanel)
    : mDelegate(delegate), mShouldPutupRecordingPanel(shouldPutupRecordingPanel)
{
    // Filled before the listener is added, because updateDeviceList reads the stored device from
    // mRecordInfo.
    setdefaultRecordInfo();
    // A microphone plugged in or out while the options are open changes the list at once.
    mSoundServer = platform::audio::SoundServer::shared();
    if (mSoundServer)
        mDeviceListListener = mSoundServer->addListener([this](const platform::audio::ServerEvent &event) {
            using Kind = platform::audio::ServerEvent::Kind;
            // Other kinds of server events leave the list alone, so the popup is not rebuilt for
            // changes that neither add nor remove a device.
            if (event.kind == Kind::SinkAdded || event.kind == Kind::SinkRemoved ||
                event.kind == Kind::SourceAdded || event.kind == Kind::SourceRemoved)
                updateDeviceList();
        });
}

RKRecordingAssistant::~RKRecordingAssistant()
{
    ++mGeneration;
    // The listener's callback holds this, so it must be gone before the object is.
    if (mSoundServer)
        mSoundServer->removeListener(mDeviceListListener);
    stopListening();
}

// Changes one option from outside and brings an existing panel in line with it. If the microphone
// box is on, this also restarts the level meter.
void RKRecordingAssistant::setRecordInfoValue(const QString &key, const QVariant &value)
{
    mRecordInfo.insert(key, value);
    updateUI();
}

// Starts from the stored options, or from built-in ones when nothing usable is stored, and then
// renews what may have gone stale since: the duration is dropped, the loopback device looked up
// again and the microphone chosen among the inputs present now.
void RKRecordingAssistant::setdefaultRecordInfo()
{
    const QVariant stored =
        RKCPropertiesHandler::sharedPropertyHandler()->objectForKey(kRavikRecordingAssistantValues);
    if (stored.isValid() && !stored.toMap().isEmpty()) {
        mRecordInfo = stored.toMap();
        // Stored values may lack these two keys; they are added as off, and values already there
        // are kept.
        for (const QString &key : {kHeighlightMouseCursor, kRemoveDuplicateFrame})
            if (!mRecordInfo.contains(key))
                mRecordInfo.insert(key, 0);
    } else {
        mRecordInfo = {{kRecordAudio, 0},      {kRecordSystemAudio, 0},     {kCaptureMouseCursor, 1},
                       {kApplyAspectRatio, 0}, {kHeighlightMouseCursor, 0}, {kRemoveDuplicateFrame, 0},
                       {kAspectRatioValue, 0}};
    }
    // A timed stop holds for one session only. saveRecordInfoToUserDefaults leaves it out as well,
    // so the duration box and the info both start without it.
    mRecordInfo.remove(kRecordingDuration);
    if (mRecordInfo.value(kRecordSystemAudio).toInt() == 1 &&
        RKScreenRecordController::isLoopbackDeviceInstalled()) {
        const AudioDeviceList inputs(true);
        const AudioDeviceID loopback = inputs.deviceIdForName(ravikSystemSoundKext);
        const QString uid = loopback ? inputs.getDeviceUIDForDeviceWithId(loopback) : QString();
        // When the device gives no unique id, its name takes that place, so the key is not left
        // empty. The numeric id below is then 0 if the name was not found either.
        mRecordInfo.insert(kSystemAudioDeviceUId,
                           uid.isEmpty() ? QString::fromUtf8(ravikSystemSoundKext) : uid);
        mRecordInfo.insert(kSystemAudioDeviceId, qint64(loopback));
    }
    // The input device: the one stored when it still exists, else the system's default input.
    const AudioDeviceList inputs(true);
    const int index = chosenInputIndex(inputs, mRecordInfo);
    const AudioDeviceList::Device *chosen = index >= 0 ? &inputs.mDevices[size_t(index)] : nullptr;
    if (chosen) {
        mRecordInfo.insert(kRecordAudioDeviceList, qint64(chosen->mID));
        mRecordInfo.insert(kSelectedAudioDeviceUID, chosen->mUID);
    } else {
        // Without an input there is nothing to record from, so a stored wish for the microphone is
        // switched off.
        mRecordInfo.insert(kRecordAudio, 0);
    }
}

void RKRecordingAssistant::saveRecordInfoToUserDefaults()
{
    // The duration is taken out of a copy. startAnimation saves the options before it hands
    // mRecordInfo to the delegate, so removing it from the original would lose the timed stop.
    QVariantMap stored = mRecordInfo;
    stored.remove(kRecordingDuration);
    RKCPropertiesHandler::sharedPropertyHandler()->setObject(stored, kRavikRecordingAssistantValues);
    RKCPropertiesHandler::sharedPropertyHandler()->saveInfo(stored, kRavikRecordingAssistantValues);
}

// Creates the options panel and wires its controls; putupRecordingAssistantPanelAt calls it once
// and then reuses the widgets. The handlers hold this and write to mRecordInfo, and the closing
// refreshControls loads the present options into the new widgets.
void RKRecordingAssistant::buildPanel()
{
    mPanel = std::make_unique<QWidget>(nullptr, panelFlags());
    mPanel->setObjectName(QStringLiteral("RavikRecordingAssistant"));
    mPanel->setStyleSheet(QStringLiteral("QWidget#RavikRecordingAssistant { background: #2b2b2b; }"
                                         "QCheckBox, QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(mPanel.get());
    // Ties the panel to its layout's size hint, so hiding or showing a part changes the panel's
    // height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Makes a check box whose state is stored as 0 or 1 under key. An empty key connects nothing:
    // those boxes need more than a stored value and get their own handler.
    const auto box = [&](const QString &title, const QString &key, QBoxLayout *into) {
        auto *check = new QCheckBox(title, mPanel.get());
        into->addWidget(check);
        if (!key.isEmpty())
            QObject::connect(check, &QCheckBox::toggled, [this, key](bool on) {
                mRecordInfo.insert(key, on ? 1 : 0);
                refreshControls();
            });
        return check;
    };
    mRecordAudioFromCheckBox = box(QStringLiteral("Record audio from"), QString(), layout);
    QObject::connect(mRecordAudioFromCheckBox, &QCheckBox::toggled, [this](bool on) { recordAudio(on); });
    mAudioPopUp = new RKPopUpButton(mPanel.get());
    layout->addWidget(mAudioPopUp);
    populateAudioList();
    // The activated signal comes only from a choice by the user, so the index set by
    // refreshControls does not restart the meter through this path.
    QObject::connect(mAudioPopUp, &QComboBox::activated, [this](int index) { selectAudioDevice(index); });
    mAudioLevelIndicator = new RKLevelIndicator(mPanel.get());
    mAudioLevelIndicator->setObjectName(QStringLiteral("AudioLevelIndicator"));
    mAudioLevelIndicator->setMaxValue(kLevelMaxValue);
    layout->addWidget(mAudioLevelIndicator);

    auto *computerAudio = new QHBoxLayout;
    layout->addLayout(computerAudio);
    mRecordSystemAudioCheckBox = box(QStringLiteral("Record computer audio"), QString(), computerAudio);
    QObject::connect(mRecordSystemAudioCheckBox, &QCheckBox::toggled,
                     [this](bool on) { recordSystemAudio(on); });
    auto *help = new QPushButton(QStringLiteral("?"), mPanel.get());
    help->setFixedWidth(24);
    computerAudio->addWidget(help);
    mNeedsComputerAudioHelpButton = help;
    QObject::connect(help, &QPushButton::clicked, [this] { needsComputerAudio(); });
    auto *overlay =
        new QLabel(platform::localized(QStringLiteral("SystemAudioRecordingOverLay")), mPanel.get());
    overlay->setWordWrap(true);
    layout->addWidget(overlay);

    mRecordCursorCheckBox =
        box(platform::localized(QStringLiteral("ShowCursorInRecording")), kCaptureMouseCursor, layout);
    mHeightlightCursorCheckBox =
        box(platform::localized(QStringLiteral("Mouse cursor higlight")), kHeighlightMouseCursor, layout);
    auto *duplicates = new QHBoxLayout;
    layout->addLayout(duplicates);
    mRemoveDuplicateFrame =
        box(platform::localized(QStringLiteral("RemoveDuplicateFrames")), kRemoveDuplicateFrame, duplicates);
    auto *info = new RKSimpleHoverButton(QImage(), mPanel.get());
    info->setText(QStringLiteral("i"));
    info->setObjectName(QStringLiteral("Duplicate_frames_info"));
    info->setCheckable(true);
    info->setFixedWidth(24);
    duplicates->addWidget(info);
    mSimpleHoverButton = info;
    QObject::connect(info, &QPushButton::clicked,
                     [this] { showRemoveDuplicateFrameInfo(!mSimpleHoverButton->isChecked(), true); });
    auto *explanation =
        new QLabel(platform::localized(QStringLiteral("RemoveDuplicateFramesInfo")), mPanel.get());
    explanation->setWordWrap(true);
    explanation->setFixedWidth(260);
    mRemoveDuplicateFrameInfoContainer = explanation;
    explanation->hide();
    layout->addWidget(explanation);
    // The area's height held to its width; the rows are the ratios' codes (16:9, then 4:3).
    auto *aspect = new QHBoxLayout;
    mAspectRatioCheckBox = new QCheckBox(QStringLiteral("Aspect ratio"), mPanel.get());
    mAspectRatioMatrix = new QComboBox(mPanel.get());
    mAspectRatioMatrix->addItems({QStringLiteral("16:9"), QStringLiteral("4:3")});
    aspect->addWidget(mAspectRatioCheckBox);
    aspect->addWidget(mAspectRatioMatrix);
    layout->addLayout(aspect);
    QObject::connect(mAspectRatioCheckBox, &QCheckBox::toggled, [this](bool on) {
        mRecordInfo.insert(kApplyAspectRatio, on ? 1 : 0);
        refreshControls();
        if (mDelegate)
            mDelegate->applyAspectRatio(on, mAspectRatioMatrix->currentIndex());
    });
    // Picking a row applies the ratio at once; the list is enabled only while the ratio box is on,
    // hence the fixed true.
    QObject::connect(mAspectRatioMatrix, &QComboBox::activated, [this](int row) {
        mRecordInfo.insert(kAspectRatioValue, row);
        if (mDelegate)
            mDelegate->applyAspectRatio(true, row);
    });
    mRecordDurationCheckBox =
        new QCheckBox(platform::localized(kStopRecordingAutomaticallyText), mPanel.get());
    layout->addWidget(mRecordDurationCheckBox);
    QObject::connect(mRecordDurationCheckBox, &QCheckBox::toggled, [this] { setRecordingDuration(); });
    // Hours, minutes and seconds, each typed or stepped.
    mRecordDurationContainerView = new QWidget(mPanel.get());
    auto *fields = new QHBoxLayout(mRecordDurationContainerView);
    fields->setContentsMargins(0, 0, 0, 0);
    // Makes one number field with its stepper and unit label. The stepper comes back through the
    // reference, the field as the result. Both start locked, and setRecordingDuration unlocks them
    // when the duration box is ticked.
    const auto field = [&](const QString &name, QSpinBox *&stepper, const QString &unit) {
        auto *made = new RKCustomTextField(mRecordDurationContainerView);
        made->setObjectName(name);
        made->setBorderColor(Qt::white);
        made->setFixedWidth(40);
        made->setReadOnly(true);
        made->setValidator(new RKIntegerFormatter(made));
        stepper = new QSpinBox(mRecordDurationContainerView);
        stepper->setObjectName(name + QStringLiteral("Stepper"));
        stepper->setRange(0, kMaximumDurationField);
        stepper->setFixedWidth(18);
        stepper->setEnabled(false);
        fields->addWidget(made);
        fields->addWidget(stepper);
        fields->addWidget(new QLabel(unit, mRecordDurationContainerView));
        // textEdited reports typing only, not setText, so readRecordingDuration can rewrite the
        // fields without being called again.
        QObject::connect(made, &QLineEdit::textEdited, [this] { readRecordingDuration(); });
        QObject::connect(stepper, &QSpinBox::valueChanged, [this, made](int value) {
            // The text must change first, because readRecordingDuration takes its numbers from the
            // fields and then sets the steppers from them. Stepping the seconds from 59 to 60 thus
            // shows one more minute and 0 seconds.
            made->setText(QString::asprintf("%d", value));
            readRecordingDuration();
        });
        return made;
    };
    mHourField = field(QStringLiteral("Hours"), mHourFieldStepper, QStringLiteral("h"));
    mMinutesField = field(QStringLiteral("Minutes"), mMinutesFieldStepper, QStringLiteral("min"));
    mSecondsField = field(QStringLiteral("Seconds"), mSecondsFieldStepper, QStringLiteral("s"));
    mRecordDurationContainerView->hide();
    layout->addWidget(mRecordDurationContainerView);
    auto *start = new QPushButton(QStringLiteral("Record"), mPanel.get());
    start->setToolTip(platform::localized(QStringLiteral("Start_Recording")));
    layout->addWidget(start);
    QObject::connect(start, &QPushButton::clicked, [this] { startAnimation(); });
    refreshControls();
}

void RKRecordingAssistant::populateAudioList()
{
    // Reads the inputs afresh even when no popup exists yet. Popup rows and mDevices keep the same
    // order, and selectAudioDevice and refreshControls rely on that when they use one index for
    // both.
    mInputDeviceList = std::make_unique<AudioDeviceList>(true);
    if (!mAudioPopUp)
        return;
    const QSignalBlocker quiet(mAudioPopUp);
    mAudioPopUp->clear();
    for (const AudioDeviceList::Device &device : mInputDeviceList->mDevices)
        mAudioPopUp->addItem(QString::fromUtf8(device.mName), QVariantList{qint64(device.mID), device.mUID});
}

void RKRecordingAssistant::updateDeviceList()
{
    populateAudioList();
    // The meter moves to the device now chosen, and only while the options show.
    const bool listening = mRecordInfo.value(kRecordAudio).toInt() != 0 && mPanel && mPanel->isVisible();
    if (listening)
        stopListening();
    // Comes after listening was worked out, because refreshControls clears the microphone option
    // when the last input has gone. The box is then checked again, so the meter restarts only if a
    // device is left.
    refreshControls();
    if (listening && mRecordAudioFromCheckBox->isChecked())
        startListeningDevice(chosenDeviceIndex());
}

int RKRecordingAssistant::chosenDeviceIndex() const
{
    return mInputDeviceList ? chosenInputIndex(*mInputDeviceList, mRecordInfo) : -1;
}

// Copies mRecordInfo into the widgets, and writes back the one thing it settles itself, the
// microphone. Handlers must therefore store their new value before calling it, or the control
// would jump back to the old one.
void RKRecordingAssistant::refreshControls()
{
    if (!mPanel)
        return;
    const auto set = [](QCheckBox *box, bool on) {
        // Without the blocker, setChecked would fire the toggled handlers, which store values and
        // call refreshControls again.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    set(mRecordAudioFromCheckBox, mRecordInfo.value(kRecordAudio).toInt() != 0);
    // Without the driver the box shows off, while the stored wish stays as it was and shows again
    // once the driver is there.
    const bool driver = RKScreenRecordController::isLoopbackDeviceInstalled();
    set(mRecordSystemAudioCheckBox, driver && mRecordInfo.value(kRecordSystemAudio).toInt() != 0);
    set(mRecordCursorCheckBox, mRecordInfo.value(kCaptureMouseCursor).toInt() != 0);
    set(mHeightlightCursorCheckBox, mRecordInfo.value(kHeighlightMouseCursor).toInt() != 0);
    // Highlighting the pointer makes sense only when it is recorded; the stored highlight value is
    // kept while the box is disabled.
    mHeightlightCursorCheckBox->setEnabled(mRecordInfo.value(kCaptureMouseCursor).toInt() != 0);
    set(mRemoveDuplicateFrame, mRecordInfo.value(kRemoveDuplicateFrame).toInt() != 0);
    set(mAspectRatioCheckBox, aspectRationIsEnabled());
    {
        const QSignalBlocker quiet(mAspectRatioMatrix);
        // The list has two rows, so a stored 5 is shown as row 1 and a negative value as row 0.
        mAspectRatioMatrix->setCurrentIndex(std::clamp(aspectRatio(), 0, 1));
    }
    mAspectRatioMatrix->setEnabled(aspectRationIsEnabled());
    const int index = chosenDeviceIndex();
    if (index < 0) {
        // No input device: no microphone to record.
        mRecordInfo.insert(kRecordAudio, 0);
        set(mRecordAudioFromCheckBox, false);
    } else {
        const AudioDeviceList::Device &device = mInputDeviceList->mDevices[size_t(index)];
        // Both ids are written again: a device found by its unique id may have a new numeric id,
        // and a fallback device replaces the stored one.
        mRecordInfo.insert(kRecordAudioDeviceList, qint64(device.mID));
        mRecordInfo.insert(kSelectedAudioDeviceUID, device.mUID);
        const QSignalBlocker quiet(mAudioPopUp);
        mAudioPopUp->setCurrentIndex(index);
    }
    mRecordAudioFromCheckBox->setEnabled(index >= 0);
    mAudioPopUp->setEnabled(index >= 0 && mRecordAudioFromCheckBox->isChecked());
}

// Brings an open or reused panel up to date and starts the meter on the chosen device when the
// microphone box is on. Before the panel exists there is nothing to update, as buildPanel loads
// the options itself.
void RKRecordingAssistant::updateUI()
{
    if (!mPanel)
        return;
    refreshControls();
    if (mRecordAudioFromCheckBox->isChecked())
        startListeningDevice(chosenDeviceIndex());
}

// The microphone and its meter

void RKRecordingAssistant::recordAudio(bool on)
{
    // Stored first, since the refresh sets the box from this value. The refresh also selects the
    // chosen device, whose row is then the one listened to.
    mRecordInfo.insert(kRecordAudio, on ? 1 : 0);
    refreshControls();
    if (on)
        startListeningDevice(mAudioPopUp->currentIndex());
    else
        stopListening();
}

void RKRecordingAssistant::selectAudioDevice(int index)
{
    // An empty popup gives -1, and a row must also exist in the current device list, so both ends
    // are checked before indexing.
    if (!mInputDeviceList || index < 0 || size_t(index) >= mInputDeviceList->mDevices.size())
        return;
    const AudioDeviceList::Device &device = mInputDeviceList->mDevices[size_t(index)];
    mRecordInfo.insert(kRecordAudioDeviceList, qint64(device.mID));
    mRecordInfo.insert(kSelectedAudioDeviceUID, device.mUID);
    stopListening();
    startListeningDevice(index);
}

// Starts metering the input at index, replacing any listener already running; an index outside the
// list is ignored and leaves the current meter as it is. The device is handed over by its unique
// id, and a timer then polls its peak.
void RKRecordingAssistant::startListeningDevice(int index)
{
    if (!mInputDeviceList || index < 0 || size_t(index) >= mInputDeviceList->mDevices.size())
        return;
    if (mAudioLevelListener)
        mAudioLevelListener->stopListening(this);
    mAudioLevelListener = std::make_unique<RKAudioLevelListener>();
    mAudioLevelListener->listenForDevice(mInputDeviceList->mDevices[size_t(index)].mUID);
    mAudioLevelMeterTimer = std::make_unique<QTimer>();
    QObject::connect(mAudioLevelMeterTimer.get(), &QTimer::timeout, [this] { updateAudioLevel(); });
    mAudioLevelMeterTimer->start(kLevelMeterIntervalMs);
}

// Ends the metering and sets the indicator to zero, so it does not keep showing the last level. It
// may be called when nothing is being listened to, as the destructor and the panel-closing methods
// do.
void RKRecordingAssistant::stopListening()
{
    mAudioLevelMeterTimer.reset();
    if (mAudioLevelIndicator)
        mAudioLevelIndicator->setFloatValue(0);
    if (mAudioLevelListener)
        mAudioLevelListener->stopListening(this);
    mAudioLevelListener.reset();
}

void RKRecordingAssistant::updateAudioLevel()
{
    if (!mAudioLevelListener || !mAudioLevelIndicator)
        return;
    const double max = mAudioLevelIndicator->maxValue();
    // The peak is a fraction of the indicator's range: 0.5 fills half of it, and anything above 1
    // stops at the maximum.
    mAudioLevelIndicator->setFloatValue(std::min(double(mAudioLevelListener->peakPower()) * max, max));
}

// Computer audio and the driver alert

void RKRecordingAssistant::recordSystemAudio(bool on)
{
    if (on && !RKScreenRecordController::isLoopbackDeviceInstalled()) {
        // The box stays on until the alert is answered; the alert takes the options panel's place.
        removeRecordingAssistant();
        if (!mAlertPanel)
            buildAlertPanel();
        // The options panel is hidden by now but keeps its geometry, which still tells the screen
        // the alert belongs on. A corner outside all screens gives null, and the primary screen is
        // used.
        const QScreen *screen = QGuiApplication::screenAt(mPanel->geometry().topLeft());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        QRect frame(QPoint(), mAlertPanel->sizeHint());
        if (screen)
            frame.moveCenter(screen->geometry().center());
        mAlertPanel->setGeometry(frame);
        mAlertPanel->show();
        mAlertPanel->raise();
        mAlertPanel->activateWindow();
        // Returns with the option unchanged; alertAction decides what follows.
        return;
    }
    mRecordInfo.insert(kRecordSystemAudio, on ? 1 : 0);
    if (on) {
        const AudioDeviceList inputs(true);
        const AudioDeviceID loopback = inputs.deviceIdForName(ravikSystemSoundKext);
        const QString uid = loopback ? inputs.getDeviceUIDForDeviceWithId(loopback) : QString();
        // A loopback device that is not found leaves the unique id stored earlier in place, while
        // the numeric id below becomes 0.
        if (!uid.isEmpty())
            mRecordInfo.insert(kSystemAudioDeviceUId, uid);
        mRecordInfo.insert(kSystemAudioDeviceId, qint64(loopback));
    }
    refreshControls();
}

void RKRecordingAssistant::buildAlertPanel()
{
    mAlertPanel = std::make_unique<QWidget>(nullptr, panelFlags());
    mAlertPanel->setObjectName(QStringLiteral("ComputerAudioDriverAlert"));
    mAlertPanel->setStyleSheet(QStringLiteral("QWidget#ComputerAudioDriverAlert { background: #2b2b2b; }"
                                              "QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(mAlertPanel.get());
    auto *title =
        new QLabel(platform::localized(QStringLiteral("ComputerAudioDriverAlertTitle")), mAlertPanel.get());
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *message =
        new QLabel(platform::localized(QStringLiteral("ComputerAudioDriverAlertMessage")), mAlertPanel.get());
    message->setWordWrap(true);
    message->setFixedWidth(320);
    layout->addWidget(message);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    // Makes a button whose key serves as both text source and object name, and whose tag tells
    // alertAction which one was clicked: 0 for cancel, 1 for download.
    const auto button = [&](const QString &key, int tag) {
        auto *made = new QPushButton(platform::localized(key), mAlertPanel.get());
        made->setObjectName(key);
        buttons->addWidget(made);
        QObject::connect(made, &QPushButton::clicked, [this, tag] { alertAction(tag); });
    };
    button(QStringLiteral("ComputerAudioDriverAlertCancel"), 0);
    button(QStringLiteral("ComputerAudioDriverAlertDownload"), 1);
}

bool RKRecordingAssistant::isAlertVisible() const
{
    return mAlertPanel && mAlertPanel->isVisible();
}

// Closes the alert and carries out the answer. Download opens the driver page and ends the
// session; cancel switches computer audio off and brings the options back.
void RKRecordingAssistant::alertAction(int tag)
{
    if (mAlertPanel)
        mAlertPanel->hide();
    if (tag == 1) {
        openDriverPageLater();
        if (mDelegate)
            mDelegate->endRecordingSession();
    } else if (tag == 0) {
        mRecordInfo.insert(kRecordSystemAudio, 0);
        // Unticks the box that stayed on during the alert and restarts the meter that was stopped
        // when the options were put away.
        updateUI();
        if (mPanel) {
            mPanel->show();
            mPanel->raise();
        }
    }
}

// The help button's action: with the driver installed there is nothing to fetch and the session
// goes on; otherwise the driver page is opened and the session ends.
void RKRecordingAssistant::needsComputerAudio()
{
    if (RKScreenRecordController::isLoopbackDeviceInstalled())
        return;
    openDriverPageLater();
    if (mDelegate)
        mDelegate->endRecordingSession();
}

QUrl computerAudioDriverPage()
{
    return QUrl::fromLocalFile(platform::Bundle::mainBundle().pathForResource(
        QStringLiteral("ComputerAudio"), QStringLiteral("html"), QStringLiteral("Help")));
}

void RKRecordingAssistant::openDriverPageLater()
{
    // After the set-up has gone, so the page is not opened under the overlay.
    URLOpener opener = mURLOpener ? mURLOpener : [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // The timer has no context object and captures only a copy of the opener, not this. The page
    // thus still opens if ending the session destroys the assistant during the delay.
    QTimer::singleShot(kOpenDriverPageDelayMs, [opener] { opener(computerAudioDriverPage()); });
}

// The duplicate-frames explanation

void RKRecordingAssistant::foldPanelPart(QWidget *part, bool hide)
{
    // The panel grows and shrinks from its bottom edge, which stays where it is.
    const QRect before = mPanel->geometry();
    part->setHidden(hide);
    mPanel->adjustSize();
    QRect after = mPanel->geometry();
    // A panel with its top at 100 and a height of 300 has its bottom at 399; grown to 360 it moves
    // up to top 40 and keeps that bottom.
    after.moveBottom(before.bottom());
    // A hidden panel only takes its new size; it is not moved.
    if (mPanel->isVisible())
        mPanel->setGeometry(after);
}

void RKRecordingAssistant::showRemoveDuplicateFrameInfo(bool hide, bool animate)
{
    (void)animate; // the panel takes its new size at once
    if (!mPanel)
        return;
    // isHidden tells whether the part itself was folded. isVisible would also be false whenever
    // the panel is not shown, and the state would be misread then.
    if (mRemoveDuplicateFrameInfoContainer->isHidden() != hide) {
        if (hide) {
            const QSignalBlocker quiet(mSimpleHoverButton);
            mSimpleHoverButton->setChecked(false);
        }
        foldPanelPart(mRemoveDuplicateFrameInfoContainer, hide);
    }
    // Set even when nothing was folded, so the sign always matches the button's checked state.
    mSimpleHoverButton->setText(mSimpleHoverButton->isChecked() ? QStringLiteral("×") : QStringLiteral("i"));
}

bool RKRecordingAssistant::isRemoveDuplicateFrameInfoShown() const
{
    return mRemoveDuplicateFrameInfoContainer && !mRemoveDuplicateFrameInfoContainer->isHidden();
}

// The timed stop

void RKRecordingAssistant::setRecordingDuration()
{
    // Unticking removes the duration from the info but leaves the fields' numbers, so ticking
    // again reads the same time back.
    const bool on = mRecordDurationCheckBox->isChecked();
    for (QSpinBox *stepper : {mHourFieldStepper, mMinutesFieldStepper, mSecondsFieldStepper})
        stepper->setEnabled(on);
    for (RKCustomTextField *field : {mHourField, mMinutesField, mSecondsField})
        field->setReadOnly(!on);
    // Must run before the fold below: it writes 0 into empty fields, and the fold then clears a
    // zero in the minutes for typing.
    if (on)
        readRecordingDuration();
    else
        mRecordInfo.remove(kRecordingDuration);
    updateDurationFieldSizeWithAnimation(true);
}

// Takes the three fields as the truth, normalises them, brings the steppers in line and stores the
// total in seconds. It runs after each typed or stepped change.
void RKRecordingAssistant::readRecordingDuration()
{
    // An empty field counts as 0, and a minus sign is dropped.
    const auto value = [](const RKCustomTextField *field) { return std::abs(field->text().toLongLong()); };
    const qint64 hours = value(mHourField), minutes = value(mMinutesField), seconds = value(mSecondsField);
    // Sixty or more seconds carry into the minutes, sixty or more minutes into the hours; the field that
    // took the carry is the one typed on next.
    qint64 h = hours, m = minutes, s = seconds;
    RKCustomTextField *focus = nullptr;
    // Seconds come first because their carry can push the minutes over. 0 h 59 min 75 s becomes 60
    // min 15 s and then 1 h 0 min 15 s, with the focus ending on the hours.
    if (s >= 60) {
        m += s / 60;
        s %= 60;
        focus = mMinutesField;
    }
    if (m >= 60) {
        h += m / 60;
        m %= 60;
        focus = mHourField;
    }
    const auto show = [](RKCustomTextField *field, QSpinBox *stepper, qint64 shown) {
        // Writing only a differing text leaves the cursor where the user is typing; setText would
        // move it to the end.
        if (field->text() != QString::number(shown))
            field->setText(QString::number(shown));
        // The stepper's valueChanged handler calls readRecordingDuration, so an unblocked setValue
        // would re-enter it midway through the update.
        const QSignalBlocker quiet(stepper);
        stepper->setValue(int(std::min<qint64>(shown, kMaximumDurationField)));
    };
    show(mSecondsField, mSecondsFieldStepper, s);
    show(mMinutesField, mMinutesFieldStepper, m);
    show(mHourField, mHourFieldStepper, h);
    if (focus) {
        focus->setFocus();
        focus->setCursorPosition(int(focus->text().size()));
    }
    // The numbers before the carry give the same sum: 59 * 60 + 75 = 3615, as does 1 h 0 min 15 s.
    const qint64 total = hours * 3600 + minutes * 60 + seconds;
    // Present only while the box is on and the time is not zero.
    if (mRecordDurationCheckBox->isChecked() && total != 0)
        mRecordInfo.insert(kRecordingDuration, float(total));
    else
        mRecordInfo.remove(kRecordingDuration);
}

void RKRecordingAssistant::updateDurationFieldSizeWithAnimation(bool animate)
{
    (void)animate;
    const bool on = mRecordDurationCheckBox->isChecked();
    // Nothing to do when the fields already match the box. Without this return, every showing of
    // the panel would fold again and take the focus to the minutes.
    if (on == !mRecordDurationContainerView->isHidden())
        return;
    foldPanelPart(mRecordDurationContainerView, !on);
    mRecordDurationCheckBox->setText(
        platform::localized(on ? kStopRecordingAutomaticallyAfterText : kStopRecordingAutomaticallyText));
    if (on) {
        mMinutesField->setFocus();
        // A number already there is continued at its end, while a zero is cleared so that the
        // first digit typed stands alone.
        if (mMinutesField->text().toLongLong() != 0)
            mMinutesField->setCursorPosition(int(mMinutesField->text().size()));
        else
            mMinutesField->clear();
    }
}

bool RKRecordingAssistant::isRecordingDurationShown() const
{
    return mRecordDurationContainerView && !mRecordDurationContainerView->isHidden();
}

// The windows

void RKRecordingAssistant::putupPanelAtPoint(QPointF centre)
{
    // Either the small button comes first and its click leads on to the options, or the options
    // open directly at the same centre.
    if (mShouldPutupRecordingPanel)
        putRecordingButton(centre);
    else
        putupRecordingAssistantPanelAt(centre);
}

void RKRecordingAssistant::putupRecordingAssistantPanelAt(QPointF centre)
{
    if (!mPanel)
        buildPanel();
    // Kept for startAnimation, which centres the countdown window on the same point.
    mCenterPoint = centre;
    mPanel->adjustSize();
    QRect frame(QPoint(), mPanel->size());
    frame.moveCenter(toQt(centre));
    mPanel->setGeometry(frame);
    // Loads the current options and starts the meter if the microphone is on. It has to run on
    // each showing, because putting the options away stopped the meter.
    updateUI();
    updateDurationFieldSizeWithAnimation(false);
    showRemoveDuplicateFrameInfo(true, false); // the explanation starts folded
    mPanel->show();
    mPanel->raise();
}

// Creates the panel that holds a single button. It is made once and shown again by
// putRecordingButton, and its click goes to putUpRecordingAssistant.
void RKRecordingAssistant::buildRecordingPanel()
{
    mRecordingPanel = std::make_unique<QWidget>(nullptr, panelFlags());
    mRecordingPanel->setObjectName(QStringLiteral("RecordingButtonPanel"));
    mRecordingPanel->setStyleSheet(QStringLiteral("QWidget#RecordingButtonPanel { background: #2b2b2b; }"));
    auto *layout = new QVBoxLayout(mRecordingPanel.get());
    auto *button =
        new QPushButton(platform::localized(QStringLiteral("Record_Display")), mRecordingPanel.get());
    button->setToolTip(platform::localized(QStringLiteral("Start_Recording")));
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [this] { putUpRecordingAssistant(); });
    mRecordingPanel->adjustSize();
}

void RKRecordingAssistant::putRecordingButton(QPointF centre)
{
    if (!mRecordingPanel)
        buildRecordingPanel();
    QRect frame(QPoint(), mRecordingPanel->size());
    frame.moveCenter(toQt(centre));
    mRecordingPanel->setGeometry(frame);
    mRecordingPanel->show();
    mRecordingPanel->raise();
}

// Swaps the button for the options at the same place. The button's centre is in Qt coordinates and
// is flipped back, since putupRecordingAssistantPanelAt expects screen space. The delegate's
// creation is stopped before the options appear.
void RKRecordingAssistant::putUpRecordingAssistant()
{
    if (!mRecordingPanel)
        return;
    const QPointF centre =
        RKMultipleScreenCaptureUtility::flipTransform().map(QPointF(mRecordingPanel->geometry().center()));
    removeRecordingPanel();
    if (mDelegate)
        mDelegate->stopCreation();
    putupRecordingAssistantPanelAt(centre);
}

void RKRecordingAssistant::removeRecordingPanel()
{
    if (mRecordingPanel)
        mRecordingPanel->hide();
}

bool RKRecordingAssistant::isRecordingPanelVisible() const
{
    return mRecordingPanel && mRecordingPanel->isVisible();
}

bool RKRecordingAssistant::recordingPanelContains(QPointF screenPoint) const
{
    return isRecordingPanelVisible() && mRecordingPanel->geometry().contains(toQt(screenPoint));
}

// Clicks the button for a caller that gets the pointer events itself. The point is made relative
// to the panel's corner, and a hidden panel gives false.
bool RKRecordingAssistant::clickRecordingPanelAt(QPointF screenPoint)
{
    return isRecordingPanelVisible() &&
           clickButtonAt(mRecordingPanel.get(), toQt(screenPoint) - mRecordingPanel->geometry().topLeft());
}

namespace {

// A left-button event as the control would have had it without the overlay's grab.
void sendMouse(QWidget *control, QEvent::Type type, QPoint global)
{
    // The global point is taken relative to the window and then mapped down to the control, which
    // may sit several levels deep.
    const QPoint local =
        control->mapFrom(control->window(), global - control->window()->geometry().topLeft());
    // The last button argument is the state after the event, so a release reports no button still
    // held, as Qt does for a real one.
    QMouseEvent event(type, QPointF(local), QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &event);
}

// Calls back each time the window it watches hides.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget *watched, std::function<void()> hidden)
        : mWatched(watched), mHidden(std::move(hidden))
    {
        // Installed on the watched window without owning it. The guarded pointer turns null if
        // that window is destroyed first, and the destructor then leaves it alone.
        watched->installEventFilter(this);
    }
    ~HideWatcher() override
    {
        if (mWatched)
            mWatched->removeEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == mWatched && event->type() == QEvent::Hide)
            mHidden();
        // The event is only observed; returning true would keep it from the window.
        return false;
    }

private:
    QPointer<QWidget> mWatched;
    std::function<void()> mHidden;
};

} // namespace

bool RKRecordingAssistant::pressPanelAt(QPointF screenPoint)
{
    // The overlay hears the presses the open list's popup takes: they are the popup's.
    if (mListOpen) {
        // Recorded as a panel press so that the matching release is claimed too and does not reach
        // the overlay as its own.
        mPanelPressed = true;
        return true;
    }
    const QPoint global = toQt(screenPoint);
    QWidget *panel = nullptr;
    // The alert is tried before the options, and hidden windows do not count, so at most one panel
    // takes the press.
    for (QWidget *window : {mAlertPanel.get(), mPanel.get()})
        if (window && window->isVisible() && window->geometry().contains(global)) {
            panel = window;
            break;
        }
    if (!panel)
        return false;
    mPanelPressed = true;
    QWidget *control = panel->childAt(global - panel->geometry().topLeft());
    // childAt gives the innermost widget, which may be a part of a list, so the parents are
    // searched up to the panel. A disabled list does not open but still uses up the press.
    for (QWidget *inside = control; inside && inside != panel; inside = inside->parentWidget())
        if (auto *list = qobject_cast<QComboBox *>(inside)) {
            if (list->isEnabled())
                openList(list, global);
            // With no control remembered, releasePanelAt claims the release without sending it
            // anywhere; the popup deals with its own.
            mPressedControl = nullptr;
            return true;
        }
    mPressedControl = control;
    // The panel's window is not active (the overlay is), so a press gives no focus by itself: a field
    // pressed is the one typed into.
    if (auto *field = qobject_cast<RKCustomTextField *>(control); field && !field->isReadOnly())
        field->setFocus(Qt::MouseFocusReason);
    if (control)
        sendMouse(control, QEvent::MouseButtonPress, global);
    // A press on the bare background counts as the panel's as well, so it does not fall through to
    // what lies beneath.
    return true;
}

bool RKRecordingAssistant::releasePanelAt(QPointF screenPoint)
{
    if (!mPanelPressed)
        return false;
    mPanelPressed = false;
    // The release goes where the press went, as with a pointer held by the control: a button clicks only
    // when it is released over it.
    if (QPointer<QWidget> control = std::exchange(mPressedControl, nullptr))
        sendMouse(control, QEvent::MouseButtonRelease, toQt(screenPoint));
    return true;
}

void RKRecordingAssistant::openList(QComboBox *list, QPoint global)
{
    // The popup takes the keyboard and the pointer from the overlay (the grab is this program's, so it
    // just moves) and lets both go when it closes: then the overlay takes them back.
    QWidget *popup = list->view()->window();
    // Flag and watcher are set before the press below opens the popup, so that presses are already
    // left to it and its closing is not missed.
    mListOpen = true;
    mListWatcher = std::make_unique<HideWatcher>(popup, [this] {
        mListOpen = false;
        if (mDelegate)
            mDelegate->panelListDidClose();
    });
    // Pressed as the list itself would be: its popup then keeps the list open over the release.
    sendMouse(list, QEvent::MouseButtonPress, global);
}

// Passes a key press to the duration field that has the focus and tells whether it was used. False
// leaves the key to the caller; that is the answer when the options are hidden, when no editable
// field has the focus, or for a key that is neither a digit nor an editing key.
bool RKRecordingAssistant::typeIntoPanel(const RKEvent &event)
{
    if (!mPanel || !mPanel->isVisible() || event.type() != RKEvent::Type::KeyDown)
        return false;
    auto *field = qobject_cast<RKCustomTextField *>(mPanel->focusWidget());
    if (!field || field->isReadOnly() || !field->isVisible())
        return false;
    const QList<RKCustomTextField *> fields{mHourField, mMinutesField, mSecondsField};
    int key = 0;
    QString text;
    switch (event.keyCode()) {
    case kDeleteKeyCode:
        key = Qt::Key_Backspace;
        break;
    case kForwardDeleteKeyCode:
        key = Qt::Key_Delete;
        break;
    case kLeftArrowKeyCode:
        key = Qt::Key_Left;
        break;
    case kRightArrowKeyCode:
        key = Qt::Key_Right;
        break;
    case kTabKeyCode: {
        // Adding 2 modulo 3 is one step back: Shift-Tab from the minutes, index 1, gives 3 % 3 =
        // 0, the hours. Tab from the seconds gives (2 + 1) % 3 = 0 and wraps round as well.
        const int step = event.hasModifier(kShiftKeyMask) ? fields.size() - 1 : 1;
        RKCustomTextField *next = fields.value((fields.indexOf(field) + step) % fields.size());
        next->setFocus(Qt::TabFocusReason);
        next->selectAll();
        return true;
    }
    default:
        text = event.characters();
        // The overlay's input monitor gives key codes only.
        if (text.isEmpty())
            if (const char16_t character = platform::mackeycodes::characterForKeysym(
                    platform::mackeycodes::keysymForKeyCode(event.keyCode())))
                text = QString(QChar(character));
        // Only a single digit is typed in; letters and other keys are left to the caller.
        if (text.size() != 1 || !text.front().isDigit())
            return false;
        // Qt's digit keys are consecutive, so 5 becomes Key_0 + 5, which is Key_5.
        key = Qt::Key_0 + text.front().digitValue();
        break;
    }
    // Sent as a key event rather than set as text, so the validator applies and textEdited fires,
    // which updates the duration.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    return true;
}

bool RKRecordingAssistant::isRecordingAssistantVisible() const
{
    // The alert counts too, as it stands in for the options panel while that is hidden.
    return (mPanel && mPanel->isVisible()) || isAlertVisible();
}

bool RKRecordingAssistant::pointInRect(QPointF screenPoint) const
{
    return mPanel && mPanel->isVisible() && mPanel->geometry().contains(toQt(screenPoint));
}

// Puts the options away and keeps them: the meter stops, the choices are saved and the panel is
// hidden, not destroyed. Both the start and the driver alert go through here.
void RKRecordingAssistant::removeRecordingAssistant()
{
    stopListening();
    saveRecordInfoToUserDefaults();
    if (mPanel)
        mPanel->hide();
}

// Takes down all windows of the assistant without saving. The option panels are only hidden and
// can be shown again, while the countdown is destroyed.
void RKRecordingAssistant::removePanel()
{
    stopListening();
    if (mPanel)
        mPanel->hide();
    if (mAlertPanel)
        mAlertPanel->hide();
    removeRecordingPanel();
    // The animation goes before the window because it was given mAnimationView, a child of that
    // window. The view is deleted with the window, so its pointer is cleared afterwards.
    mAnimation.reset();
    mAnimationWindow.reset();
    mAnimationView = nullptr;
    mAnimationWindowIsVisible = false;
}

// Begins the delayed start: options away and saved, delegate told, then the countdown.
// animationDidEnd carries on from there.
void RKRecordingAssistant::startAnimation()
{
    // A second click during the countdown or the steps after it does nothing; startRecording or
    // cancelDelayedStart clears the flag.
    if (mStartPending)
        return;
    mStartPending = true;
    mAnimationWindowIsVisible = true;
    // The options are kept even when the recording then fails.
    removeRecordingAssistant();
    if (mDelegate) {
        mDelegate->stopCreation();
        mDelegate->recordingCountdownDidBegin(mRecordInfo);
    }
    mIsAnimationInProgress = true;
    // On other platforms no window is made and the animation gets a null view, but the countdown
    // still runs and leads to the recording.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        mAnimationWindow = std::make_unique<QWidget>(nullptr, panelFlags());
        mAnimationWindow->setAttribute(Qt::WA_TranslucentBackground);
        // Below the digits: how to stop the recording, the window wide enough for it.
        auto *message = new QLabel(stopRecordingMessage(), mAnimationWindow.get());
        message->setObjectName(QStringLiteral("StopRecordingMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 179); }"));
        // At least 160 + 100 = 260 wide: a message of 200 needs 240 and gets 260, one of 300 gets
        // 340.
        const int width =
            std::max(kCountdownSize.width() + 100,
                     int(std::ceil(QFontMetricsF(message->font()).horizontalAdvance(message->text()))) +
                         kMessageMargin);
        QRect frame(QPoint(), QSize(width, kCountdownSize.height() + kMessageHeight));
        frame.moveCenter(toQt(mCenterPoint));
        mAnimationWindow->setGeometry(frame);
        message->setGeometry(0, kCountdownSize.height(), width, kMessageHeight);
        mAnimationView = new QLabel(mAnimationWindow.get());
        mAnimationView->setGeometry(QRect(QPoint(50 + kCountdownSize.width(), 0), kCountdownSize));
        mAnimationWindow->show();
    }
    // The assistant is passed as the receiver of animationDidEnd, which continues the start.
    mAnimation = std::make_unique<RKAnimation>(mAnimationView, this);
    mAnimation->startAnimationWithImages(kCountdownImages, 3);
}

QString RKRecordingAssistant::stopRecordingMessage()
{
    // Absent entries give empty maps and strings at each level of this lookup, so it ends in an
    // empty shortcut and the default below.
    const QVariantMap hotKeys =
        RKCPropertiesHandler::sharedPropertyHandler()->objectForKey(kHotKeysValues).toMap();
    QString shortcut = hotKeys.value(kStopVideoRecording).toMap().value(kShortCutString).toString();
    // Without the table (the main application has not sent it yet) the key it has by default.
    if (shortcut.isEmpty())
        shortcut = platform::localized(QStringLiteral("Default_Stop_VideoRecording_HK"));
    return platform::localized(QStringLiteral("StopRecordingMessage"))
        .replace(QStringLiteral("%@"),
                 RKKeyNames::shownShortcut(shortcut, RKKeyNames::KeyPlace::GlobalHotKey));
}

void RKRecordingAssistant::animationDidEnd(RKAnimation *)
{
    if (!mStartPending)
        return; // taken down before the countdown ended
    startAnimationWindowAnimation();
}

QPointF RKRecordingAssistant::statusItemCenter() const
{
    // The tray's position is asked for each time, and the callback may be unset or have no answer;
    // both lead to the corner.
    if (mStatusItemPoint)
        if (const std::optional<QPointF> point = mStatusItemPoint())
            return *point;
    // No geometry from the tray: the corner where trays usually sit.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1, 1);
    // On a 1920 by 1080 screen at the origin this is x 1903, y 12 in Qt coordinates, flipped
    // because callers expect screen space.
    return RKMultipleScreenCaptureUtility::flipTransform().map(QPointF(area.right() - 16, area.top() + 12));
}

void RKRecordingAssistant::startAnimationWindowAnimation()
{
    // Copied now and compared when the timer fires: a cancel in between raises mGeneration, and
    // the step returns without doing anything.
    const int generation = mGeneration;
    if (mAnimationWindow) {
        // With no start value set, the flight begins at the window's current geometry. The window
        // is its parent, so destroying the window early ends it too.
        auto *flight = new QPropertyAnimation(mAnimationWindow.get(), "geometry", mAnimationWindow.get());
        flight->setDuration(kFlightMs);
        flight->setEndValue(QRect(toQt(statusItemCenter()), QSize(1, 1)));
        flight->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // A timer of the flight's length is used instead of the flight's end, so this step also runs
    // when there is no countdown window.
    QTimer::singleShot(kFlightMs, mPendingSteps.get(), [this, generation] {
        if (generation != mGeneration)
            return;
        mAnimationWindow.reset();
        mAnimationView = nullptr;
        mAnimationWindowIsVisible = false;
        startRecording();
    });
}

void RKRecordingAssistant::startRecording()
{
    const int generation = mGeneration;
    // The stroke is removed before the pause, not after it, which leaves 100 ms for it to go
    // before the delegate starts recording.
    if (mDelegate)
        mDelegate->removeStroke();
    QTimer::singleShot(kStartAfterStrokeMs, mPendingSteps.get(), [this, generation] {
        if (generation != mGeneration)
            return;
        // Cleared before the delegate is called, so that a new start is possible again from within
        // that call.
        mStartPending = false;
        mIsAnimationInProgress = false;
        if (mDelegate)
            mDelegate->startRecordingWithInfo(mRecordInfo);
    });
}

void RKRecordingAssistant::cancelDelayedStart()
{
    // Makes timers already running harmless: a step that copied 4 finds 5 and returns. The flags
    // and the countdown are then reset, so startAnimation can begin again.
    ++mGeneration;
    mStartPending = false;
    mIsAnimationInProgress = false;
    mAnimation.reset();
    mAnimationWindow.reset();
    mAnimationView = nullptr;
    mAnimationWindowIsVisible = false;
}
