/*
 * Runs one panel for several selected annotations. A selection enters through showSelection, which
 * gathers section bits, tool ids and locks; commonPropViewTags turns these into mPanels and
 * mLocks, two lists kept index for index, and decides which sections show. An edit enters through
 * controlChanged, where each annotation's own tool panel translates it into writes that are then
 * set on the unlocked annotations. updateCommonPropertyControls goes the other way and reads the
 * tool panels back into the controls. These paths end with the verifier, which puts the mixed
 * display over values that differ.
 */
#include "UI/Properties/Panels/RKCommonPropertiesHandler.h"

#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/RKEngine.h"
#include "Engine/RKTool.h"
#include "Platform/Foundation/Localization.h"
#include "UI/Properties/Panels/RKBlurPropertiesHandler.h"
#include "UI/Properties/Panels/RKCommonPropertiesVerifier.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"
#include "UI/Properties/Panels/RKShadowWindowController.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"

#include <QComboBox>
#include <QHash>
#include <QSlider>
#include <map>
#include <typeindex>
#include <utility>

namespace {

using Control = RKPanelField::Control;
using Section = RKCommonPropertiesHandler::Section;

// Tags of the fill pop-up's entries; radial (0) and solid (2) are written as plain numbers below.
// Entries are found by tag and not by index, because updateFillStyleOptions removes and inserts
// some of them.
constexpr int kLinearFill = 1;
constexpr int kGlossyFill = 3;
constexpr int kNoFill = 4;

// The sections value is a mask, so a field can belong to several sections. The fields are not
// bindable because a change here goes to many objects, which controlChanged sets one by one.
RKPanelField sectionField(const QString &key, Control control, const QString &title, qint64 sections)
{
    RKPanelField field = RKPanelField::make(key, control, title);
    field.sections = sections;
    field.bindable = false;
    return field;
}

// The keys must be the ones the tool panels use: updateCommonPropertyControls copies a panel's
// value only where the key is the same.
QList<RKPanelField> commonFields()
{
    RKPanelField fill =
        sectionField(kFillStyleKey, Control::PopUp, QStringLiteral("Fill:"), Section::FillStyle);
    fill.choices = {{0, QStringLiteral("Radial")},
                    {kLinearFill, platform::localized(QStringLiteral("Linear Gradient"))},
                    {2, QStringLiteral("Solid")},
                    {kGlossyFill, platform::localized(QStringLiteral("Glossy"))},
                    {kNoFill, QStringLiteral("None")}};
    RKPanelField ratio =
        sectionField(kColorMixtureRatioKey, Control::Slider, QStringLiteral("Blend:"), Section::DoubleColour);
    // With a step of 0.01 the top position, 100, stands for a ratio of 1, so the 0.5 in
    // storedStyle lies at position 50.
    ratio.maximum = 100;
    ratio.step = 0.01;
    RKPanelField width =
        sectionField(kStrokeWidthKey, Control::Slider, QStringLiteral("Thickness:"), Section::Stroke);
    // Only a starting value: the verifier lowers the slider's minimum to 0 when the selected
    // strokes may all be switched off.
    width.minimum = 1;
    width.maximum = 50;
    width.unitKey = QStringLiteral("PIXEL");
    RKPanelField colour =
        sectionField(kStrokeColorKey, Control::ColorWell, QStringLiteral("Colour:"), Section::Stroke);
    // Ties the colour to the stroke width, as the style pop-up below is; the verifier likewise
    // disables both for a shared width of 0.
    colour.enabledByKey = kStrokeWidthKey;
    RKPanelField style =
        sectionField(kStrokeStyleKey, Control::PopUp, QStringLiteral("Stroke:"), Section::StrokeStyle);
    style.choices = {
        {0, QStringLiteral("Solid")}, {1, QStringLiteral("Dashed")}, {2, QStringLiteral("Dotted")}};
    style.enabledByKey = kStrokeWidthKey;
    RKPanelField blur = sectionField(kBlurTypeKey, Control::PopUp, QStringLiteral("Blur:"), Section::Blur);
    blur.choices = RKBlurPropertiesHandler::blurTypeChoices();
    RKPanelField intensity =
        sectionField(kBlurIntensityKey, Control::Slider, QStringLiteral("Intensity:"), Section::Blur);
    intensity.minimum = 1;
    intensity.maximum = 50;
    RKPanelField customise = RKShadowPropertiesHandler::customiseField();
    // Only the section is set here. Its key, unlike the others, must not be written as a style
    // value, so controlChanged deals with kShadowCustomiseKey before anything else.
    customise.sections = Section::Shadow;
    const auto radius = [](const QString &key, const QString &title) {
        RKPanelField field = sectionField(key, Control::Slider, title, Section::TextRadii);
        field.minimum = 10;
        field.maximum = 100;
        // The fraction is cut off, not rounded: 49.9 shows as 49%.
        field.valueText = [](double value) { return QString::number(int(value)) + QLatin1Char('%'); };
        return field;
    };
    // The solid colour well answers to either of two bits, 0x2 or 0x100. A stamp's colour
    // therefore stays visible when setColourSectionsFor clears SingleColour.
    return {fill,
            sectionField(kSolidColorKey, Control::ColorWell, QStringLiteral("Colour:"),
                         Section::SingleColour | Section::StampColour),
            sectionField(kFirstColorKey, Control::ColorWell, QStringLiteral("From:"), Section::DoubleColour),
            ratio,
            sectionField(kSecondColorKey, Control::ColorWell, QStringLiteral("To:"), Section::DoubleColour),
            width,
            colour,
            style,
            sectionField(kDoubleEndedKey, Control::CheckBox, QStringLiteral("Double-ended"),
                         Section::DoubleEnded),
            blur,
            intensity,
            sectionField(kShadowKey, Control::CheckBox, QStringLiteral("Shadow"), Section::Shadow),
            customise,
            radius(kFontXRadiusKey, QStringLiteral("Width:")),
            radius(kFontYRadiusKey, QStringLiteral("Height:"))};
}

} // namespace

// Created on the first call and never deleted, so no destructor runs while the program's static
// objects are torn down.
RKCommonPropertiesHandler &RKCommonPropertiesHandler::sharedCommonPropertiesHandler()
{
    static RKCommonPropertiesHandler *panel = new RKCommonPropertiesHandler;
    return *panel;
}

RKCommonPropertiesHandler::RKCommonPropertiesHandler()
    : RKPanel(QStringLiteral("RKCommonPropertiesHandler"), QStringLiteral("mCommonPropertiesDict"),
              commonFields())
{
    setProperties();
    // The callback holds a bare this, which is sound only because the single instance lives until
    // the program ends.
    RKEngine::sharedEngine()->setCommonPropertyControlsUpdater([this] { updateCommonPropertyControls(); });
}

void RKCommonPropertiesHandler::updateCommonPropertyControls()
{
    // Starting from the panel's own values keeps those that no tool panel answers for.
    QVariantMap common = propertiesDict();
    QList<RKPanel *> seen;
    for (RKPanel *panel : std::as_const(mPanels)) {
        // mPanels has one entry per annotation, so three arrows list the same panel three times;
        // it is read once.
        if (seen.contains(panel))
            continue;
        seen << panel;
        // A later panel's value stands over an earlier one's; the verifier sorts out what differs.
        const QVariantMap style = panel->propertiesDict();
        // Only keys with a field here are taken over. Text values have none and are handled by
        // checkTextProperties at the end.
        for (const RKPanelField &field : fields())
            if (style.contains(field.key) && field.control != Control::Button)
                common.insert(field.key, style.value(field.key));
    }
    setValueForKey(common, propertyDictionaryName());
    setColourSectionsFor(common.value(kFillStyleKey).toInt());
    const RKAnnotationList selected = RKEngine::sharedEngine()->selectedObjects();
    RKCommonPropertiesVerifier::checkIfAllPropAreEqualAndUpdate(*this, selected);
    checkTextProperties(selected);
}

// Can be called again and again: the text section is added only while mTextSection is null. As a
// QPointer it goes back to null if the widget is destroyed, and the next call then adds a new one.
QWidget *RKCommonPropertiesHandler::propertiesView()
{
    QWidget *view = RKPanel::propertiesView();
    if (!mTextSection) {
        mTextSection = RKTextCustomPropertyViewHandler::addTo(view, this, propertiesDict());
        mTextSection->setVisible((mViewTags & Section::Text) != 0);
    }
    return view;
}

// The text section is no RKPanelField, so the base class does not reach it and it must be switched
// separately.
void RKCommonPropertiesHandler::validatePropertyControls(bool enabled)
{
    RKPanel::validatePropertyControls(enabled);
    if (mTextSection)
        mTextSection->validatePropertyControls(enabled);
}

// The text section's way into controlChanged, with the arguments swapped. An invalid variant means
// there is no value to apply and is dropped.
void RKCommonPropertiesHandler::updateProperty(const QVariant &value, const QString &key)
{
    if (value.isValid())
        controlChanged(key, value);
}

// Does nothing while the Text bit is off or the section has not been built.
void RKCommonPropertiesHandler::checkTextProperties(const QList<std::shared_ptr<RKDrawableObject>> &selected)
{
    if (mTextSection && (mViewTags & Section::Text))
        mTextSection->checkForTextCommonProperties(selected);
}

// The font and text entries have no field in commonFields; they serve the text section, which gets
// them through propertiesDict and propertyForKey.
QVariantMap RKCommonPropertiesHandler::storedStyle() const
{
    // What the controls show before any selection has been read; never stored.
    return {{kFillStyleKey, 2},
            {kSolidColorKey, QVariant::fromValue(platform::Color::whiteColor())},
            {kFirstColorKey, QVariant::fromValue(platform::Color::whiteColor())},
            {kColorMixtureRatioKey, 0.5},
            {kSecondColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(0.33, 0.33, 0.33))},
            {kStrokeColorKey, QVariant::fromValue(platform::Color::blackColor())},
            {kStrokeWidthKey, 1},
            {kStrokeStyleKey, 0},
            {kShadowKey, true},
            {kDoubleEndedKey, false},
            {kBlurTypeKey, 0},
            {kBlurIntensityKey, 20},
            {kFontXRadiusKey, 50},
            {kFontYRadiusKey, 50},
            {kFontNameKey, QStringLiteral("DejaVu Sans")},
            {kFontSizeKey, 24},
            {kFontWeight, 0},
            {kFontAlignmentKey, 0},
            {kTextStyleKey, 0},
            {kTextColorKey, QVariant::fromValue(platform::Color::blackColor())}};
}

// The order of steps matters: the panels and locks come first, since the fill options, the enabled
// state and the shadow window are all worked out from them.
void RKCommonPropertiesHandler::commonPropViewTags(qint64 tags, const QStringList &toolIds,
                                                   const QList<bool> &locks)
{
    mPanels.clear();
    mLocks.clear();
    const auto tools = RKEngine::sharedEngine()->getTools();
    for (qsizetype i = 0; i < toolIds.size(); ++i) {
        const auto tool = tools.value(toolIds.at(i));
        // An annotation whose tool has no panel takes no change.
        if (auto *panel = tool ? dynamic_cast<RKPanel *>(tool->getPropertiesController().get()) : nullptr) {
            mPanels << panel;
            // Appended together with the panel, so both lists keep the same length. A lock missing
            // from a shorter list counts as unlocked.
            mLocks << locks.value(i, false);
        }
    }
    // A fill style chosen for an earlier selection says nothing about this one.
    write(kFillStyleKey, 2);
    // Called for its effect: it builds the view and the text section, which the next two calls
    // need in order to change anything.
    propertiesView();
    updateFillStyleOptions();
    setDisplayedViewsTags(tags);
    validateIfAllAnnotationsIsLocked();
    // The shadow window edits the shadows of exactly the unlocked ones.
    const QList<RKPanel *> unlocked = unlockedPanels();
    RKShadowWindowController::shadowWindowController().applyShadowForMultipleAnnotations(
        QList<RKPropertiesHandler *>(unlocked.cbegin(), unlocked.cend()));
}

// Bits are combined with OR, so 0x9 and 0x48 give 0x49: fill style, stroke and shadow all show
// though no annotation has all three. With no usable annotation the set-up still runs on empty
// lists, which hides the sections and disables the controls.
bool RKCommonPropertiesHandler::showSelection(const QList<std::shared_ptr<RKDrawableObject>> &selected)
{
    qint64 tags = 0;
    QStringList toolIds;
    QList<bool> locks;
    QList<std::shared_ptr<RKDrawableObject>> withTool;
    for (const auto &annotation : selected) {
        if (!annotation || annotation->toolId().isEmpty())
            continue;
        tags |= annotation->objectStyleTags();
        toolIds << annotation->toolId();
        locks << annotation->isLocked();
        withTool << annotation;
    }
    commonPropViewTags(tags, toolIds, locks);
    if (withTool.isEmpty())
        return false;
    // Must follow the set-up, because the verifier reads the displayed tags and the locks stored
    // there.
    RKCommonPropertiesVerifier::checkIfAllPropAreEqualAndUpdate(*this, withTool);
    checkTextProperties(withTool);
    return true;
}

void RKCommonPropertiesHandler::setDisplayedViewsTags(qint64 tags)
{
    // Stored even when there is no view yet; propertiesView uses the Text bit when it adds the
    // text section later.
    mViewTags = tags;
    if (panelView())
        panelView()->setSections(tags);
    if (mTextSection)
        mTextSection->setVisible((tags & Section::Text) != 0);
}

// A panel counts as soon as one of its annotations is unlocked, and is listed once. Entries A
// locked, A unlocked, B unlocked give A, B.
QList<RKPanel *> RKCommonPropertiesHandler::unlockedPanels() const
{
    QList<RKPanel *> unlocked;
    for (qsizetype i = 0; i < mPanels.size(); ++i)
        if (!mLocks.at(i) && !unlocked.contains(mPanels.at(i)))
            unlocked << mPanels.at(i);
    return unlocked;
}

// One unlocked entry is enough to enable the controls. An empty list contains no false, so an
// empty selection disables them.
void RKCommonPropertiesHandler::validateIfAllAnnotationsIsLocked()
{
    validatePropertyControls(mLocks.contains(false));
}

// Swaps the two colour bits and leaves the rest alone. Tags 0x41 become 0x43 for a solid fill,
// 0x45 for a linear gradient, and stay 0x41 for no fill.
void RKCommonPropertiesHandler::setColourSectionsFor(int fillStyle)
{
    qint64 tags = mViewTags;
    if (fillStyle == 2 || fillStyle == kGlossyFill)
        tags = (tags | Section::SingleColour) & ~qint64(Section::DoubleColour);
    else if (fillStyle == 0 || fillStyle == kLinearFill)
        tags = (tags | Section::DoubleColour) & ~qint64(Section::SingleColour);
    else if (fillStyle == kNoFill)
        tags &= ~qint64(Section::SingleColour | Section::DoubleColour);
    else
        return;
    setDisplayedViewsTags(tags);
}

void RKCommonPropertiesHandler::updateFillStyleOptions()
{
    auto *popUp = panelView() ? qobject_cast<QComboBox *>(panelView()->control(kFillStyleKey)) : nullptr;
    if (!popUp)
        return;
    bool shapes = false, callouts = false;
    for (const RKPanel *panel : std::as_const(mPanels)) {
        shapes = shapes || panel->className() == QLatin1String("RKShapePropertiesHandler");
        callouts = callouts || panel->className() == QLatin1String("RKCalloutPropertiesHandler");
    }
    // Removing or inserting entries can move the current index, and that signal would look like a
    // choice by the user.
    const QSignalBlocker blocker(popUp);
    // Does nothing when the entry is already as wanted, so it can run for every selection. A
    // negative position means just before the last entry, None: with Radial, Solid and None,
    // Glossy goes in at index 2.
    const auto place = [popUp](int tag, bool wanted, int before, const QString &title) {
        const int index = popUp->findData(tag);
        if (!wanted && index >= 0)
            popUp->removeItem(index);
        else if (wanted && index < 0)
            popUp->insertItem(before < 0 ? popUp->count() - 1 : before, title, tag);
    };
    // Shapes take the linear gradient, callouts the glossy fill; neither kind offers the other's.
    place(kLinearFill, shapes, 1, platform::localized(QStringLiteral("Linear Gradient")));
    // Glossy also stays when neither kind is selected. A selection with both kinds offers both
    // entries.
    place(kGlossyFill, callouts || !shapes, -1, platform::localized(QStringLiteral("Glossy")));
}

void RKCommonPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    if (key == RKShadowPropertiesHandler::kShadowCustomiseKey) {
        RKShadowWindowController &shadows = RKShadowWindowController::shadowWindowController();
        // The list is handed over again at each press, so the window opens on the panels that are
        // unlocked now.
        const QList<RKPanel *> unlocked = unlockedPanels();
        shadows.applyShadowForMultipleAnnotations(
            QList<RKPropertiesHandler *>(unlocked.cbegin(), unlocked.cend()));
        shadows.showShadowWindow();
        return;
    }
    write(key, value);
    if (key == kFillStyleKey)
        setColourSectionsFor(value.toInt());
    // Each panel makes the change once by its own rules (a shape's fill style also switches its fill on or
    // off); every unlocked annotation of that panel then takes what the panel wrote through its paired key
    // paths, and the annotation's setters record the undo. The pairing is a class's, so it is looked up once
    // per panel and kind of annotation.
    RKEngine *engine = RKEngine::sharedEngine();
    const auto tools = engine->getTools();
    const RKAnnotationList selected = engine->selectedObjects();
    // What each panel wrote for this change. Several annotations can share a panel, and
    // recordChange must run only once for it.
    QHash<RKPanel *, QList<std::pair<QString, QVariant>>> writesOfPanel;
    // An ordered map, because std::type_index offers the ordering that a pair used as its key
    // needs.
    std::map<std::pair<RKPanel *, std::type_index>, QStringList> pathsOfKind;
    for (const std::shared_ptr<RKDrawableObject> &annotation : selected) {
        if (!annotation || annotation->isLocked())
            continue;
        const auto tool = tools.value(annotation->toolId());
        auto *panel = tool ? dynamic_cast<RKPanel *>(tool->getPropertiesController().get()) : nullptr;
        if (!panel)
            continue;
        auto writes = writesOfPanel.find(panel);
        // A panel that does not take the key gets an empty list, which is remembered too, so its
        // other annotations are skipped without asking again.
        if (writes == writesOfPanel.end())
            writes = writesOfPanel.insert(panel, panel->takesChange(key, value)
                                                     ? panel->recordChange(key, value)
                                                     : QList<std::pair<QString, QVariant>>());
        if (writes->isEmpty())
            continue;
        // Through a reference typeid gives the annotation's actual class, so two classes served by
        // one panel keep separate path lists.
        const RKDrawableObject &object = *annotation;
        const std::pair<RKPanel *, std::type_index> kind{panel, std::type_index(typeid(object))};
        auto paths = pathsOfKind.find(kind);
        if (paths == pathsOfKind.end()) {
            // Runs parallel to the panel's writes: path i belongs to write i. An empty path means
            // this kind has no counterpart, and the loop below skips it.
            QStringList own;
            for (const auto &write : std::as_const(*writes))
                own << panel->pairedKeyPath(annotation.get(), write.first);
            paths = pathsOfKind.emplace(kind, own).first;
        }
        // A value it already has is not set again, as a binding would not: that would be an undo step
        // that changes nothing.
        for (qsizetype i = 0; i < writes->size(); ++i) {
            const QString &own = paths->second.at(i);
            const QVariant &written = writes->at(i).second;
            // With widths 3 and 5 and a new width of 5, only the first annotation is set.
            if (!own.isEmpty() && annotation->valueForKeyPath(own) != written)
                annotation->setValueForKeyPath(written, own);
        }
    }
    // Values that still differ show as mixed again.
    RKCommonPropertiesVerifier::checkIfAllPropAreEqualAndUpdate(*this, selected);
    checkTextProperties(selected);
}
