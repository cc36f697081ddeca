#include "Engine/DrawableObjects/RKStoredProperties.h"
#include "Document/RKXmlWriter.h"
#include "Platform/Graphics/Color.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::XmlAttributes;

namespace {

const QString kName = QStringLiteral("A");

// Each form writes a value as documents hold it and reads the text back in the value form the kinds
// have always read it in: the type matters as much as the value, since the style setters take them.
TEST(RKStoredForms, WriteAndReadAsDocumentsAlwaysHave)
{
    const struct {
        const char *form;
        const RKStoredForm &stored;
        QVariant value;
        QString written;
        QString text;
        QVariant read;
    } cases[] = {
        {"integer", RKStoredForms::integer, qint64(-42), QStringLiteral("-42"), QStringLiteral(" 7x"),
         QVariant(qint64(7))},
        {"small integer", RKStoredForms::smallInteger, 12, QStringLiteral("12"), QStringLiteral("12"),
         QVariant(12)},
        {"integer read as number", RKStoredForms::integerReadAsNumber, 2, QStringLiteral("2"),
         QStringLiteral("2.75"), QVariant(qint64(2))},
        {"number", RKStoredForms::number, 3.1, QStringLiteral("3.1"), QStringLiteral("2.5"), QVariant(2.5)},
        {"number of a float", RKStoredForms::floatNumber, 0.5, QStringLiteral("0.5"), QStringLiteral("2.5"),
         QVariant(2.5f)},
        {"number read whole", RKStoredForms::numberReadWhole, 37.5, QStringLiteral("37.5"),
         QStringLiteral("37.5"), QVariant(37.0)},
        {"number read whole as float", RKStoredForms::numberReadWholeAsFloat, 6.5, QStringLiteral("6.5"),
         QStringLiteral("6.9"), QVariant(6.0f)},
        {"fixed", RKStoredForms::fixed, 4.5, QStringLiteral("4.500000"), QStringLiteral("-2.250000"),
         QVariant(-2.25f)},
        {"flag", RKStoredForms::flag, true, QStringLiteral("1"), QStringLiteral("0.5"), QVariant(true)},
        {"flag of zero", RKStoredForms::flag, false, QStringLiteral("0"), QStringLiteral("0"),
         QVariant(false)},
        {"flag read whole", RKStoredForms::flagReadWhole, true, QStringLiteral("1"), QStringLiteral("3"),
         QVariant(qint64(3))},
        {"flag read whole as bool", RKStoredForms::flagReadWholeAsBool, true, QStringLiteral("1"),
         QStringLiteral("0.9"), QVariant(false)},
        {"flag read leniently", RKStoredForms::flagReadLeniently, false, QStringLiteral("0"),
         QStringLiteral("Yes"), QVariant(true)},
        {"flag read leniently as number", RKStoredForms::flagReadLenientlyAsNumber, true, QStringLiteral("1"),
         QStringLiteral("true"), QVariant(1)},
        {"colour", RKStoredForms::colour, QVariant::fromValue(Color::colorWithCalibratedRed(1, 0.5, 0, 1)),
         QStringLiteral("1 0.5 0 1"), QStringLiteral("0 0.25 1 0.5"),
         QVariant::fromValue(Color::colorWithCalibratedRed(0, 0.25, 1, 0.5))},
        // None is written as transparent black.
        {"colour of none", RKStoredForms::colour, QVariant(), QStringLiteral("0 0 0 0"),
         QStringLiteral("0 0 0 0"), QVariant::fromValue(Color())},
        {"fixed read as number", RKStoredForms::fixedReadAsNumber, 9.5, QStringLiteral("9.500000"),
         QStringLiteral(" 14.250000"), QVariant(14.25)},
        {"exact number", RKStoredForms::exactNumber, 17.125, QStringLiteral("17.125"),
         QStringLiteral(" 15.5 "), QVariant(15.5)},
        // Shadow numbers read from a file stay the text they were until they are set anew.
        {"number or text of a text", RKStoredForms::numberOrText, QStringLiteral("2.50"),
         QStringLiteral("2.50"), QStringLiteral("-1"), QVariant(QStringLiteral("-1"))},
        {"number or text of a number", RKStoredForms::numberOrText, 0.75f, QStringLiteral("0.75"),
         QStringLiteral("3"), QVariant(QStringLiteral("3"))},
        {"colour or black of none", RKStoredForms::colourOrBlack, QVariant(), QStringLiteral("0 0 0 1"),
         QStringLiteral("0 0 1 1"), QVariant::fromValue(Color::colorWithCalibratedRed(0, 0, 1, 1))},
        {"flag when on", RKStoredForms::flagWhenOn, true, QStringLiteral("1"), QStringLiteral("1.0"),
         QVariant(false)},
        {"text", RKStoredForms::text, QStringLiteral("Leaf_3.png"), QStringLiteral("Leaf_3.png"),
         QStringLiteral(" kept as is "), QVariant(QStringLiteral(" kept as is "))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(c.stored.write(c.value), c.written);
        const QVariant read = c.stored.read(XmlAttributes{{kName, c.text}}, kName);
        EXPECT_EQ(read.metaType(), c.read.metaType()) << read.metaType().name();
        EXPECT_EQ(read, c.read);
    }
}

// The forms of properties written only while set tell a set value from an unset one.
TEST(RKStoredForms, WhatCountsAsSet)
{
    const struct {
        const char *form;
        const RKStoredForm &stored;
        QVariant value;
        bool set;
    } cases[] = {
        {"a colour", RKStoredForms::colour, QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 1)),
         true},
        {"a colour text", RKStoredForms::colour, QStringLiteral("1 0 0 1"), true},
        {"no colour", RKStoredForms::colour, QVariant(), false},
        {"a number is no colour", RKStoredForms::colour, 3.0, false},
        {"a switch on", RKStoredForms::flagWhenOn, true, true},
        {"a switch off", RKStoredForms::flagWhenOn, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        ASSERT_TRUE(c.stored.isSet);
        EXPECT_EQ(c.stored.isSet(c.value), c.set);
    }
}

// A missing attribute reads as an empty text: nothing, zero, false or transparent black.
TEST(RKStoredForms, AMissingAttributeReadsAsNothing)
{
    const XmlAttributes none;
    EXPECT_EQ(RKStoredForms::integer.read(none, kName), QVariant(qint64(0)));
    EXPECT_EQ(RKStoredForms::number.read(none, kName), QVariant(0.0));
    EXPECT_EQ(RKStoredForms::fixed.read(none, kName), QVariant(0.0f));
    EXPECT_EQ(RKStoredForms::flagReadLeniently.read(none, kName), QVariant(false));
    EXPECT_EQ(RKStoredForms::colour.read(none, kName), QVariant::fromValue(Color()));
    EXPECT_EQ(RKStoredForms::text.read(none, kName), QVariant(QString()));
}

const QString kBlock = QStringLiteral("Block");

const RKStoredProperties &described()
{
    using Stored = RKStoredProperties::Stored;
    static const RKStoredProperties stored{
        Stored{QStringLiteral("width"), QStringLiteral("W"), QStringLiteral("kWidth"), RKStoredForms::number},
        Stored{QStringLiteral("colour"),
               QStringLiteral("C"),
               QStringLiteral("kColour"),
               RKStoredForms::colour,
               {},
               true},
        Stored{QStringLiteral("blur"), QStringLiteral("B"), QStringLiteral("kBlur"), RKStoredForms::fixed,
               kBlock},
    };
    return stored;
}

QByteArray written(const QVariantMap &values)
{
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("Property"));
    const auto valueOf = [&values](const QString &key) { return values.value(key); };
    described().writeAttributes(writer, valueOf);
    described().writeBlock(writer, valueOf, kBlock);
    writer.endElement();
    return writer.xmlData();
}

// The element's attributes and the block's each get their own properties, by table key.
TEST(RKStoredProperties, WritesTheElementAndItsBlock)
{
    const QByteArray xml =
        written({{QStringLiteral("width"), 2.5},
                 {QStringLiteral("colour"), QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 1))},
                 {QStringLiteral("blur"), 3.0}});
    EXPECT_TRUE(xml.endsWith("<Property C=\"1 0 0 1\" W=\"2.5\"><Block B=\"3.000000\"/></Property>"))
        << xml.toStdString();
}

// A property written only while set leaves its attribute out otherwise.
TEST(RKStoredProperties, APropertyWrittenOnlyWhileSetIsLeftOutOtherwise)
{
    using Stored = RKStoredProperties::Stored;
    const RKStoredProperties stored{Stored{QStringLiteral("colour"),
                                           QStringLiteral("C"),
                                           QStringLiteral("kColour"),
                                           RKStoredForms::colour,
                                           {},
                                           false,
                                           true},
                                    Stored{QStringLiteral("shadow"),
                                           QStringLiteral("S"),
                                           QStringLiteral("kShadow"),
                                           RKStoredForms::flagWhenOn,
                                           {},
                                           false,
                                           true}};
    const struct {
        const char *name;
        QVariantMap values;
        const char *element;
    } cases[] = {
        {"both set",
         {{QStringLiteral("colour"), QVariant::fromValue(Color::colorWithCalibratedRed(0, 0, 1, 1))},
          {QStringLiteral("shadow"), true}},
         "<P C=\"0 0 1 1\" S=\"1\"/>"},
        {"neither", {{QStringLiteral("shadow"), false}}, "<P/>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RKXmlWriter writer;
        writer.startElement(QStringLiteral("P"));
        stored.writeAttributes(writer, [&c](const QString &key) { return c.values.value(key); });
        writer.endElement();
        EXPECT_TRUE(writer.xmlData().endsWith(c.element)) << writer.xmlData().toStdString();
    }
}

// Reading hands the values back by defaults key; one read only when present is left out when missing,
// so the kind keeps its own.
TEST(RKStoredProperties, ReadsByDefaultsKeyAndLeavesOutWhatIsMissing)
{
    const struct {
        const char *name;
        XmlAttributes attributes;
        QString block;
        QVariantMap read;
    } cases[] = {
        {"all there",
         {{QStringLiteral("W"), QStringLiteral("4")}, {QStringLiteral("C"), QStringLiteral("0 1 0 1")}},
         {},
         {{QStringLiteral("kWidth"), 4.0},
          {QStringLiteral("kColour"), QVariant::fromValue(Color::colorWithCalibratedRed(0, 1, 0, 1))}}},
        {"colour missing",
         {{QStringLiteral("W"), QStringLiteral("4")}},
         {},
         {{QStringLiteral("kWidth"), 4.0}}},
        {"width missing", {}, {}, {{QStringLiteral("kWidth"), 0.0}}},
        {"the block",
         {{QStringLiteral("B"), QStringLiteral("1.500000")}},
         kBlock,
         {{QStringLiteral("kBlur"), 1.5f}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(described().readAttributes(c.attributes, c.block), c.read);
    }
}

} // namespace
