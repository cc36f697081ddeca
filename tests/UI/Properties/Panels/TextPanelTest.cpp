/*
 * Exercises the text controls at two levels: the bare section with a recording owner, and the
 * whole panel bound to a real text box. In the first, a control's change reaches the owner through
 * updateProperty and the section reads back through propertyForKey, so both the stored dictionary
 * and the widgets are compared. In the second, a change travels over key paths paired by position
 * into the box's attributes, and an undo manager counts the steps. Widgets are set in code, so
 * signals that Qt raises only for a user's own action are emitted by hand after the widget has its
 * new state.
 */
#include "Engine/DrawableObjects/RKTextObject.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/FontFamilies.h"
#include "UI/Properties/Panels/RKColorWell.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyhandlerDelegate.h"
#include "UI/Properties/Panels/RKTextUIPropertiesHandler.h"
#include "UI/Properties/RKPropertiesManager.h"
#include "support/Core/AnnotationXml.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <gtest/gtest.h>

// The fonts of these tests are DejaVu's, which the build machines install: "DejaVu Sans" with its
// "Book", "Bold", "Oblique" and "Bold Oblique" faces.
namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");

// An owner that keeps the style in a dictionary and remembers the order of what it was told.
class RecordingOwner : public RKTextCustomPropertyhandlerDelegate {
public:
    // Repeated keys stay in the list, so a test can check the order of the writes, and also that
    // there was no write at all.
    void updateProperty(const QVariant &value, const QString &key) override
    {
        style.insert(key, value);
        told << key;
    }
    // A key that was never stored gives an invalid QVariant, so an unset property can be told from
    // a stored zero.
    QVariant propertyForKey(const QString &key) const override { return style.value(key); }

    QVariantMap style;
    QStringList told;
};

class TextSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Assigned directly and not through updateProperty, so this leaves nothing in told. The
        // stroke colour, the underline colour and the alignment are left out: when a test finds
        // one of them later, it was written after this point.
        owner.style = {
            {kFontNameKey, kFamily},
            {kFontSizeKey, 24},
            {kFontWeight, 0},
            {kTextStyleKey, 0},
            {kTextColorKey, QVariant::fromValue(platform::Color::colorWithCalibratedRed(1, 0, 0, 1))}};
        section.updateViewWithPropeties(owner.style);
    }
    // The ids of the group are the style flags themselves, so a kTextStyle constant picks its
    // cell.
    QAbstractButton *styleCell(int tag) const { return section.styleCells()->button(tag); }

    RecordingOwner owner;
    // Holds the owner's address, so the owner has to be declared first: members are built in this
    // order and destroyed in reverse, and the owner outlives the section.
    RKTextCustomPropertyViewHandler section{&owner};
};

} // namespace

TEST_F(TextSection, ATypedOrChosenSizeIsStoredWithinTheSlidersRangeAndShownInAllThree)
{
    // The range is 9 to 288, and a value outside it moves to the nearer end: 0 and -5 become 9,
    // 100000 becomes 288. 17 is in range and stored as typed, but it is no item of the pop-up,
    // which then shows an empty text.
    const struct {
        QString typed;
        int stored;
        QString chosenItem;
    } cases[] = {
        {QStringLiteral("17"), 17, QString()},
        {QStringLiteral("24"), 24, QStringLiteral("24")},
        {QStringLiteral("0"), 9, QStringLiteral("9")},
        {QStringLiteral("-5"), 9, QStringLiteral("9")},
        {QStringLiteral("100000"), 288, QStringLiteral("288")},
    };
    for (const auto &c : cases) {
        section.sizeField()->setText(c.typed);
        // setText does not raise editingFinished, which stands for Return or the loss of focus.
        // Without this line the typed text would never be taken as a size.
        emit section.sizeField()->editingFinished();
        EXPECT_EQ(owner.style.value(kFontSizeKey).toInt(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(section.sizeSlider()->value(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(section.sizeField()->text(), QString::number(c.stored)) << c.typed.toStdString();
        EXPECT_EQ(section.sizePopUp()->currentText(), c.chosenItem) << c.typed.toStdString();
    }
    // An item of the pop-up: stored, and the slider and the field follow.
    const int index = section.sizePopUp()->findText(QStringLiteral("36"));
    section.sizePopUp()->setCurrentIndex(index);
    // A change of index in code does not raise activated; Qt keeps that signal for a choice by the
    // user.
    emit section.sizePopUp()->activated(index);
    EXPECT_EQ(owner.style.value(kFontSizeKey).toInt(), 36);
    EXPECT_EQ(section.sizeSlider()->value(), 36);
    EXPECT_EQ(section.sizeField()->text(), QStringLiteral("36"));
}

TEST_F(TextSection, TheOutlinesExcludeEachOtherAndUnderlineAndColourShareTheTextsColour)
{
    styleCell(kTextStyleOutlineAlternate)->click();
    styleCell(kTextStyleUnderline)->click();
    // Styles are bits of one number, so two cells that are on are stored as the OR of their flags.
    EXPECT_EQ(owner.style.value(kTextStyleKey).toLongLong(),
              kTextStyleOutlineAlternate | kTextStyleUnderline);
    EXPECT_EQ(owner.style.value(kTextStrokeColorKey).value<platform::Color>(), platform::Color::blackColor());
    // The underline takes the text's colour when it is turned on.
    EXPECT_EQ(owner.style.value(kTextUnderLineColorKey), owner.style.value(kTextColorKey));
    EXPECT_TRUE(section.activeStylesField()->isVisibleTo(&section));
    // The number in the text counts the styles that are on, here one outline and the underline.
    EXPECT_TRUE(section.activeStylesField()->text().startsWith(QStringLiteral("(2 ")))
        << section.activeStylesField()->text().toStdString();
    // The white outline turns the black one off.
    styleCell(kTextStyleOutline)->click();
    // Only the outline bits trade places; the underline bit has to survive the switch.
    EXPECT_EQ(owner.style.value(kTextStyleKey).toLongLong(), kTextStyleOutline | kTextStyleUnderline);
    EXPECT_FALSE(styleCell(kTextStyleOutlineAlternate)->isChecked());
    EXPECT_EQ(owner.style.value(kTextStrokeColorKey).value<platform::Color>(), platform::Color::whiteColor());
    // A new colour is the text's, the underline's and the strike-through's.
    const platform::Color blue = platform::Color::colorWithCalibratedRed(0, 0, 1, 1);
    // The strike-through's colour is written too, although that style was never turned on here, so
    // turning it on later would not bring back an older colour.
    emit section.colorWell()->colorChanged(blue);
    for (const QString &key : {kTextColorKey, kTextUnderLineColorKey, kTextStrikeColorKey})
        EXPECT_EQ(owner.style.value(key).value<platform::Color>(), blue) << key.toStdString();
    // No style on: the count is hidden.
    section.selectCellWithStyle(0);
    EXPECT_FALSE(section.activeStylesField()->isVisibleTo(&section));
}

TEST_F(TextSection, ANewFamilyStoresItsFirstFacesTraitsBeforeItsNameAndAFaceItsTraits)
{
    const QStringList families = platform::fontFamilies();
    const int other = section.familyPopUp()->findText(QStringLiteral("DejaVu Serif"));
    ASSERT_GE(other, 0) << "DejaVu Serif is not installed";
    // Forgets earlier writes, so that the list below holds just those of this one choice.
    owner.told.clear();
    section.familyPopUp()->setCurrentIndex(other);
    emit section.familyPopUp()->activated(other);
    // The weight comes first, so an owner that acts on the new name already holds a weight that
    // belongs to that family. The other way round it would briefly pair the new family with the
    // old face's traits.
    EXPECT_EQ(owner.told, (QStringList{kFontWeight, kFontNameKey}));
    EXPECT_EQ(owner.style.value(kFontNameKey).toString(), QStringLiteral("DejaVu Serif"));
    // In a family's list of faces, the second half of an entry holds the traits; the first entry
    // is the face taken for a newly chosen family.
    EXPECT_EQ(owner.style.value(kFontWeight).toULongLong(),
              platform::fontFacesOfFamily(QStringLiteral("DejaVu Serif")).first().second);
    const int bold = section.facePopUp()->findText(QStringLiteral("Bold"));
    ASSERT_GE(bold, 0);
    section.facePopUp()->setCurrentIndex(bold);
    emit section.facePopUp()->activated(bold);
    EXPECT_EQ(owner.style.value(kFontWeight).toULongLong(), platform::kFontTraitBold);
}

TEST_F(TextSection, AnUnsetAlignmentShowsRightForCircularTextAndLeftOtherwise)
{
    // -1 stands for an alignment that was never chosen. Display type 2 is the circular one and
    // shows tag 2, right; types 0 and 1 show tag 0, left.
    const struct {
        int displayType;
        int shown;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}};
    for (const auto &c : cases) {
        owner.style.insert(kFontAlignmentKey, -1);
        owner.style.insert(kTextDisplayTypeKey, c.displayType);
        // The test changed only the owner's dictionary, so the section has to ask the owner for
        // both values again.
        section.updateTextAlignmentUI();
        EXPECT_EQ(section.alignmentCells()->checkedId(), c.shown) << c.displayType;
    }
    // A click on the alignment shown changes nothing; another stores its tag.
    owner.style.insert(kFontAlignmentKey, 1);
    // The cells still show tag 2 from the last case, since they were not updated after the 1 was
    // stored. The click on 1 therefore does move the check mark, and yet tells the owner nothing
    // because the stored alignment is already 1.
    owner.told.clear();
    section.alignmentCells()->button(1)->click();
    EXPECT_TRUE(owner.told.isEmpty());
    section.alignmentCells()->button(2)->click();
    EXPECT_EQ(owner.style.value(kFontAlignmentKey).toInt(), 2);
}

TEST_F(TextSection, AFontsOwnNameShowsItsFamilyAndFaceAndAStyleWithoutColourShowsBlackWithoutWritingAnything)
{
    // Three forms of a name lead to a family: a font's own name, a family followed by a face, and
    // the plain family. The last one names no face, so its "Bold" can come only from the traits in
    // kFontWeight.
    const struct {
        QString stored;
        QString family;
    } cases[] = {{QStringLiteral("DejaVuSans-Bold"), kFamily},
                 {QStringLiteral("DejaVu Serif Bold"), QStringLiteral("DejaVu Serif")},
                 {kFamily, kFamily}};
    for (const auto &c : cases) {
        owner.told.clear();
        section.updateViewWithPropeties(
            {{kFontNameKey, c.stored}, {kFontSizeKey, 12}, {kFontWeight, qint64(platform::kFontTraitBold)}});
        EXPECT_EQ(section.familyPopUp()->currentText(), c.family) << c.stored.toStdString();
        EXPECT_EQ(section.facePopUp()->currentText(), QStringLiteral("Bold")) << c.stored.toStdString();
        EXPECT_EQ(section.colorWell()->color(), platform::Color::blackColor());
        // Filling the widgets must not count as a choice. If it did, just showing a text would
        // replace its stored "DejaVuSans-Bold" with the family name.
        EXPECT_TRUE(owner.told.isEmpty())
            << c.stored.toStdString() << " told " << owner.told.join(',').toStdString();
    }
    // An unknown font gives no family at all, not that of a substitute font.
    EXPECT_EQ(platform::familyOfFontNamed(QStringLiteral("NoSuchFont-Regular")), std::nullopt);
}

namespace {

class TextPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the panel is made, or the panel would start from a style left by an
        // earlier test.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
        panel = std::make_unique<RKTextUIPropertiesHandler>();
        // The result is dropped; the call is there so that the view exists before its controls are
        // enabled and looked up.
        panel->propertiesView();
        panel->validatePropertyControls(true);
    }
    void TearDown() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }
    QWidget *row(const QString &key) const { return panel->panelView()->control(key); }

    std::unique_ptr<RKTextUIPropertiesHandler> panel;
};

} // namespace

TEST_F(TextPanel, ItsKeyPathsPairWithTheTextBoxsOwnInOrder)
{
    RKTextObject text(nullptr, nullptr);
    const QStringList mine = panel->bindableKeyPaths();
    const QStringList theirs = text.bindableKeyPaths();
    // Fatal, because the checks below go by index. The two lists pair by position, so one path
    // added to only one of them would bind the later properties to the wrong partners.
    ASSERT_EQ(mine.size(), 22);
    ASSERT_EQ(theirs.size(), mine.size());
    EXPECT_EQ(mine.mid(5, 3), (QStringList{QStringLiteral("textProperties.kTextDisplayTypeKey"),
                                           QStringLiteral("textProperties.kFontXRadiusKey"),
                                           QStringLiteral("textProperties.kFontYRadiusKey")}));
    EXPECT_EQ(theirs.mid(5, 3), (QStringList{QStringLiteral("mTextAttributes.textType"),
                                             QStringLiteral("mTextAttributes.textXRadius"),
                                             QStringLiteral("mTextAttributes.textYRadius")}));
    // The first 8 paths are the panel's own and the other 14, indexes 8 to 21, come from the text
    // section. The box's entries 8 and 21 checked below are the two ends of that stretch.
    EXPECT_EQ(mine.mid(8),
              RKTextCustomPropertyViewHandler::bindableKeyPathsForPrefix(QStringLiteral("textProperties")));
    EXPECT_EQ(theirs.at(8), QStringLiteral("mTextAttributes.fontName"));
    EXPECT_EQ(theirs.at(21), QStringLiteral("mTextAttributes.mUnderLineColor"));
}

TEST_F(TextPanel, TheRadiiAreShownForCircularTextOnlyAndASliderStoresItsPercent)
{
    // The window is never shown, so isVisible would be false for every row. isVisibleTo tells
    // whether the row would show together with its panel.
    const auto shown = [&](const QString &key) { return row(key)->isVisibleTo(panel->panelView()); };
    panel->panelView()->kindGroup(kTextDisplayTypeKey)->button(2)->click();
    EXPECT_EQ(panel->textDisplayType(), 2);
    EXPECT_TRUE(shown(kFontXRadiusKey));
    EXPECT_TRUE(shown(kFontYRadiusKey));
    auto *slider =
        qobject_cast<QSlider *>(panel->panelView()->control(kFontXRadiusKey + QStringLiteral(".slider")));
    slider->setValue(75);
    // The radius is kept as the slider's whole number, 75 and not 0.75.
    EXPECT_EQ(panel->styleValue(kFontXRadiusKey).toInt(), 75);
    EXPECT_EQ(panel->panelView()->valueLabel(kFontXRadiusKey)->text(), QStringLiteral("75%"));
    panel->panelView()->kindGroup(kTextDisplayTypeKey)->button(0)->click();
    EXPECT_FALSE(shown(kFontXRadiusKey));
    EXPECT_FALSE(shown(kFontYRadiusKey));
}

TEST_F(TextPanel, SelectingATextBoxWritesNothingIntoItAndTheControlsThenChangeItInOneStepEach)
{
    auto undo = std::make_shared<RKUndoManager>();
    RKTextObject text(nullptr, nullptr);
    text.setCurrentUndoManager(undo);
    // The font is given by its own name, while the pop-up shows the family. A panel that wrote
    // back what it shows would change this name, and the comparison of the XML would catch it.
    text.setProperties({{kFontNameKey, QStringLiteral("DejaVuSans-Bold")},
                        {kFontSizeKey, 30},
                        {kFontWeight, qint64(platform::kFontTraitBold)},
                        {kTextDisplayTypeKey, 0}});
    text.setText(QStringLiteral("hello"));
    // Drops the steps of the setup, so that canUndo answers only for what the panel does.
    undo->removeAllActions();
    const QByteArray before = testsupport::annotationXml(text);
    // Bound both ways as a selection binds it (the binding's own copy is no step of the user's), then
    // shown again and again.
    undo->disableUndoRegistration();
    text.bindObject(panel.get());
    panel->bindObject(&text);
    undo->enableUndoRegistration();
    panel->updateView();
    panel->validatePropertyControls(true);
    panel->updateView();
    EXPECT_EQ(testsupport::annotationXml(text), before);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(text.textAttributes()->fontName(), QStringLiteral("DejaVuSans-Bold"));
    RKTextCustomPropertyViewHandler *section = panel->textSection();
    EXPECT_EQ(section->familyPopUp()->currentText(), kFamily);
    EXPECT_EQ(section->facePopUp()->currentText(), QStringLiteral("Bold"));
    EXPECT_EQ(section->sizeSlider()->value(), 30);
    // A locked box's panel is disabled, and still shows without writing.
    panel->validatePropertyControls(false);
    EXPECT_FALSE(section->sizeSlider()->isEnabled());
    EXPECT_FALSE(section->styleCells()->button(kTextStyleUnderline)->isEnabled());
    panel->validatePropertyControls(true);
    EXPECT_EQ(testsupport::annotationXml(text), before);

    // The user's changes reach the box, each one undo step (a step ends with its event).
    const auto endOfEvent = [] { QCoreApplication::processEvents(); };
    section->styleCells()->button(kTextStyleUnderline)->click();
    // Closes the step. Without it the next change could join this one, and a single undo would
    // take back both.
    endOfEvent();
    EXPECT_EQ(text.textAttributes()->textStyle(), kTextStyleUnderline);
    section->sizeField()->setText(QStringLiteral("40"));
    emit section->sizeField()->editingFinished();
    endOfEvent();
    EXPECT_EQ(text.textAttributes()->fontSize(), 40.0);
    panel->panelView()->kindGroup(kTextDisplayTypeKey)->button(1)->click();
    endOfEvent();
    EXPECT_EQ(text.textAttributes()->textType(), 1);
    // Steps come back newest first: the type from 1 to 0, then the size from 40 to 30, then the
    // underline.
    undo->undo();
    EXPECT_EQ(text.textAttributes()->textType(), 0);
    undo->undo();
    EXPECT_EQ(text.textAttributes()->fontSize(), 30.0);
    undo->undo();
    EXPECT_EQ(text.textAttributes()->textStyle(), 0);
    EXPECT_EQ(testsupport::annotationXml(text), before);
    // The box is a local and the panel belongs to the fixture and lives longer, so both directions
    // are unbound before the box is destroyed.
    text.unBindObject(panel.get());
    panel->unBindObject(&text);
}
