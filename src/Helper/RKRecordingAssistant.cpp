#include "Helper/RKRecordingAssistant.h"

#include "BFCoreAudioKit/AudioDeviceList.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKScreenRecordController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

const QStringList kCountdownImages = {QStringLiteral("record_ani_3.png"), QStringLiteral("record_ani_2.png"),
                                      QStringLiteral("record_ani_1.png")};
constexpr int kFlightMs = 500;
constexpr int kStartAfterStrokeMs = 100;
const QSize kCountdownSize(160, 160);

QPoint toQt(QPointF screenPoint)
{
    return RKMultipleScreenCaptureUtility::flipTransform().map(screenPoint).toPoint();
}

Qt::WindowFlags panelFlags()
{
    // Above the overlay, which is itself kept above every window.
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
}

} // namespace

RKRecordingAssistant::RKRecordingAssistant(RKRecordingPanelDelegate *delegate, bool shouldPutupRecordingPanel)
    : mDelegate(delegate), mShouldPutupRecordingPanel(shouldPutupRecordingPanel)
{
    setdefaultRecordInfo();
}

RKRecordingAssistant::~RKRecordingAssistant()
{
    ++mGeneration;
}

void RKRecordingAssistant::setRecordInfoValue(const QString &key, const QVariant &value)
{
    mRecordInfo.insert(key, value);
    updateUI();
}

void RKRecordingAssistant::setdefaultRecordInfo()
{
    const QVariant stored =
        RKCPropertiesHandler::sharedPropertyHandler()->objectForKey(kRavikRecordingAssistantValues);
    if (stored.isValid() && !stored.toMap().isEmpty()) {
        mRecordInfo = stored.toMap();
        for (const QString &key : {kHeighlightMouseCursor, kRemoveDuplicateFrame})
            if (!mRecordInfo.contains(key))
                mRecordInfo.insert(key, 0);
    } else {
        mRecordInfo = {{kRecordAudio, 0},      {kRecordSystemAudio, 0},     {kCaptureMouseCursor, 1},
                       {kApplyAspectRatio, 0}, {kHeighlightMouseCursor, 0}, {kRemoveDuplicateFrame, 0},
                       {kAspectRatioValue, 0}};
    }
    mRecordInfo.remove(kRecordingDuration);
    if (mRecordInfo.value(kRecordSystemAudio).toInt() == 1 &&
        RKScreenRecordController::isLoopbackDeviceInstalled()) {
        const AudioDeviceList inputs(true);
        const AudioDeviceID loopback = inputs.deviceIdForName(ravikSystemSoundKext);
        const QString uid = loopback ? inputs.getDeviceUIDForDeviceWithId(loopback) : QString();
        mRecordInfo.insert(kSystemAudioDeviceUId,
                           uid.isEmpty() ? QString::fromUtf8(ravikSystemSoundKext) : uid);
        mRecordInfo.insert(kSystemAudioDeviceId, qint64(loopback));
    }
    // The input device: the one stored when it still exists, else the first.
    const AudioDeviceList inputs(true);
    const auto storedId = AudioDeviceID(mRecordInfo.value(kRecordAudioDeviceList).toLongLong());
    const AudioDeviceList::Device *chosen = nullptr;
    for (const AudioDeviceList::Device &device : inputs.mDevices)
        if (device.mID == storedId) {
            chosen = &device;
            break;
        }
    if (!chosen && !inputs.mDevices.empty())
        chosen = &inputs.mDevices.front();
    if (chosen) {
        mRecordInfo.insert(kRecordAudioDeviceList, qint64(chosen->mID));
        mRecordInfo.insert(kSelectedAudioDeviceUID, chosen->mUID);
    } else {
        mRecordInfo.insert(kRecordAudio, 0);
    }
}

void RKRecordingAssistant::saveRecordInfoToUserDefaults()
{
    QVariantMap stored = mRecordInfo;
    stored.remove(kRecordingDuration);
    RKCPropertiesHandler::sharedPropertyHandler()->setObject(stored, kRavikRecordingAssistantValues);
    RKCPropertiesHandler::sharedPropertyHandler()->saveInfo(stored, kRavikRecordingAssistantValues);
}

void RKRecordingAssistant::buildPanel()
{
    mPanel = std::make_unique<QWidget>(nullptr, panelFlags());
    mPanel->setObjectName(QStringLiteral("RavikRecordingAssistant"));
    mPanel->setStyleSheet(QStringLiteral("QWidget#RavikRecordingAssistant { background: #2b2b2b; }"
                                         "QCheckBox, QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(mPanel.get());
    const auto box = [&](const QString &title, const QString &key) {
        auto *check = new QCheckBox(title, mPanel.get());
        layout->addWidget(check);
        QObject::connect(check, &QCheckBox::toggled, [this, key](bool on) {
            mRecordInfo.insert(key, on ? 1 : 0);
            updateUI();
        });
        return check;
    };
    mRecordAudioFromCheckBox = box(QStringLiteral("Record audio from"), kRecordAudio);
    mAudioPopUp = new QComboBox(mPanel.get());
    layout->addWidget(mAudioPopUp);
    const AudioDeviceList inputs(true);
    for (const AudioDeviceList::Device &device : inputs.mDevices)
        mAudioPopUp->addItem(QString::fromUtf8(device.mName), QVariantList{qint64(device.mID), device.mUID});
    QObject::connect(mAudioPopUp, &QComboBox::activated, [this](int index) {
        const QVariantList device = mAudioPopUp->itemData(index).toList();
        mRecordInfo.insert(kRecordAudioDeviceList, device.value(0));
        mRecordInfo.insert(kSelectedAudioDeviceUID, device.value(1));
    });
    mRecordSystemAudioCheckBox = box(QStringLiteral("Record computer audio"), kRecordSystemAudio);
    mRecordCursorCheckBox = box(QStringLiteral("Show mouse cursor"), kCaptureMouseCursor);
    mHeightlightCursorCheckBox = box(QStringLiteral("Highlight mouse clicks"), kHeighlightMouseCursor);
    mRemoveDuplicateFrame = box(QStringLiteral("Remove duplicate frames"), kRemoveDuplicateFrame);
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
        updateUI();
        if (mDelegate)
            mDelegate->applyAspectRatio(on, mAspectRatioMatrix->currentIndex());
    });
    QObject::connect(mAspectRatioMatrix, &QComboBox::activated, [this](int row) {
        mRecordInfo.insert(kAspectRatioValue, row);
        if (mDelegate)
            mDelegate->applyAspectRatio(true, row);
    });
    auto *duration = new QHBoxLayout;
    mRecordDurationCheckBox = new QCheckBox(QStringLiteral("Stop recording after"), mPanel.get());
    mSecondsField = new QSpinBox(mPanel.get());
    mSecondsField->setRange(0, 24 * 3600);
    mSecondsField->setSuffix(QStringLiteral(" s"));
    duration->addWidget(mRecordDurationCheckBox);
    duration->addWidget(mSecondsField);
    layout->addLayout(duration);
    QObject::connect(mRecordDurationCheckBox, &QCheckBox::toggled, [this] { readRecordingDuration(); });
    QObject::connect(mSecondsField, &QSpinBox::valueChanged, [this] { readRecordingDuration(); });
    auto *start = new QPushButton(QStringLiteral("Record"), mPanel.get());
    layout->addWidget(start);
    QObject::connect(start, &QPushButton::clicked, [this] { startAnimation(); });
    updateUI();
}

void RKRecordingAssistant::updateUI()
{
    if (!mPanel)
        return;
    const auto set = [](QCheckBox *box, bool on) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    set(mRecordAudioFromCheckBox, mRecordInfo.value(kRecordAudio).toInt() != 0);
    const bool driver = RKScreenRecordController::isLoopbackDeviceInstalled();
    set(mRecordSystemAudioCheckBox, driver && mRecordInfo.value(kRecordSystemAudio).toInt() != 0);
    mRecordSystemAudioCheckBox->setEnabled(driver);
    set(mRecordCursorCheckBox, mRecordInfo.value(kCaptureMouseCursor).toInt() != 0);
    set(mHeightlightCursorCheckBox, mRecordInfo.value(kHeighlightMouseCursor).toInt() != 0);
    mHeightlightCursorCheckBox->setEnabled(mRecordInfo.value(kCaptureMouseCursor).toInt() != 0);
    set(mRemoveDuplicateFrame, mRecordInfo.value(kRemoveDuplicateFrame).toInt() != 0);
    set(mAspectRatioCheckBox, aspectRationIsEnabled());
    {
        const QSignalBlocker quiet(mAspectRatioMatrix);
        mAspectRatioMatrix->setCurrentIndex(std::clamp(aspectRatio(), 0, 1));
    }
    mAspectRatioMatrix->setEnabled(aspectRationIsEnabled());
    const bool haveInputs = mAudioPopUp->count() > 0;
    mRecordAudioFromCheckBox->setEnabled(haveInputs);
    mAudioPopUp->setEnabled(haveInputs && mRecordAudioFromCheckBox->isChecked());
    for (int i = 0; i < mAudioPopUp->count(); ++i)
        if (mAudioPopUp->itemData(i).toList().value(0).toLongLong() ==
            mRecordInfo.value(kRecordAudioDeviceList).toLongLong())
            mAudioPopUp->setCurrentIndex(i);
}

void RKRecordingAssistant::readRecordingDuration()
{
    // Present only while the box is on and the time is not zero.
    if (mRecordDurationCheckBox->isChecked() && mSecondsField->value() > 0)
        mRecordInfo.insert(kRecordingDuration, float(mSecondsField->value()));
    else
        mRecordInfo.remove(kRecordingDuration);
}

void RKRecordingAssistant::putupPanelAtPoint(QPointF centre)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return; // no panel without a desktop to show it on
    if (!mPanel)
        buildPanel();
    mCenterPoint = centre;
    mPanel->adjustSize();
    QRect frame(QPoint(), mPanel->size());
    frame.moveCenter(toQt(centre));
    mPanel->setGeometry(frame);
    mPanel->show();
    mPanel->raise();
}

bool RKRecordingAssistant::isRecordingAssistantVisible() const
{
    return mPanel && mPanel->isVisible();
}

bool RKRecordingAssistant::pointInRect(QPointF screenPoint) const
{
    return isRecordingAssistantVisible() && mPanel->geometry().contains(toQt(screenPoint));
}

void RKRecordingAssistant::removeRecordingAssistant()
{
    saveRecordInfoToUserDefaults();
    if (mPanel)
        mPanel->hide();
}

void RKRecordingAssistant::removePanel()
{
    if (mPanel)
        mPanel->hide();
    mAnimation.reset();
    mAnimationWindow.reset();
    mAnimationView = nullptr;
    mAnimationWindowIsVisible = false;
}

void RKRecordingAssistant::startAnimation()
{
    if (mStartPending)
        return;
    mStartPending = true;
    mAnimationWindowIsVisible = true;
    // The options are kept even when the recording then fails.
    removeRecordingAssistant();
    if (mDelegate)
        mDelegate->stopCreation();
    mIsAnimationInProgress = true;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        mAnimationWindow = std::make_unique<QWidget>(nullptr, panelFlags());
        mAnimationWindow->setAttribute(Qt::WA_TranslucentBackground);
        QRect frame(QPoint(), kCountdownSize + QSize(100, 0));
        frame.moveCenter(toQt(mCenterPoint));
        mAnimationWindow->setGeometry(frame);
        mAnimationView = new QLabel(mAnimationWindow.get());
        mAnimationView->setGeometry(QRect(QPoint(50 + kCountdownSize.width(), 0), kCountdownSize));
        mAnimationWindow->show();
    }
    mAnimation = std::make_unique<RKAnimation>(mAnimationView, this);
    mAnimation->startAnimationWithImages(kCountdownImages, 3);
}

void RKRecordingAssistant::animationDidEnd(RKAnimation *)
{
    if (!mStartPending)
        return; // taken down before the countdown ended
    startAnimationWindowAnimation();
}

QPointF RKRecordingAssistant::statusItemCenter() const
{
    if (mStatusItemPoint)
        if (const std::optional<QPointF> point = mStatusItemPoint())
            return *point;
    // No geometry from the tray: the corner where trays usually sit.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1, 1);
    return RKMultipleScreenCaptureUtility::flipTransform().map(QPointF(area.right() - 16, area.top() + 12));
}

void RKRecordingAssistant::startAnimationWindowAnimation()
{
    const int generation = mGeneration;
    if (mAnimationWindow) {
        auto *flight = new QPropertyAnimation(mAnimationWindow.get(), "geometry", mAnimationWindow.get());
        flight->setDuration(kFlightMs);
        flight->setEndValue(QRect(toQt(statusItemCenter()), QSize(1, 1)));
        flight->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QTimer::singleShot(kFlightMs, [this, generation] {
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
    if (mDelegate)
        mDelegate->removeStroke();
    QTimer::singleShot(kStartAfterStrokeMs, [this, generation] {
        if (generation != mGeneration)
            return;
        mStartPending = false;
        mIsAnimationInProgress = false;
        if (mDelegate)
            mDelegate->startRecordingWithInfo(mRecordInfo);
    });
}

void RKRecordingAssistant::cancelDelayedStart()
{
    ++mGeneration;
    mStartPending = false;
    mIsAnimationInProgress = false;
    mAnimation.reset();
    mAnimationWindow.reset();
    mAnimationView = nullptr;
    mAnimationWindowIsVisible = false;
}
