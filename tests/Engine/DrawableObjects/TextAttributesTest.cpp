/*
 * Checks a text style on its own: its setters, undo, XML form and the attributed strings it makes
 * or reads. The style works through its owner, which hears of each change and supplies the undo
 * manager, so a recording owner stands in for a text object and keeps the keys in the order they
 * arrive. The XML is read in two ways: attributes with a version restore the whole style, those
 * without one just a small part. A newly made style has no name, colour or size, and several tests
 * rely on that starting point.
 */
#include "Engine/DrawableObjects/RKTextAttributes.h"

#include "Document/RKXmlWriter.h"
#include "Document/StringConvertor.h"
#include "Platform/Foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <functional>

namespace {

// Records what the style tells its owner and lends it an undo manager.
struct RecordingOwner : RKTextAttributesDelegate {
    void propertyWillChangeForKey(const QString &key) override { will << key; }
    void propertyDidChangeForKey(const QString &key) override { did << key; }
    // The result may be null: one test resets the pointer to see that a style manages without a
    // manager.
    std::shared_ptr<platform::UndoManager> getActiveUndoManager() override { return undoManager; }

    QStringList will;
    QStringList did;
    // Each owner has a manager of its own, so the history of one style does not mix with that of
    // another owner's.
    std::shared_ptr<platform::UndoManager> undoManager = std::make_shared<platform::UndoManager>();
};

class TextAttributesTest : public ::testing::Test {
protected:
    // With grouping by event off, a step begins and ends where inGroup says and not at a turn of
    // an event loop. One undo() then takes back one change.
    TextAttributesTest() { owner.undoManager->setGroupsByEvent(false); }
    // One change as one undo step.
    void inGroup(const std::function<void()> &change)
    {
        owner.undoManager->beginUndoGrouping();
        change();
        owner.undoManager->endUndoGrouping();
    }

    // The owner has to stand before the style, which is given a pointer to it. Members are built
    // in this order and destroyed in reverse, so the owner is there for as long as the style is.
    RecordingOwner owner;
    RKTextAttributes attributes{&owner};
};

// Copies the attributes into a map, so that two written styles can be compared without regard to
// the order of the attributes in the text.
platform::XmlAttributes attributesOf(const QDomElement &element)
{
    platform::XmlAttributes result;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        result.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    return result;
}

// Writes the style into a single element and parses the result, so the tests see what a reader
// would get after escaping. The style adds attributes to the element that is open, so it has to be
// serialized between startElement and endElement.
platform::XmlAttributes written(RKTextAttributes &attributes)
{
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("AnnotationProperty"));
    attributes.serializeWithObject(writer);
    writer.endElement();
    QDomDocument document;
    EXPECT_TRUE(document.setContent(writer.xmlData()));
    return attributesOf(document.documentElement());
}

// Half opacity makes a lost alpha show up, as it would not with an opaque colour.
const platform::Color kRed = platform::Color::colorWithCalibratedRed(1, 0, 0, 0.5);
const platform::Color kBlue = platform::Color::colorWithCalibratedRed(0, 0, 1, 1);

} // namespace

TEST_F(TextAttributesTest, SettersUndoRedoAndTellTheOwner)
{
    // One row for each setter: the key it reports, the change, and a reader whose QVariant lets
    // values of different types pass through the same checks.
    struct Case {
        QString key;
        // True in each row below, so both messages are expected from all of these setters.
        bool sendsWillChange;
        std::function<void(RKTextAttributes &)> change;
        std::function<QVariant(const RKTextAttributes &)> value;
    };
    const Case cases[] = {
        {kTextDisplayTypeKey, true, [](auto &a) { a.setTextType(2); },
         [](auto &a) { return QVariant(a.textType()); }},
        {kFontXRadiusKey, true, [](auto &a) { a.setTextXRadius(80); },
         [](auto &a) { return QVariant(a.textXRadius()); }},
        {kFontYRadiusKey, true, [](auto &a) { a.setTextYRadius(12); },
         [](auto &a) { return QVariant(a.textYRadius()); }},
        {kFontNameKey, true, [](auto &a) { a.setFontName(QStringLiteral("DejaVu Serif")); },
         [](auto &a) { return QVariant(a.fontName()); }},
        {kFontSizeKey, true, [](auto &a) { a.setFontSize(31.5); },
         [](auto &a) { return QVariant(a.fontSize()); }},
        {kFontWeight, true, [](auto &a) { a.setFontWeight(2); },
         [](auto &a) { return QVariant::fromValue(a.fontWeight()); }},
        {kFontAlignmentKey, true, [](auto &a) { a.setAlignment(1); },
         [](auto &a) { return QVariant::fromValue(a.alignment()); }},
        {kTextStyleKey, true, [](auto &a) { a.setTextStyle(3); },
         [](auto &a) { return QVariant::fromValue(a.textStyle()); }},
        {kTextColorKey, true, [](auto &a) { a.setTextColor(kRed); },
         [](auto &a) {
             // The colour is compared as text, and no colour gives an invalid QVariant, so that
             // undoing the first colour can be told from keeping it.
             return a.textColor() ? QVariant(StringConvertor::stringValue(*a.textColor())) : QVariant();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // One style runs through all rows, so the keys of the row before have to go first.
        owner.will.clear();
        owner.did.clear();
        const QVariant before = c.value(attributes);
        inGroup([&] { c.change(attributes); });
        const QVariant after = c.value(attributes);
        // The new value must differ from that of a new style. With an equal one, undo and redo
        // would have nothing to show, so a new row needs a value unlike the starting one.
        EXPECT_NE(before, after);
        // The messages are checked before undo() and redo(), which change the style again and may
        // add to the lists.
        EXPECT_EQ(owner.did, QStringList{c.key});
        EXPECT_EQ(owner.will, c.sendsWillChange ? QStringList{c.key} : QStringList{});
        owner.undoManager->undo();
        EXPECT_EQ(c.value(attributes), before);
        owner.undoManager->redo();
        EXPECT_EQ(c.value(attributes), after);
    }
}

// Each value is set twice in one group. The first call has to change the style and the second has
// to be silent, so a row with the starting value would count 0 and fail.
TEST_F(TextAttributesTest, AnUnchangedValueChangesNothingWhicheverSetter)
{
    struct Case {
        QString key;
        std::function<void(RKTextAttributes &)> set;
    };
    const Case cases[] = {
        {kFontSizeKey, [](auto &a) { a.setFontSize(20); }},
        {kFontAlignmentKey, [](auto &a) { a.setAlignment(2); }},
        {kTextDisplayTypeKey, [](auto &a) { a.setTextType(1); }},
        {kTextColorKey, [](auto &a) { a.setTextColor(kBlue); }},
        {kFontNameKey, [](auto &a) { a.setFontName(QStringLiteral("DejaVu Sans Mono")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        inGroup([&] {
            c.set(attributes);
            c.set(attributes);
        });
        // The lists are not cleared between rows; counting by key is enough because each key
        // occurs in one row.
        EXPECT_EQ(owner.did.count(c.key), 1);
        EXPECT_EQ(owner.will.count(c.key), 1);
    }
    // An empty name is not the null name a style without one holds.
    RKTextAttributes unnamed{&owner};
    // The font name key is in the list already from the rows above, so without clearing it the
    // next check would fail.
    owner.did.clear();
    inGroup([&] { unnamed.setFontName(QString()); });
    EXPECT_TRUE(owner.did.isEmpty());
    // QString's == calls a null and an empty string equal, so the setter needs a further test such
    // as isNull to see this change.
    inGroup([&] { unnamed.setFontName(QStringLiteral("")); });
    EXPECT_EQ(owner.did, QStringList{kFontNameKey});
}

TEST_F(TextAttributesTest, WithoutUndoManagerTheChangeStillHappens)
{
    owner.undoManager.reset();
    // The setter is called outside inGroup, which would use the null manager.
    attributes.setFontSize(14);
    EXPECT_EQ(attributes.fontSize(), 14);
    EXPECT_EQ(owner.did, QStringList{kFontSizeKey});
}

TEST_F(TextAttributesTest, XmlAttributesReadBackUnchanged)
{
    attributes.setTextType(2);
    attributes.setTextXRadius(92);
    // A negative value with a fraction shows that neither the sign nor the half is lost on the
    // way.
    attributes.setTextYRadius(-14.5);
    attributes.setFontName(QStringLiteral("DejaVu Sans"));
    attributes.setFontSize(17.6);
    attributes.setFontWeight(3);
    attributes.setAlignment(2);
    // Three separate bits, 21 in all, so a reader that kept a single style would be noticed.
    attributes.setTextStyle(1 | 4 | 16);
    attributes.setTextColor(kRed);
    attributes.setMUnderLineColor(kBlue);
    attributes.setMStrikeColor(platform::Color::colorWithCalibratedRed(0, 1, 0, 0.25));
    attributes.setMStrokeColor(platform::Color::colorWithCalibratedRed(0.2, 0.3, 0.4, 1));
    // Shadow values have no setter used here; they are reached by a key path, the name of the
    // group and then the key within it.
    attributes.setValueForKeyPath(QVariant::fromValue(kBlue),
                                  QStringLiteral("mShadowProperties.kTextShadowColorKey"));
    attributes.setValueForKeyPath(2.5, QStringLiteral("mShadowProperties.kTextShadowBlurkey"));
    attributes.setValueForKeyPath(3, QStringLiteral("mShadowProperties.kTextShadowHorizontalOffsetKey"));
    attributes.setValueForKeyPath(-4, QStringLiteral("mShadowProperties.kTextShadowVerticalOffsetKey"));
    attributes.setValueForKeyPath(0.75, QStringLiteral("mShadowProperties.kTextShadowOpacityKey"));

    const platform::XmlAttributes first = written(attributes);
    // The size is written in its short form, without trailing zeros, and with its fraction.
    EXPECT_EQ(first.value(kFontSizeKey), QStringLiteral("17.6"));
    EXPECT_EQ(first.value(kText_Color), QStringLiteral("1 0 0 0.5"));
    EXPECT_EQ(first.value(kTextVersionKey), kTextVersionValue);
    EXPECT_EQ(attributes.mTextAttributesVersion(), kTextVersionValue);
    // properties() gives the size as a whole number, 17, while the XML keeps 17.6. A style rebuilt
    // from properties() would thus lose the fraction.
    EXPECT_EQ(attributes.properties().value(kFontSizeKey).toLongLong(), 17);

    // A second owner keeps the messages and the history of the read style apart from those of the
    // first.
    RecordingOwner otherOwner;
    RKTextAttributes read(&otherOwner);
    read.loadAttributes(first);
    EXPECT_EQ(read.fontSize(), 17.6);
    EXPECT_EQ(read.fontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(read.textColor(), kRed);
    EXPECT_EQ(read.mStrikeColor(), attributes.mStrikeColor());
    EXPECT_EQ(read.textStyle(), 1 | 4 | 16);
    EXPECT_EQ(read.textType(), 2);
    EXPECT_EQ(read.textYRadius(), -14.5);
    // Comparing the whole map also covers what has no check of its own above, such as the
    // underline colour, the stroke colour and the shadow.
    EXPECT_EQ(written(read), first);
}

TEST_F(TextAttributesTest, LegacyAttributesRestoreOnlyColourTypeAndRadii)
{
    // No version attribute is present, which makes this the old form. The two colour keys disagree
    // on purpose: the red under kText_Color has to win over the blue under kTextColorKey.
    const platform::XmlAttributes legacy{
        {kTextColorKey, QStringLiteral("0 0 1 1")}, {kText_Color, QStringLiteral("1 0 0 0.5")},
        {kTextDisplayTypeKey, QStringLiteral("2")}, {kFontXRadiusKey, QStringLiteral("60")},
        {kFontSizeKey, QStringLiteral("40")},       {kFontNameKey, QStringLiteral("DejaVu Serif")}};
    attributes.loadAttributes(legacy);
    EXPECT_EQ(attributes.textColor(), kRed);
    EXPECT_EQ(attributes.textType(), 2);
    EXPECT_EQ(attributes.textXRadius(), 60);
    // Size and font name are in the attributes but are not taken over, so the size stays 0 as in a
    // new style.
    EXPECT_EQ(attributes.fontSize(), 0);
    EXPECT_FALSE(attributes.containsProperty());
    EXPECT_FALSE(attributes.mTextAttributesVersion());
}

TEST_F(TextAttributesTest, AttributedStringCarriesFontColourAndAlignment)
{
    attributes.setFontName(QStringLiteral("DejaVu Sans"));
    attributes.setFontSize(22);
    attributes.setTextColor(kRed);
    attributes.setAlignment(2);
    const platform::AttributedString text = attributes.attributedStringForText(QStringLiteral("Hi there"));
    // The style covers the whole text evenly, so one run is enough and index 0 speaks for all
    // characters.
    ASSERT_EQ(text.runs().size(), 1);
    const QVariantMap run = text.attributesAtIndex(0);
    const QFont font = run.value(platform::kFontAttributeName).value<QFont>();
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font.pointSizeF(), 22);
    EXPECT_EQ(run.value(platform::kForegroundColorAttributeName).value<platform::Color>(), kRed);
    // The paragraph style is stored under the style's own alignment key, not under a platform
    // name. Alignment 2 means centred.
    EXPECT_EQ(run.value(kFontAlignmentKey).value<platform::ParagraphStyle>().alignment,
              platform::TextAlignment::Center);

    attributes.setFontName(QStringLiteral("No Such Font Family"));
    attributes.setTextColor(std::nullopt);
    // An unknown family gives no font, yet the string made next must still carry one in the chosen
    // size, and black where no colour is set.
    EXPECT_FALSE(attributes.textFont());
    const QVariantMap fallback = attributes.attributedStringForText(QStringLiteral("x")).attributesAtIndex(0);
    EXPECT_EQ(fallback.value(platform::kFontAttributeName).value<QFont>().pointSizeF(), 22);
    EXPECT_EQ(fallback.value(platform::kForegroundColorAttributeName).value<platform::Color>(),
              platform::Color::blackColor());
}

TEST_F(TextAttributesTest, AWholeStyleGivesDecorationsTheTextColour)
{
    // The decorations are given blue, unlike the red text, so that the checks can show which
    // colour wins. Underline and strike take the text colour; the stroke keeps the one it was
    // given.
    attributes.setProperties({{kTextColorKey, QVariant::fromValue(kRed)},
                              {kTextUnderLineColorKey, QVariant::fromValue(kBlue)},
                              {kTextStrikeColorKey, QVariant::fromValue(kBlue)},
                              {kTextStrokeColorKey, QVariant::fromValue(kBlue)},
                              {kFontSizeKey, 18},
                              {kFontNameKey, QStringLiteral("DejaVu Sans")}});
    EXPECT_EQ(attributes.mUnderLineColor(), kRed);
    EXPECT_EQ(attributes.mStrikeColor(), kRed);
    EXPECT_EQ(attributes.mStrokeColor(), kBlue);
    EXPECT_EQ(attributes.properties().value(kTextColorKey).value<platform::Color>(), kRed);
}

TEST_F(TextAttributesTest, LegacyTextSuppliesTheStyle)
{
    // The colour is set before loading because the old text brings none: the underline is expected
    // to take this red.
    attributes.setTextColor(kRed);
    platform::AttributedString legacy(QStringLiteral("old"));
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(30);
    font.setBold(true);
    // The range is a start and a length, so {0, 3} covers all of "old".
    legacy.addAttribute(platform::kFontAttributeName, font, {0, 3});
    legacy.addAttribute(platform::kUnderlineStyleAttributeName, 1, {0, 3});
    attributes.loadAttributesFromString(legacy);
    EXPECT_EQ(attributes.fontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(attributes.fontSize(), 30);
    // Boldness arrives as weight 2, and the single underline as bit 1 of the text style.
    EXPECT_EQ(attributes.fontWeight(), 2u);
    EXPECT_EQ(attributes.textStyle(), 1);
    EXPECT_EQ(attributes.mUnderLineColor(), kRed);

    RKTextAttributes empty(&owner);
    // An empty string has no first character to take attributes from, so the style has to stay as
    // new.
    empty.loadAttributesFromString(platform::AttributedString());
    EXPECT_FALSE(empty.containsProperty());
    EXPECT_EQ(empty.fontSize(), 0);
    EXPECT_EQ(empty.textStyle(), 0);
}

// The exact defaults are left open: a size above 0, some colour and a shadow colour are enough, so
// other defaults can be chosen without touching this test.
TEST_F(TextAttributesTest, ResetAppliesTheDefaultTextStyle)
{
    attributes.resetProperties();
    EXPECT_TRUE(attributes.containsProperty());
    EXPECT_GT(attributes.fontSize(), 0);
    EXPECT_TRUE(attributes.textColor());
    EXPECT_TRUE(attributes.shadowProperties().contains(kTextShadowColorKey));
}
