// The settings binder and the rules of the General and Capturing panes, offscreen.
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKCapturingPane.h"
#include "Preferences/RKGeneralPane.h"
#include "Preferences/RKSettingsBinder.h"
#include "Preferences/RKUserPreferences.h"
#include "support/TestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Typed as a person types: one key press per character, which the field reports as an edit.
void type(QLineEdit *field, const QString &text)
{
    // Events are sent synchronously, so a correction made after one character is in place before
    // the next arrives. Typing 72 therefore passes through 7 first, as it would for a person.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

// Registers the defaults as well as creating the store, so controls have values to show that the
// user never stored. The tests rely on that difference to see whether a control has written
// anything.
class SettingsPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.Ravik.panes%1").arg(++sCount));
        defaults->registerDefaults(RKUserPreferences::defaultPreferenceValues(*defaults));
    }
    static inline int sCount = 0;
    std::unique_ptr<platform::UserDefaults> defaults;
};

} // namespace

TEST_F(SettingsPanes, AControlWritesOnlyThePersonsChangesAndActsAfterAChangedValue)
{
    RKSettingsBinder binder(*defaults);
    QCheckBox integer;
    QCheckBox boolean;
    QCheckBox always;
    int integerActions = 0;
    int alwaysActions = 0;
    // Three bindings differ in one respect each: the first stores an integer, the second a
    // boolean, and the third asks for its action even when the value did not change.
    binder.bindCheckBox(&integer, QStringLiteral("ShowRavikIn"), RKSettingsBinder::Type::Integer,
                        [&](const QVariant &) { ++integerActions; });
    binder.bindCheckBox(&boolean, QStringLiteral("MagnifierEnabledState"), RKSettingsBinder::Type::Boolean);
    binder.bindCheckBox(
        &always, QStringLiteral("SelectAnnotationAfterDrawing"), RKSettingsBinder::Type::Integer,
        [&](const QVariant &) { ++alwaysActions; }, RKSettingsBinder::After::Always);
    defaults->setObject(true, QStringLiteral("MagnifierEnabledState"));
    binder.fill();
    // Filling shows the stored values and writes nothing.
    EXPECT_TRUE(integer.isChecked());
    EXPECT_TRUE(boolean.isChecked());
    // The box is checked because of the registered value 1; showing it must not copy that value
    // into the user's own settings.
    EXPECT_FALSE(defaults->persistentDomain().contains(QStringLiteral("ShowRavikIn")));
    EXPECT_EQ(integerActions, 0);

    integer.click();
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("ShowRavikIn")).toLongLong(), 0);
    EXPECT_EQ(integerActions, 1);
    boolean.click();
    // The stored type matters as well as the value: a binding of type Boolean must write a bool
    // and not 0 or 1.
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("MagnifierEnabledState")).typeId(), QMetaType::Bool);
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("MagnifierEnabledState")));
    // Twice returns to the first value, with an action each time.
    integer.click();
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("ShowRavikIn")), 1);
    EXPECT_EQ(integerActions, 2);
    // A value equal to the stored one writes nothing; only the binding that asks acts anyway.
    EXPECT_FALSE(binder.write(QStringLiteral("ShowRavikIn"), qint64(1)));
    // Unchecking from code is not a person's change and stores nothing, so the stored value stays
    // 1. The click checks the box again and yields 1, equal to what is stored, yet the action
    // runs; two rounds give two actions.
    always.setChecked(false);
    always.click();
    always.setChecked(false);
    always.click();
    EXPECT_EQ(alwaysActions, 2);
}

TEST_F(SettingsPanes, ChoicesStoreTheirTagOrIndexAndTheSelectedRadioAgainDoesNothing)
{
    RKSettingsBinder binder(*defaults);
    QComboBox fps;
    // The rate is attached as item data, so the setting holds 20 and not the row number 1.
    for (int rate : {15, 20, 30})
        fps.addItem(QString::number(rate), rate);
    binder.bindComboByData(&fps, QStringLiteral("kRecordFPS"));
    QRadioButton left;
    QRadioButton right;
    QButtonGroup side;
    // The button ids are the values that get stored, so they must match the meaning of 0 and 1 in
    // ToolPosition.
    side.addButton(&left, 0);
    side.addButton(&right, 1);
    int posts = 0;
    binder.bindButtonGroup(&side, QStringLiteral("ToolPosition"), [&](const QVariant &) { ++posts; });
    binder.fill();
    EXPECT_EQ(fps.currentData().toInt(), 30);
    EXPECT_TRUE(left.isChecked());
    // Qt emits this signal when a person picks a row, not when code changes the index. Emitting it
    // by hand leaves the current row at 30, so the stored 20 comes from the row number passed with
    // the signal.
    emit fps.activated(1);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("kRecordFPS")), 20);
    // Left is already selected and its id 0 equals the stored value, so neither a write nor an
    // action follows.
    left.click();
    EXPECT_EQ(posts, 0);
    right.click();
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("ToolPosition")), 1);
    EXPECT_EQ(posts, 1);
}

TEST_F(SettingsPanes, TheToolPositionIsAnnouncedOnceWhenIdleWithTheLastColumn)
{
    RKSettingsBinder binder(*defaults);
    // Used for its address alone: the pane posts with it as the sender and the observer filters by
    // it.
    int sender = 0;
    RKGeneralPane pane(binder, &sender);
    binder.fill();
    QList<qint64> heard;
    platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ToolsPositionChanged"), &sender,
        [&](const platform::Notification &n) {
            heard.append(n.userInfo.value(QStringLiteral("ToolsPositionKey")).toLongLong());
        },
        this);
    const auto radios = pane.findChildren<QRadioButton *>();
    ASSERT_EQ(radios.size(), 2);
    // Two changes in a row, to 1 and back to 0, must not be announced from inside the clicks. The
    // list is still empty until the event loop runs.
    radios.at(1)->click();
    radios.at(0)->click();
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !heard.isEmpty(); }));
    // One more turn of the event loop gives a second announcement the chance to arrive, so the
    // comparison below also proves that the two clicks were merged into one, with the last value
    // 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, QList<qint64>{0});
    // The notification centre outlives this test, while the callback holds a reference to the
    // local list, so it has to be removed before the list goes away.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(SettingsPanes, TheCountdownFieldKeepsOneToTwentyAndBeepsAtEveryCorrection)
{
    // Empty text, 0 and text starting with a letter fall back to 5. The longer rows fit keeping
    // the last two characters, then the first digit if the number is above 20: 153 gives 53 and
    // then 5 with a beep, while 120 gives 20, which is in range and shown without one.
    const struct {
        const char *typed;
        const char *shown;
        bool beep;
    } cases[] = {
        {"7", "7", false}, {"72", "7", true},   {"15", "15", false}, {"153", "5", true},
        {"", "5", true},   {"0", "5", true},    {"1a", "1", true},   {"a", "5", true},
        {"a1", "5", true}, {"20", "20", false}, {"21", "2", true},   {"120", "20", false},
    };
    for (const auto &c : cases) {
        const RKCapturingPane::CountDown result =
            RKCapturingPane::correctedCountDown(QString::fromLatin1(c.typed));
        EXPECT_EQ(result.text, QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(result.beep, c.beep) << c.typed;
    }
}

TEST_F(SettingsPanes, TypedCountdownAndPrefixAreStoredCorrectedAndTheSampleFollows)
{
    RKSettingsBinder binder(*defaults);
    RKCapturingPane pane(binder);
    binder.fill();
    pane.fill();
    QLineEdit *count = pane.countDownField();
    // The field shows the registered 5, and typing would add to it. Clearing from code does not
    // count as an edit, so the empty field is not corrected back to 5 before the first key.
    count->clear();
    type(count, QStringLiteral("72"));
    EXPECT_EQ(count->text(), QStringLiteral("7"));
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("CountDowntimer")), 7);
    // The stepper past the top jumps to the maximum and leaves the field as it was.
    pane.setStepperValue(21);
    EXPECT_EQ(pane.stepperValue(), 20);
    EXPECT_EQ(count->text(), QStringLiteral("7"));

    QLineEdit *prefix = pane.prefixField();
    prefix->clear();
    // One character more than the limit of 128; both the field and the stored prefix must stop
    // there.
    type(prefix, QString(129, QLatin1Char('p')));
    EXPECT_EQ(prefix->text().size(), 128);
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("PrefixFormat")).size(), 128);
    // Setting the box first gives a known state, so the click unchecks it and stores 0, the
    // numbered form. The sample then ends in 1, and the prefix limit does not cut that digit off.
    pane.appendTimeCheckBox()->setChecked(true);
    pane.appendTimeCheckBox()->click();
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("DocumentNameType")), 0);
    EXPECT_EQ(pane.exampleField()->text(), QString(128, QLatin1Char('p')) + QStringLiteral("1"));
}

TEST_F(SettingsPanes, TheSampleNameIsThePrefixAndANumberOrTheTimeStamp)
{
    // An afternoon hour shows that the stamp uses the 12-hour clock: 16:05:06 becomes 04-05-06.
    const QDateTime afternoon(QDate(2014, 3, 7), QTime(16, 5, 6));
    EXPECT_EQ(RKCapturingPane::documentNameSample(QStringLiteral("Shot "), 0, afternoon),
              QStringLiteral("Shot 1"));
    const QString stamped = RKCapturingPane::documentNameSample(QStringLiteral("Shot "), 1, afternoon);
    // The check stops at the last underscore, so the text that follows it is not pinned here.
    EXPECT_TRUE(stamped.startsWith(QStringLiteral("Shot 2014-03-07_04-05-06_"))) << stamped.toStdString();
}
