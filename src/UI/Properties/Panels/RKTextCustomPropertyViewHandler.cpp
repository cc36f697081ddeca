/*
 * Builds the text section that other panels embed: font, face, size, alignment, style cells and
 * colour. User actions pass through the change and choose methods to tell(), which hands a value
 * and its key to the delegate; the section keeps no style of its own beyond what its controls
 * show. In the other direction, updateViewWithPropeties() shows one style and
 * checkForTextCommonProperties() shows what several annotations share. Code that sets the controls
 * must not be mistaken for the user, so it relies on signal blockers and on signals that Qt sends
 * for user actions alone.
 */
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Text/FontFamilies.h"
#include "UI/Properties/Panels/RKColorWell.h"
#include "UI/Properties/Panels/RKTextCustomPropertyhandlerDelegate.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

namespace {

constexpr int kCircularText = 2;

QToolButton *cellButton(const QString &title, const QString &tip, QWidget *parent)
{
    auto *cell = new QToolButton(parent);
    cell->setCheckable(true);
    cell->setText(title);
    cell->setToolTip(tip);
    cell->setObjectName(tip);
    return cell;
}

// Every button of the group off, whatever the group's exclusiveness.
void clearCells(QButtonGroup *group)
{
    // An exclusive QButtonGroup does not let its checked button be switched off, so exclusiveness
    // is lifted for the loop and then put back as it was.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton *cell : group->buttons())
        cell->setChecked(false);
    group->setExclusive(exclusive);
}

// Gives nothing for an invalid value or one that is not a colour, which lets the callers choose
// their own fallback.
std::optional<platform::Color> colourOf(const QVariant &value)
{
    if (value.canConvert<platform::Color>() && value.isValid())
        return value.value<platform::Color>();
    return std::nullopt;
}

} // namespace

RKTextCustomPropertyViewHandler::RKTextCustomPropertyViewHandler(
    RKTextCustomPropertyhandlerDelegate *delegate, QWidget *parent)
    : QWidget(parent), mPropertyhandlerDelegate(delegate)
{
    setObjectName(QStringLiteral("TextCustomPropertiesView"));
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);

    mTextFontPopUpButton = new QComboBox(this);
    mTextFontPopUpButton->addItems(platform::fontFamilies());
    form->addRow(QStringLiteral("Font:"), mTextFontPopUpButton);
    mFontWeightButton = new QComboBox(this);
    // Long family and face names are elided rather than widening the palette's column.
    for (QComboBox *popUp : {mTextFontPopUpButton, mFontWeightButton}) {
        popUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        popUp->setMinimumContentsLength(8);
    }
    form->addRow(QStringLiteral("Face:"), mFontWeightButton);
    // The font pop-up starts on its first family, so the face list is filled to match it.
    if (!platform::fontFamilies().isEmpty())
        updateFontSizeMenuForFont(platform::fontFamilies().first());

    auto *sizeRow = new QWidget(this);
    auto *sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    mFontSizeButton = new QComboBox(sizeRow);
    mFontSizeButton->addItems(kFontSizes);
    mFontSizeSliderControl = new QSlider(Qt::Horizontal, sizeRow);
    mFontSizeSliderControl->setRange(kMinimumFontSize, kMaximumFontSize);
    mFntSizeEditField = new QLineEdit(sizeRow);
    // The validator has no bounds of its own and merely asks for an integer;
    // changeFontSizeUsingTextField() brings the number into range.
    mFntSizeEditField->setValidator(new QIntValidator(mFntSizeEditField));
    mFntSizeEditField->setMaximumWidth(48);
    sizeLayout->addWidget(mFontSizeButton);
    sizeLayout->addWidget(mFontSizeSliderControl, 1);
    sizeLayout->addWidget(mFntSizeEditField);
    form->addRow(QStringLiteral("Size:"), sizeRow);

    auto *cellsRow = new QWidget(this);
    auto *cellsLayout = new QHBoxLayout(cellsRow);
    cellsLayout->setContentsMargins(0, 0, 0, 0);
    mTextAlignmentControl = new QButtonGroup(this);
    mTextAlignmentControl->setExclusive(true);
    // The tags are the alignment values told to the delegate and looked up again with button(), so
    // they must not be renumbered.
    const std::pair<int, const char *> alignments[] = {{0, "Left"}, {1, "Centre"}, {2, "Right"}};
    for (const auto &[tag, name] : alignments) {
        QToolButton *cell =
            cellButton(QString::fromLatin1(name).left(1), QString::fromLatin1(name), cellsRow);
        mTextAlignmentControl->addButton(cell, tag);
        cellsLayout->addWidget(cell);
    }
    cellsLayout->addSpacing(8);
    mTextStyleSegmentControl = new QButtonGroup(this);
    // Several styles can be on together. The one pair that cannot, the two outlines, is kept apart
    // by chooseStyle().
    mTextStyleSegmentControl->setExclusive(false);
    // Each button's id is the style's own bit mask, which lets selectedTextStyle() combine the
    // checked cells and selectCellWithStyle() test them without a table.
    const std::tuple<int, const char *, const char *> styles[] = {
        {kTextStyleUnderline, "U", "Underline"},
        {kTextStyleStrikeThrough, "S", "Strike-through"},
        {kTextStyleOutline, "W", "White outline"},
        {kTextStyleOutlineAlternate, "B", "Black outline"},
        {kTextStyleShadow, "D", "Shadow"}};
    for (const auto &[tag, title, name] : styles) {
        QToolButton *cell = cellButton(QString::fromLatin1(title), QString::fromLatin1(name), cellsRow);
        mTextStyleSegmentControl->addButton(cell, tag);
        cellsLayout->addWidget(cell);
    }
    cellsLayout->addStretch();
    form->addRow(cellsRow);

    auto *colourRow = new QWidget(this);
    auto *colourLayout = new QHBoxLayout(colourRow);
    colourLayout->setContentsMargins(0, 0, 0, 0);
    mColorPicker = new RKColorWell(colourRow);
    mActiveStyles = new QLabel(colourRow);
    mActiveStyles->setObjectName(QStringLiteral("activeStyles"));
    mActiveStyles->hide();
    colourLayout->addWidget(mColorPicker);
    colourLayout->addWidget(mActiveStyles);
    colourLayout->addStretch();
    form->addRow(QStringLiteral("Colour:"), colourRow);

    // QComboBox::activated comes from the user's choice and not from setCurrentIndex(), so showing
    // a style does not tell the delegate about it.
    connect(mTextFontPopUpButton, &QComboBox::activated, this, [this] { changeFont(); });
    connect(mFontWeightButton, &QComboBox::activated, this, [this] { changeFontWeight(); });
    connect(mFontSizeButton, &QComboBox::activated, this,
            [this](int index) { changeFontSizeUsingStepper(index); });
    // Unlike activated, valueChanged also fires when code moves the slider. Code that merely shows
    // a size must therefore block the slider's signals, as showSize() does.
    connect(mFontSizeSliderControl, &QSlider::valueChanged, this, [this](int size) { changeFontSize(size); });
    // Press and release bracket a drag for the delegate, while changeFontSize() reports the sizes
    // in between.
    connect(mFontSizeSliderControl, &QSlider::sliderPressed, this, [this] {
        if (mPropertyhandlerDelegate)
            mPropertyhandlerDelegate->textDragStarted();
    });
    connect(mFontSizeSliderControl, &QSlider::sliderReleased, this, [this] {
        if (mPropertyhandlerDelegate)
            mPropertyhandlerDelegate->textDragEnded();
    });
    connect(mFntSizeEditField, &QLineEdit::editingFinished, this, [this] { changeFontSizeUsingTextField(); });
    connect(mTextAlignmentControl, &QButtonGroup::idClicked, this, [this](int tag) { changeAlignment(tag); });
    connect(mTextStyleSegmentControl, &QButtonGroup::idClicked, this, [this](int tag) { chooseStyle(tag); });
    connect(mColorPicker, &RKColorWell::colorChanged, this,
            [this](const platform::Color &colour) { chooseColor(colour); });
}

RKTextCustomPropertyViewHandler *
RKTextCustomPropertyViewHandler::addTo(QWidget *panelView, RKTextCustomPropertyhandlerDelegate *owner,
                                       const QVariantMap &style)
{
    // The panel's view becomes the parent and so deletes the section with itself. That view must
    // be laid out by a QFormLayout, because the layout is cast without a check.
    auto *section = new RKTextCustomPropertyViewHandler(owner, panelView);
    static_cast<QFormLayout *>(panelView->layout())->addRow(section);
    section->updateViewWithPropeties(style);
    return section;
}

bool RKTextCustomPropertyViewHandler::isTextKey(const QString &key)
{
    // An empty prefix yields paths such as "." followed by the key, which is why the key is given
    // a leading dot before the search. Both methods thus share one list of text keys.
    return bindableKeyPathsForPrefix(QString()).contains(QLatin1Char('.') + key);
}

QStringList RKTextCustomPropertyViewHandler::bindableKeyPathsForPrefix(const QString &prefix)
{
    QStringList paths;
    for (const QString &key : {kFontNameKey, kTextStyleKey, kTextColorKey, kFontSizeKey, kFontWeight,
                               kFontAlignmentKey, kTextShadowColorKey, kTextShadowHorizontalOffsetKey,
                               kTextShadowVerticalOffsetKey, kTextShadowOpacityKey, kTextShadowBlurkey,
                               kTextStrikeColorKey, kTextStrokeColorKey, kTextUnderLineColorKey})
        paths << prefix + QLatin1Char('.') + key;
    return paths;
}

void RKTextCustomPropertyViewHandler::tell(const QVariant &value, const QString &key)
{
    // A value the owner does not have (no colour yet) is not handed on.
    if (mPropertyhandlerDelegate && value.isValid())
        mPropertyhandlerDelegate->updateProperty(value, key);
}

// Refills the face pop-up and the map from face name to traits together. The two must stay in
// step, since the traits of a chosen face are looked up by the pop-up's text.
void RKTextCustomPropertyViewHandler::updateFontSizeMenuForFont(const QString &family)
{
    // Clearing and refilling moves the current index, and the blocker keeps those passing changes
    // from being signalled.
    const QSignalBlocker blocker(mFontWeightButton);
    mFontWeightButton->clear();
    mActiveFontTypeFaces.clear();
    for (const auto &[face, traits] : platform::fontFacesOfFamily(family)) {
        if (mFontWeightButton->findText(face) < 0)
            mFontWeightButton->addItem(face);
        // A face name given twice keeps the later face's traits.
        mActiveFontTypeFaces.insert(face, traits);
    }
}

// Shows one style in all the controls without telling the delegate. The family goes first, because
// the face can be picked only from that family's list.
void RKTextCustomPropertyViewHandler::updateViewWithPropeties(const QVariantMap &style)
{
    const QSignalBlocker families(mTextFontPopUpButton);
    const int size = style.value(kFontSizeKey).toInt();
    if (style.contains(kFontNameKey)) {
        const QString family = familyToShow(style.value(kFontNameKey).toString());
        mTextFontPopUpButton->setCurrentIndex(mTextFontPopUpButton->findText(family));
        updateFontSizeMenuForFont(family);
        // The face is found by its traits, not by its name. If none matches, the pop-up stays on
        // the first face, which Qt selects when an empty combo box is filled.
        const uint64_t traits = style.value(kFontWeight).toULongLong();
        for (int i = 0; i < mFontWeightButton->count(); ++i) {
            if (mActiveFontTypeFaces.value(mFontWeightButton->itemText(i)) == traits) {
                const QSignalBlocker faces(mFontWeightButton);
                mFontWeightButton->setCurrentIndex(i);
                break;
            }
        }
    } else {
        updateFontSizeMenuForFont(QString());
    }
    // A style without this key reads as 0, which switches every style cell off.
    selectCellWithStyle(style.value(kTextStyleKey).toLongLong());
    showSize(size);
    // The alignment is read from the delegate and not from the style passed in, so the delegate
    // must already hold the right one when this runs.
    updateTextAlignmentUI();
    // A style without a colour shows black until the user picks one.
    mColorPicker->setColor(colourOf(style.value(kTextColorKey)).value_or(platform::Color::blackColor()));
}

QString RKTextCustomPropertyViewHandler::familyToShow(const QString &name) const
{
    if (mTextFontPopUpButton->findText(name) >= 0)
        return name;
    // A font's own name (PostScript or full) shows its family; an unknown one the system font's.
    return platform::familyOfFontNamed(name).value_or(
        QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

// Gathers each attribute of the annotations that have a text into its own list, then shows a value
// if the whole list agrees. Otherwise the control shows a neutral state: an empty pop-up, "--" for
// the size, no cell on, or black. With no text among the annotations the lists are empty, which
// counts as disagreement.
void RKTextCustomPropertyViewHandler::checkForTextCommonProperties(
    const QList<std::shared_ptr<RKDrawableObject>> &annotations)
{
    QVariantList names, traits, sizes, alignments, colours, styles;
    for (const auto &annotation : annotations) {
        // A shape without a text has the text bit but no text style to compare.
        if (!annotation || !(annotation->objectStyleTags() & kStyleTagText) ||
            !annotation->objectForKey(QStringLiteral("mTextAttributes")))
            continue;
        const QVariant name = annotation->valueForKeyPath(QStringLiteral("mTextAttributes.fontName"));
        names << name;
        traits << annotation->valueForKeyPath(QStringLiteral("mTextAttributes.fontWeight"));
        sizes << annotation->valueForKeyPath(QStringLiteral("mTextAttributes.fontSize"));
        alignments << annotation->valueForKeyPath(QStringLiteral("mTextAttributes.alignment"));
        colours << annotation->valueForKeyPath(QStringLiteral("mTextAttributes.textColor"));
        styles << annotation->valueForKeyPath(QStringLiteral("mTextAttributes.textStyle"));
    }
    const auto sameObjects = [](const QVariantList &values) {
        return !values.isEmpty() && std::all_of(values.cbegin(), values.cend(), [&](const QVariant &value) {
            return value == values.first();
        });
    };
    // Numbers are compared after conversion, so a 12 held as an integer agrees with a 12 held as a
    // double.
    const auto sameNumbers = [](const QVariantList &values) {
        return !values.isEmpty() && std::all_of(values.cbegin(), values.cend(), [&](const QVariant &value) {
            return value.toLongLong() == values.first().toLongLong();
        });
    };
    const QSignalBlocker families(mTextFontPopUpButton);
    if (sameObjects(names)) {
        const QString family = familyToShow(names.first().toString());
        mTextFontPopUpButton->setCurrentIndex(mTextFontPopUpButton->findText(family));
    } else {
        mTextFontPopUpButton->setCurrentIndex(-1);
    }
    const QSignalBlocker faces(mFontWeightButton);
    // Traits say nothing without a family: two bold texts in different fonts agree on the traits,
    // yet their faces come from different lists, so the face pop-up is left empty.
    if (sameNumbers(traits) && mTextFontPopUpButton->currentIndex() >= 0) {
        updateFontSizeMenuForFont(mTextFontPopUpButton->currentText());
        // The first face stands in when no face has the shared traits; the loop below replaces it
        // if one does.
        mFontWeightButton->setCurrentIndex(mActiveFontTypeFaces.isEmpty() ? -1 : 0);
        for (int i = 0; i < mFontWeightButton->count(); ++i)
            if (mActiveFontTypeFaces.value(mFontWeightButton->itemText(i)) == traits.first().toULongLong()) {
                mFontWeightButton->setCurrentIndex(i);
                break;
            }
    } else {
        mFontWeightButton->setCurrentIndex(-1);
    }
    if (sameNumbers(sizes)) {
        showSize(sizes.first().toInt());
    } else {
        // Without this blocker, moving the slider to its minimum would reach changeFontSize() and
        // tell the delegate that size as if the user had chosen it.
        const QSignalBlocker slider(mFontSizeSliderControl);
        const QSignalBlocker sizesShown(mFontSizeButton);
        mFontSizeSliderControl->setValue(mFontSizeSliderControl->minimum());
        mFntSizeEditField->setText(QStringLiteral("--"));
        mFontSizeButton->setCurrentIndex(-1);
    }
    // Cleared first, so that differing alignments, or a value with no cell such as -1, leave all
    // three cells off.
    clearCells(mTextAlignmentControl);
    if (sameNumbers(alignments))
        if (QAbstractButton *cell = mTextAlignmentControl->button(alignments.first().toInt()))
            cell->setChecked(true);
    mColorPicker->setColor(sameObjects(colours)
                               ? colourOf(colours.first()).value_or(platform::Color::blackColor())
                               : platform::Color::blackColor());
    // Differing styles are shown as 0, so not even a style that some of the texts share is lit.
    selectCellWithStyle(sameNumbers(styles) ? styles.first().toLongLong() : 0);
}

// Brings slider, field and pop-up to one size with their signals blocked, so nothing is told to
// the delegate. A size that is not among the pop-up's entries gives index -1 and leaves it blank,
// while the field still shows the number.
void RKTextCustomPropertyViewHandler::showSize(int size)
{
    const QSignalBlocker slider(mFontSizeSliderControl);
    const QSignalBlocker sizes(mFontSizeButton);
    mFontSizeSliderControl->setValue(size);
    mFntSizeEditField->setText(QString::number(size));
    mFontSizeButton->setCurrentIndex(mFontSizeButton->findText(QString::number(size)));
}

void RKTextCustomPropertyViewHandler::updateTextAlignmentUI()
{
    clearCells(mTextAlignmentControl);
    if (!mPropertyhandlerDelegate)
        return;
    const QVariant stored = mPropertyhandlerDelegate->propertyForKey(kFontAlignmentKey);
    // A missing alignment counts as 0, the left cell. A stored -1 depends on the display type:
    // circular text lights cell 2, the right one, and other text lights cell 0. The stored -1
    // itself is not changed here.
    int alignment = stored.isValid() ? stored.toInt() : 0;
    if (alignment == -1)
        alignment =
            mPropertyhandlerDelegate->propertyForKey(kTextDisplayTypeKey).toInt() == kCircularText ? 2 : 0;
    if (QAbstractButton *cell = mTextAlignmentControl->button(alignment)) {
        const QSignalBlocker blocker(mTextAlignmentControl);
        cell->setChecked(true);
    }
}

void RKTextCustomPropertyViewHandler::validatePropertyControls(bool enabled)
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{mTextFontPopUpButton, mFontWeightButton, mFontSizeButton,
                                          mFntSizeEditField, mFontSizeSliderControl, mColorPicker})
        control->setEnabled(enabled);
    for (QButtonGroup *group : {mTextAlignmentControl, mTextStyleSegmentControl})
        for (QAbstractButton *cell : group->buttons())
            cell->setEnabled(enabled);
}

void RKTextCustomPropertyViewHandler::selectCellWithStyle(int64_t style)
{
    for (QAbstractButton *cell : mTextStyleSegmentControl->buttons()) {
        const int64_t tag = mTextStyleSegmentControl->id(cell);
        // A cell lights only if all the bits of its tag are in the style. setChecked() does not
        // raise idClicked, so chooseStyle() is not entered from here.
        cell->setChecked((style & tag) == tag);
    }
    updateActiveStyles();
}

// Combines the ids of the checked cells by OR; with underline and shadow on, the result is
// kTextStyleUnderline | kTextStyleShadow, and with none on it is 0.
int64_t RKTextCustomPropertyViewHandler::selectedTextStyle() const
{
    int64_t style = 0;
    for (QAbstractButton *cell : mTextStyleSegmentControl->buttons())
        if (cell->isChecked())
            style |= mTextStyleSegmentControl->id(cell);
    return style;
}

void RKTextCustomPropertyViewHandler::updateActiveStyles()
{
    int on = 0;
    for (QAbstractButton *cell : mTextStyleSegmentControl->buttons())
        on += cell->isChecked() ? 1 : 0;
    // The label appears only while a style is on; with three cells checked its text begins with
    // "(3 ".
    mActiveStyles->setVisible(on > 0);
    if (on > 0)
        mActiveStyles->setText(
            QStringLiteral("(%1 %2)").arg(on).arg(platform::localized(QStringLiteral("active"))));
}

void RKTextCustomPropertyViewHandler::changeFont()
{
    const QString family = mTextFontPopUpButton->currentText();
    // The old face belongs to the old family, so the list is rebuilt and its first face taken
    // before any traits are looked up.
    updateFontSizeMenuForFont(family);
    mFontWeightButton->setCurrentIndex(0);
    tell(QVariant::fromValue(qint64(mActiveFontTypeFaces.value(mFontWeightButton->currentText()))),
         kFontWeight);
    // The name follows the weight, so a delegate that reacts to the new family has already been
    // told the traits that go with it.
    tell(family, kFontNameKey);
}

void RKTextCustomPropertyViewHandler::changeFontWeight()
{
    tell(QVariant::fromValue(qint64(mActiveFontTypeFaces.value(mFontWeightButton->currentText()))),
         kFontWeight);
}

// Runs for each value the slider passes through. It updates the pop-up and the field but leaves
// the slider alone, since the slider is where the size came from.
void RKTextCustomPropertyViewHandler::changeFontSize(int size)
{
    tell(size, kFontSizeKey);
    const QSignalBlocker sizes(mFontSizeButton);
    mFontSizeButton->setCurrentIndex(mFontSizeButton->findText(QString::number(size)));
    mFntSizeEditField->setText(QString::number(size));
}

void RKTextCustomPropertyViewHandler::changeFontSizeUsingTextField()
{
    bool number = false;
    const int typed = mFntSizeEditField->text().toInt(&number);
    // Text that is no number, such as the "--" of differing sizes or an empty field, changes
    // nothing.
    if (!number)
        return;
    // A typed size keeps to the slider's range: no text is laid out at 0 or 100,000 points.
    const int size = std::clamp(typed, kMinimumFontSize, kMaximumFontSize);
    tell(size, kFontSizeKey);
    // Writes the clamped number back into the field. The slider moves with its signals blocked, so
    // the size is not told a second time through changeFontSize().
    showSize(size);
}

void RKTextCustomPropertyViewHandler::changeFontSizeUsingStepper(int index)
{
    const int size = mFontSizeButton->itemText(index).toInt();
    tell(size, kFontSizeKey);
    showSize(size);
}

void RKTextCustomPropertyViewHandler::changeAlignment(int tag)
{
    const QVariant stored =
        mPropertyhandlerDelegate ? mPropertyhandlerDelegate->propertyForKey(kFontAlignmentKey) : QVariant();
    // Choosing the stored alignment again tells nothing. The comparison uses the stored value and
    // not the lit cell: with -1 stored and the left cell lit, a click on left still writes 0.
    if (stored.isValid() && stored.toInt() == tag)
        return;
    tell(tag, kFontAlignmentKey);
    // Reads the alignment back from the delegate, so the cells show what it now holds and not
    // merely what was clicked.
    updateTextAlignmentUI();
}

void RKTextCustomPropertyViewHandler::chooseColor(const platform::Color &colour)
{
    // The underline and the strike-through line take the text's colour.
    const QVariant value = QVariant::fromValue(colour);
    tell(value, kTextUnderLineColorKey);
    tell(value, kTextStrikeColorKey);
    tell(value, kTextColorKey);
    mColorPicker->setColor(colour);
}

// Handles a click on one style cell, which Qt has already toggled by then. It settles the
// outlines, takes the resulting mask, tells the values that belong to the clicked style and tells
// the mask last. With underline and the white outline on, clicking the black outline leaves
// underline and black.
void RKTextCustomPropertyViewHandler::chooseStyle(int tag)
{
    const auto current = [this](const QString &key) {
        return mPropertyhandlerDelegate ? mPropertyhandlerDelegate->propertyForKey(key) : QVariant();
    };
    QAbstractButton *cell = mTextStyleSegmentControl->button(tag);
    const bool on = cell && cell->isChecked();
    // The two outlines exclude each other.
    if (on && (tag == kTextStyleOutline || tag == kTextStyleOutlineAlternate))
        mTextStyleSegmentControl
            ->button(tag == kTextStyleOutline ? kTextStyleOutlineAlternate : kTextStyleOutline)
            ->setChecked(false);
    // Taken before the owner hears anything: what it is told may show its style in these cells again.
    const int64_t style = selectedTextStyle();
    // These values are told whether the click switched the cell on or off, and they come before
    // the mask, so the delegate has heard the style's colours by the time it hears of the style.
    switch (tag) {
    case kTextStyleUnderline:
        // If the delegate has no text colour, the value is invalid and tell() drops it.
        tell(current(kTextColorKey), kTextUnderLineColorKey);
        break;
    case kTextStyleStrikeThrough:
        tell(current(kTextColorKey), kTextStrikeColorKey);
        break;
    case kTextStyleOutline:
        tell(QVariant::fromValue(platform::Color::whiteColor()), kTextStrokeColorKey);
        break;
    case kTextStyleOutlineAlternate:
        tell(QVariant::fromValue(platform::Color::blackColor()), kTextStrokeColorKey);
        break;
    case kTextStyleShadow:
        // Hands the delegate its own current shadow values again, leaving out those it does not
        // have.
        for (const QString &key : {kTextShadowColorKey, kTextShadowBlurkey, kTextShadowHorizontalOffsetKey,
                                   kTextShadowVerticalOffsetKey})
            tell(current(key), key);
        break;
    default:
        break;
    }
    tell(QVariant::fromValue(qint64(style)), kTextStyleKey);
    // Sets the cells from the mask taken earlier, in case the delegate's reactions changed them,
    // and brings the count of active styles up to date.
    selectCellWithStyle(style);
}
