/*
 * Lays out the recording settings at fixed positions and ties the scale-down box, the frame rate
 * and the codec to their keys through the shared binder. The binder fills and saves those three,
 * while fill() here sets only the read-only compression line. Both steps are needed for the pane
 * to show its stored values.
 */
#include "Preferences/RKRecordPane.h"

#include "Global Declarations/RKSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceLayout.h"
#include "Preferences/RKSettingsBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace L = RKPreferenceLayout;

// The binder is kept by reference and must outlive the pane.
RKRecordPane::RKRecordPane(RKSettingsBinder &binder, QWidget *parent) : QWidget(parent), mBinder(binder)
{
    setFixedSize(L::kPaneWidth, L::kRecordPaneHeight);
    mScaleDown = new QCheckBox(platform::localized(QStringLiteral("Pref_ScaleDownVideo")), this);
    mScaleDown->setGeometry(20, 20, 500, L::kCheckBoxHeight);
    binder.bindCheckBox(mScaleDown, QStringLiteral("ScaleDownVideoRecording"),
                        RKSettingsBinder::Type::Boolean);

    auto *fpsLabel = new QLabel(platform::localized(QStringLiteral("Pref_FramesPerSecond")), this);
    fpsLabel->setGeometry(20, 60, 160, 24);
    auto *fps = new QComboBox(this);
    fps->setGeometry(190, 60, 100, 24);
    for (int rate : {10, 15, 20, 24, 25, 30})
        fps->addItem(QString::number(rate), rate);
    // The item data, not the position, is what gets stored: choosing the third entry writes 20.
    binder.bindComboByData(fps, QStringLiteral("kRecordFPS"));

    auto *codecLabel = new QLabel(platform::localized(QStringLiteral("Pref_Codec")), this);
    codecLabel->setGeometry(20, 96, 160, 24);
    mCodec = new QComboBox(this);
    mCodec->setGeometry(190, 96, 160, 24);
    // The data values 0 and 1 match what RKPreferenceUtility::codecForCompressionType() expects.
    mCodec->addItem(QStringLiteral("H.264"), 0);
    mCodec->addItem(QStringLiteral("Photo JPEG"), 1);
    binder.bindComboByData(mCodec, QStringLiteral("RecordingCodecForLion"));

    auto *compressionLabel = new QLabel(platform::localized(QStringLiteral("Pref_Compression")), this);
    compressionLabel->setGeometry(20, 132, 160, 24);
    mCompression = new QLabel(this);
    mCompression->setGeometry(190, 132, 340, 24);

    // No click handler is connected here; the owner reaches the button through
    // uninstallDriverButton().
    mUninstallDriver = new QPushButton(platform::localized(QStringLiteral("Pref_UninstallDriver")), this);
    mUninstallDriver->setGeometry(L::kUninstallDriverButton);

    // Only a high-resolution screen has recordings to scale down.
    if (!isMainScreenRetina())
        L::removeRow(this, mScaleDown, 40);
}

void RKRecordPane::fill()
{
    // This key is separate from the codec pop-up's "RecordingCodecForLion", so the line can name
    // another codec than the pop-up does. Without a stored value the label keeps its text.
    const QVariant compression = mBinder.defaults().objectForKey(QStringLiteral("CompressionType"));
    if (!compression.isValid())
        return;
    // The stored number names a codec: shown by the codec's name, as the pop-up above names it.
    const int index = mCodec->findData(compression.toInt());
    // A stored 1 reads "Photo JPEG"; a number with no entry, such as 7, is shown as the number
    // itself.
    mCompression->setText(index >= 0 ? mCodec->itemText(index) : compression.toString());
}
