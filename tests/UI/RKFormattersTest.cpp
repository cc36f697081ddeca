/*
 * Tests the formatters that decide which text may be typed into a line edit and how values turn
 * into text and back. Typing is checked either by calling isPartialStringValid directly or by
 * sending key events to a real QLineEdit with the formatter attached. The number table runs
 * against the dimension and the percentage formatter through their base RKNumberFormatter, so both
 * must answer alike. The colour tests look names up by nearness and by prefix in the formatter's
 * own list.
 */
#include "UI/RKColorFormatter.h"
#include "UI/RKDimensionFormatter.h"
#include "UI/RKIntegerFormatter.h"
#include "UI/RKPercentageFormatter.h"
#include "WidgetTestSupport.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char *typed;
    int64_t maximum;
    bool accepted;
};

class NumberTyping : public ::testing::TestWithParam<NumberCase> {};

} // namespace

TEST_P(NumberTyping, OnlyPlainNumbersWithinTheBoundsCanBeTyped)
{
    const NumberCase &c = GetParam();
    RKDimensionFormatter dimension;
    RKPercentageFormatter percentage;
    // The bound must be set before the check because the answer depends on it: "800" passes
    // against 800, since the bound itself is allowed, while "150" fails against 100.
    for (RKNumberFormatter *formatter :
         {static_cast<RKNumberFormatter *>(&dimension), static_cast<RKNumberFormatter *>(&percentage)}) {
        formatter->setMaximumNumber(c.maximum);
        EXPECT_EQ(formatter->isPartialStringValid(QString::fromUtf8(c.typed)), c.accepted) << c.typed;
    }
}

// Empty text and "12." pass because they are steps on the way to a number. "0" is refused even as
// a first character, and so are a space on either side, a sign, an exponent and a hex prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTyping,
    ::testing::Values(NumberCase{"800", 800, true}, NumberCase{"8000", 800, false}, NumberCase{"", 800, true},
                      NumberCase{" 12", 800, false}, NumberCase{"12 ", 800, false},
                      NumberCase{"12.5", 800, true}, NumberCase{"12.", 800, true},
                      NumberCase{"0", 100, false}, NumberCase{"150", 100, false},
                      // The whole value is compared: these all read as 1 or less as integers.
                      NumberCase{"1e9", 800, false}, NumberCase{"1e3", 800, false},
                      NumberCase{"800.5", 800, false}, NumberCase{"inf", 800, false},
                      NumberCase{"nan", 800, false}, NumberCase{"-3", 800, false},
                      NumberCase{"0x10", 800, false}));

TEST(RKNumberFormatter, ValuesAreShownRoundedAndTextsConvertOnlyWhenTheyAreNumbersInFull)
{
    EXPECT_EQ(RKNumberFormatter::stringForObjectValue(12.6), QStringLiteral("13"));
    EXPECT_EQ(RKNumberFormatter::stringForObjectValue(12.4), QStringLiteral("12"));
    // A string is not a number here, even if it reads like one, so the result is empty.
    EXPECT_EQ(RKNumberFormatter::stringForObjectValue(QStringLiteral("12")), QString());
    // Empty input is a success without a value: a caller has to test value as well as ok before
    // reading it.
    const auto empty = RKNumberFormatter::getObjectValue(QString());
    EXPECT_TRUE(empty.ok);
    EXPECT_FALSE(empty.value);
    const auto decimal = RKNumberFormatter::getObjectValue(QStringLiteral("12.25"));
    ASSERT_TRUE(decimal.value);
    // The fraction survives conversion, although display rounds it away. 12.25 has an exact binary
    // form, so comparing for equality is sound.
    EXPECT_EQ(*decimal.value, 12.25);
    const auto bad = RKNumberFormatter::getObjectValue(QStringLiteral("1e9"));
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.errorDescription.isEmpty());
}

TEST(RKNumberFormatter, AFieldKeepsItsTextWhenAnEditIsRefused)
{
    QLineEdit field;
    RKDimensionFormatter formatter;
    formatter.setMaximumNumber(800);
    field.setValidator(&formatter);
    field.show();
    // The digits build 8, 80 and 800; the fourth would make 8000, above the maximum, so the
    // validator refuses it.
    for (const QString &typed :
         {QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(&field, &press);
    }
    EXPECT_EQ(field.text(), QStringLiteral("800"));
}

TEST(RKIntegerFormatter, WholeNumbersWithASignPassAndEverythingElseIsRefused)
{
    struct Case {
        const char *typed;
        bool accepted;
    };
    // Leading spaces pass here, unlike in RKNumberFormatter. 99999999999 consists of digits alone
    // but lies beyond a 32-bit integer, whose largest value is 2147483647.
    for (const Case &c : {Case{"", true}, Case{"-3", true}, Case{"  42", true}, Case{"12a", false},
                          Case{"1.5", false}, Case{"-", false}, Case{"99999999999", false}})
        EXPECT_EQ(RKIntegerFormatter::isPartialStringValid(QString::fromUtf8(c.typed)), c.accepted)
            << c.typed;
}

TEST(RKColorFormatter, ColoursAreNamedByTheNearestListColourWithinTheDistance)
{
    RKColorFormatter formatter;
    EXPECT_EQ(formatter.stringForObjectValue(platform::Color::colorWithDeviceRed(0.95, 0.05, 0.0)),
              QStringLiteral("Red"));
    EXPECT_EQ(formatter.stringForObjectValue(platform::Color::colorWithCalibratedWhite(0.52)),
              QStringLiteral("Gray"));
    // Alpha plays no part.
    EXPECT_EQ(formatter.stringForObjectValue(platform::Color::colorWithDeviceRed(0, 0, 1, 0.1)),
              QStringLiteral("Blue"));
    // Both "Black" and "Blue" start with these letters, whatever their case, and list order
    // decides. The variable named blue therefore holds the colour of Black.
    const auto blue = formatter.getObjectValue(QStringLiteral("bl"));
    ASSERT_TRUE(blue.color);
    EXPECT_EQ(*blue.color, formatter.colorList()[0].second); // "Black" comes first in the list
    const auto none = formatter.getObjectValue(QStringLiteral("zz"));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.errorDescription, QStringLiteral("No such color"));
}

TEST(RKColorFormatter, TypingCompletesTheFirstNameAndSelectsItsTail)
{
    RKColorFormatter formatter;
    QLineEdit field;
    formatter.attachTo(&field);
    field.show();
    // Key code 0 with a text makes the line edit insert that text, as a typed character would.
    auto type = [&](const QString &text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(&field, &press);
    };
    type(QStringLiteral("r"));
    // The typed "r" takes the spelling of the list. The added "ed" is selected, so the next key
    // replaces it.
    EXPECT_EQ(field.text(), QStringLiteral("Red"));
    EXPECT_EQ(field.selectedText(), QStringLiteral("ed"));
    // Deleting the completion leaves what was typed.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&field, &backspace);
    EXPECT_EQ(field.text(), QStringLiteral("R"));
    // A letter no name goes on with is refused.
    type(QStringLiteral("q"));
    EXPECT_EQ(field.text(), QStringLiteral("R"));
}
