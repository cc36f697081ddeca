/*
 * Builds the Capturing pane by hand with a running y position and connects its controls to the
 * stored settings. Most controls are handed to the binder; the countdown, prefix and time stamp
 * controls are filled by fill() and written back by their own handlers. An edit is corrected in
 * the field first and stored afterwards, and the example name is rebuilt whenever the prefix or
 * the naming type changes. mStepperValue holds the number the arrow buttons count from.
 */
#include "Preferences/RKCapturingPane.h"

#include "Global Declarations/RKSystem.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceLayout.h"
#include "Preferences/RKSettingsBinder.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>

namespace L = RKPreferenceLayout;

namespace {
QString tr_(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}
const QString kCountDowntimer = QStringLiteral("CountDowntimer");
const QString kPrefixFormat = QStringLiteral("PrefixFormat");
const QString kDocumentNameType = QStringLiteral("DocumentNameType");
} // namespace

// Works on at most two characters: from three on, the first is dropped and the next two are kept,
// so "115" becomes "15" without a beep. "25" is over 20 and becomes "2" with a beep, "1a" becomes
// "1" with a beep, and "0", "a" or an empty text gives the localized default with a beep.
RKCapturingPane::CountDown RKCapturingPane::correctedCountDown(const QString &input)
{
    const QString fallback = tr_("Count_Down_Pref_Value");
    QString text = input.size() >= 3 ? input.mid(1, 2) : input;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // isDigit() also accepts the digits of other scripts; the comparison with '9' leaves only
        // ASCII digits.
        if (!text.at(i).isDigit() || text.at(i).unicode() > '9') {
            if (i == 1)
                return {text.left(1), true};
            return {fallback, true};
        }
    }
    const int value = text.toInt();
    // Only 21 to 99 can get here, so the first digit alone is 2 to 9 and within the limits.
    if (value > kCountDownMaxValue)
        return {text.left(1), true};
    if (value < kCountDownMinValue)
        return {fallback, true};
    return {text, false};
}

QString RKCapturingPane::documentNameSample(const QString &prefix, qint64 type, const QDateTime &now)
{
    if (type == 1)
        return prefix + QLocale().toString(
                            now, RKOrganizerHandler::sharedOrganizerHandler()->documentNameTimeStampFormat());
    return prefix + QStringLiteral("1");
}

RKCapturingPane::RKCapturingPane(RKSettingsBinder &binder, QWidget *parent) : QWidget(parent), mBinder(binder)
{
    setFixedSize(L::kPaneWidth, L::kCapturingPaneHeight);
    int y = 20;
    const auto box = [this, &y](const char *text, int x = 20) {
        auto *check = new QCheckBox(tr_(text), this);
        check->setGeometry(x, y, 300, L::kCheckBoxHeight);
        y += 26;
        return check;
    };
    mZoomBox = box("Pref_DisplayZoomedArea");
    // box() has already moved y to the next row; stepping back puts the zoom list beside its check
    // box, and the same 26 is added again below.
    y -= 26;
    mZoom = new QComboBox(this);
    mZoom->setGeometry(330, y, 100, 24);
    for (const char *zoom : {"2×", "3×", "4×", "6×", "8×"})
        mZoom->addItem(QString::fromUtf8(zoom));
    y += 26;
    binder.bindCheckBox(mZoomBox, QStringLiteral("DisplayZoomedArea"), RKSettingsBinder::Type::Integer,
                        [this](const QVariant &value) { mZoom->setEnabled(value.toInt() == 1); });
    // Makes the list follow the click itself, next to the binder's callback, which goes by the
    // setting's value.
    connect(mZoomBox, &QCheckBox::clicked, mZoom, &QComboBox::setEnabled);
    binder.bindComboByIndex(mZoom, QStringLiteral("ZoomBttnDefaultValue"));
    binder.bindCheckBox(box("Pref_CopyToClipboard"), QStringLiteral("CopyCaptureToClipBoard"));
    binder.bindCheckBox(box("Pref_ShowKeyboardTips"), QStringLiteral("ShowKeyBoardTips"));
    binder.bindCheckBox(box("Pref_PlayClickSound"), QStringLiteral("PlayClickSound"));
    binder.bindCheckBox(box("Pref_ShowFlash"), QStringLiteral("ShowFlashLight"));
    binder.bindCheckBox(box("Pref_CaptureMousePointer"), QStringLiteral("CaptureMousePointer"));
    binder.bindCheckBox(box("Pref_CaptureShadow"), QStringLiteral("CaptureShadow"));
    QCheckBox *scaleDownImage = box("Pref_ScaleDownImage");
    binder.bindCheckBox(scaleDownImage, QStringLiteral("ScaleDownImage"));

    auto *countLabel = new QLabel(tr_("Pref_CountDown"), this);
    countLabel->setGeometry(20, y + 4, 160, 20);
    mCountDown = new QLineEdit(this);
    mCountDown->setGeometry(190, y + 2, 40, 24);
    mCountDown->setMaxLength(3);
    auto *up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setGeometry(232, y + 2, 18, 12);
    auto *down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setGeometry(232, y + 14, 18, 12);
    // The upper limit is left to setStepperValue, which beeps there. It has no lower check, so the
    // down button clamps to the minimum itself and stays at 1 silently.
    connect(up, &QToolButton::clicked, this, [this] { setStepperValue(mStepperValue + 1); });
    connect(down, &QToolButton::clicked, this,
            [this] { setStepperValue(std::max(kCountDownMinValue, mStepperValue - 1)); });
    // textEdited comes only from the user's typing, not from setText, so the correction made in
    // countDownEdited does not call it again.
    connect(mCountDown, &QLineEdit::textEdited, this, [this] { countDownEdited(); });
    y += 34;

    auto *backgroundLabel = new QLabel(tr_("Pref_Background"), this);
    backgroundLabel->setGeometry(20, y + 2, 160, 20);
    auto *background = new QButtonGroup(this);
    const char *choices[] = {"Pref_BackgroundNone", "Pref_BackgroundDesktop"};
    for (int row = 0; row < 2; ++row) {
        auto *radio = new QRadioButton(tr_(choices[row]), this);
        radio->setGeometry(190, y + row * 24, 200, 22);
        // Explicit ids 0 and 1; the ids Qt assigns by itself are negative.
        background->addButton(radio, row);
    }
    binder.bindButtonGroup(background, QStringLiteral("Background"));
    y += 56;

    auto *prefixLabel = new QLabel(tr_("Pref_Prefix"), this);
    prefixLabel->setGeometry(20, y + 2, 160, 20);
    mPrefix = new QLineEdit(this);
    mPrefix->setGeometry(190, y, 200, 24);
    connect(mPrefix, &QLineEdit::textEdited, this, [this] { prefixEdited(); });
    mAppendTime = new QCheckBox(tr_("Pref_AppendTime"), this);
    // As wide as its words need.
    mAppendTime->setGeometry(400, y, std::max(150, mAppendTime->sizeHint().width()), 24);
    connect(mAppendTime, &QCheckBox::clicked, this, [this](bool on) { namingChanged(on); });
    y += 30;
    auto *exampleLabel = new QLabel(tr_("Pref_Example"), this);
    exampleLabel->setGeometry(20, y, 160, 20);
    mExample = new QLabel(this);
    mExample->setGeometry(190, y, 350, 20);

    // Only a high-resolution screen's pictures are scaled down when exported.
    if (!isMainScreenRetina())
        L::removeRow(this, scaleDownImage, 26);
}

// Neither setText nor setChecked emits the signals connected in the constructor (textEdited and
// clicked), so filling the pane writes nothing back to the settings.
void RKCapturingPane::fill()
{
    platform::UserDefaults &defaults = mBinder.defaults();
    mZoom->setEnabled(defaults.integerForKey(QStringLiteral("DisplayZoomedArea")) == 1);
    mStepperValue = int(defaults.integerForKey(kCountDowntimer));
    mCountDown->setText(QString::number(mStepperValue));
    mPrefix->setText(defaults.stringForKey(kPrefixFormat));
    const qint64 type = defaults.integerForKey(kDocumentNameType);
    mAppendTime->setChecked(type == 1);
    mExample->setText(documentNameSample(mPrefix->text(), type, QDateTime::currentDateTime()));
}

void RKCapturingPane::countDownEdited()
{
    const CountDown corrected = correctedCountDown(mCountDown->text());
    if (corrected.text != mCountDown->text())
        mCountDown->setText(corrected.text);
    if (corrected.beep)
        QApplication::beep();
    // Read back from the field, so a corrected text is what gets stored. The arrow buttons' number
    // moves only when the value is within the limits.
    const int value = mCountDown->text().toInt();
    if (value >= kCountDownMinValue && value <= kCountDownMaxValue)
        mStepperValue = value;
    mBinder.write(kCountDowntimer, qint64(value));
}

// Past the maximum the field keeps its text, and the number stored is the one in the field. With
// 20 shown, the up button passes 21: it beeps, the field still reads 20 and 20 is written.
void RKCapturingPane::setStepperValue(int value)
{
    if (value > kCountDownMaxValue) {
        mStepperValue = tr_("Count_Down_Pref_Max_Value").toInt();
        QApplication::beep();
    } else {
        mStepperValue = value;
        mCountDown->setText(QString::number(value));
    }
    mBinder.write(kCountDowntimer, qint64(mCountDown->text().toInt()));
}

void RKCapturingPane::prefixEdited()
{
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, uses
    // two of the 128. A pasted text of 130 units is cut to its first 128.
    if (mPrefix->text().size() > kPrefixLimit) {
        mPrefix->setText(mPrefix->text().left(kPrefixLimit));
        QApplication::beep();
    }
    platform::UserDefaults &defaults = mBinder.defaults();
    mExample->setText(documentNameSample(mPrefix->text(), defaults.integerForKey(kDocumentNameType),
                                         QDateTime::currentDateTime()));
    mBinder.write(kPrefixFormat, mPrefix->text());
}

void RKCapturingPane::namingChanged(bool appendTime)
{
    // Must come before prefixEdited, which reads the naming type from the defaults to build the
    // example; the other way round, the example would show the previous choice.
    mBinder.write(kDocumentNameType, qint64(appendTime ? 1 : 0));
    prefixEdited();
}
