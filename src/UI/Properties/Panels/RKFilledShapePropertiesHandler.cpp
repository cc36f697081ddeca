/*
 * Builds the panel of the filled shapes from the line panel's stroke fields with the fill rows
 * added, and sets a text section beneath them. A changed control arrives in controlChanged, which
 * also writes the on/off entries that follow from the fill style and the stroke width. Refreshing
 * and enabling both end in validateTextSection, so the kind on show has the last word on what is
 * visible. The key paths are positional, shadow first and text last, and bindableKeyPathsForObject
 * relies on that order to cut off the tail.
 */
#include "UI/Properties/Panels/RKFilledShapePropertiesHandler.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"
#include "UI/Properties/Panels/RKPanelView.h"

namespace {

using Control = RKPanelField::Control;

// The fill style value that controlChanged turns into a switched-off fill; the choices a subclass
// passes in have to use the same number for it.
constexpr int kNoFill = 4;

QList<RKPanelField> fieldsFor(const QString &kindKey, const QList<std::pair<int, QString>> &kinds,
                              const RKFilledShapePropertiesHandler::FillStyles &fills, int kindColumns)
{
    RKPanelField fill = RKPanelField::make(kFillStyleKey, Control::PopUp, QStringLiteral("Fill:"));
    fill.choices = fills.choices;
    // Each fill style shows its own colour controls.
    const auto colourRow = [](const QString &key, Control control, const QString &title,
                              const QList<int> &styles) {
        RKPanelField row = RKPanelField::make(key, control, title);
        // Ties the row to the chosen fill style, so a style listed in neither singleColour nor
        // twoColours shows no colour row.
        row.shownByKey = kFillStyleKey;
        row.shownForValues = styles;
        return row;
    };
    RKPanelField ratio =
        colourRow(kColorMixtureRatioKey, Control::Slider, QStringLiteral("Blend:"), fills.twoColours);
    ratio.minimum = 0;
    ratio.maximum = 100;
    ratio.step = 0.01;
    QList<RKPanelField> fields = RKLinePropertiesHandler::strokeFields(
        kindKey, kinds,
        {fill, colourRow(kSolidColorKey, Control::ColorWell, QStringLiteral("Colour:"), fills.singleColour),
         colourRow(kFirstColorKey, Control::ColorWell, QStringLiteral("From:"), fills.twoColours), ratio,
         colourRow(kSecondColorKey, Control::ColorWell, QStringLiteral("To:"), fills.twoColours)});
    // A width of 0 is no stroke: the colour and dash follow it.
    for (RKPanelField &field : fields) {
        if (field.key == kindKey)
            field.columns = kindColumns;
        if (field.key == kStrokeWidthKey)
            field.minimum = 0;
        if (field.key == kStrokeColorKey || field.key == kStrokeStyleKey)
            field.enabledByKey = kStrokeWidthKey;
    }
    return fields;
}

} // namespace

// Base classes are initialised before members, so fieldsFor still reads kindKey intact before it
// is moved into mKindKey.
RKFilledShapePropertiesHandler::RKFilledShapePropertiesHandler(QString className, QString dictionaryName,
                                                               QString kindKey,
                                                               const QList<std::pair<int, QString>> &kinds,
                                                               const FillStyles &fills, int kindColumns)
    : RKShadowPropertiesHandler(std::move(className), std::move(dictionaryName),
                                fieldsFor(kindKey, kinds, fills, kindColumns)),
      mKindKey(std::move(kindKey))
{
    followFontSizeOfBoundAnnotation();
}

QStringList RKFilledShapePropertiesHandler::keyPathsWith(const QStringList &keys) const
{
    // Counts on the base list starting with the five shadow paths; a path put before or among them
    // there would change what this cut takes.
    QStringList paths = RKShadowPropertiesHandler::bindableKeyPaths().mid(0, 5);
    for (const QString &key : keys)
        paths << propertyDictionaryName() + QLatin1Char('.') + key;
    return paths + RKTextCustomPropertyViewHandler::bindableKeyPathsForPrefix(propertyDictionaryName());
}

std::optional<QStringList>
RKFilledShapePropertiesHandler::bindableKeyPathsForObject(const RKBindable *counterpart) const
{
    const QStringList paths = bindableKeyPaths();
    const qsizetype textPaths = RKTextCustomPropertyViewHandler::bindableKeyPathsForPrefix(QString()).size();
    // With 20 paths, 6 of them for the text, a counterpart with 14 paths or fewer is given the
    // first 14. One with 15 or more, or no counterpart at all, gets nullopt.
    if (counterpart && counterpart->bindableKeyPaths().size() <= paths.size() - textPaths)
        return paths.mid(0, paths.size() - textPaths);
    return std::nullopt;
}

QWidget *RKFilledShapePropertiesHandler::propertiesView()
{
    QWidget *view = RKShadowPropertiesHandler::propertiesView();
    // The section is added once per view. The pointer is a QPointer, so it turns null if the
    // section is destroyed and the next call adds a new one.
    if (!mTextPropertyHandelr) {
        mTextPropertyHandelr = RKTextCustomPropertyViewHandler::addTo(view, this, propertiesDict());
        validateTextSection();
    }
    return view;
}

void RKFilledShapePropertiesHandler::updateView()
{
    RKShadowPropertiesHandler::updateView();
    if (mTextPropertyHandelr && kindHasText())
        mTextPropertyHandelr->updateViewWithPropeties(propertiesDict());
    validateTextSection();
}

void RKFilledShapePropertiesHandler::validatePropertyControls(bool enabled)
{
    RKShadowPropertiesHandler::validatePropertyControls(enabled);
    if (mTextPropertyHandelr)
        mTextPropertyHandelr->validatePropertyControls(enabled);
    validateTextSection();
}

void RKFilledShapePropertiesHandler::validateTextSection()
{
    // Refreshing and enabling can come before propertiesView has built anything to show or hide.
    if (!panelView() || !mTextPropertyHandelr)
        return;
    mTextPropertyHandelr->setVisible(kindHasText());
    validateKindControls();
}

bool RKFilledShapePropertiesHandler::takesChange(const QString &key, const QVariant &value) const
{
    return RKShadowPropertiesHandler::takesChange(key, value) ||
           RKTextCustomPropertyViewHandler::isTextKey(key);
}

void RKFilledShapePropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // The base class deals with the change first; the entries written below are derived from it.
    RKShadowPropertiesHandler::controlChanged(key, value);
    if (key == kFillStyleKey) {
        // "None" switches the fill off; any other style on. The colour controls follow the style.
        write(kStyleKey, value.toInt() == kNoFill ? 0 : 1);
        updateView();
    } else if (key == kStrokeWidthKey) {
        // Keeps the stroke switch in step with the width: 0 writes false, 3 writes true.
        write(kStrokeKey, value.toInt() != 0);
    } else if (key == mKindKey) {
        // The drawing cursor shows the new kind.
        RKLinePropertiesHandler::kindChanged();
    }
}
