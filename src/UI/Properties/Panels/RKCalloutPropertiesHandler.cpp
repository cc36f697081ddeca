#include "UI/Properties/Panels/RKCalloutPropertiesHandler.h"

#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"
#include "UI/Properties/Panels/RKPanelView.h"

namespace {

using Control = RKPanelField::Control;

const QString kDictionaryName = QStringLiteral("mCalloutPropertiesDict");
constexpr int kNoFill = 4;
constexpr int kBangCallout = 6;
constexpr int kPowCallout = 7;

QList<RKPanelField> calloutFields()
{
    RKPanelField fill = RKPanelField::make(kFillStyleKey, Control::PopUp, QStringLiteral("Fill:"));
    fill.choices = {{0, QStringLiteral("Radial")},
                    {2, QStringLiteral("Solid")},
                    {3, QStringLiteral("Glossy")},
                    {kNoFill, QStringLiteral("None")}};
    RKPanelField solid = RKPanelField::make(kSolidColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    solid.shownByKey = kFillStyleKey;
    solid.shownForValues = {2, 3};
    RKPanelField first = RKPanelField::make(kFirstColorKey, Control::ColorWell, QStringLiteral("From:"));
    first.shownByKey = kFillStyleKey;
    first.shownForValues = {0};
    RKPanelField ratio = RKPanelField::make(kColorMixtureRatioKey, Control::Slider, QStringLiteral("Blend:"));
    ratio.minimum = 0;
    ratio.maximum = 100;
    ratio.step = 0.01;
    ratio.shownByKey = kFillStyleKey;
    ratio.shownForValues = {0};
    RKPanelField second = RKPanelField::make(kSecondColorKey, Control::ColorWell, QStringLiteral("To:"));
    second.shownByKey = kFillStyleKey;
    second.shownForValues = {0};
    QList<RKPanelField> fields =
        RKLinePropertiesHandler::strokeFields(kCalloutKey,
                                              {{0, QStringLiteral("RectangleCallout")},
                                               {1, QStringLiteral("CircularCallout")},
                                               {2, QStringLiteral("CloudDottedCallout")},
                                               {3, QStringLiteral("CircularDottedCallout")},
                                               {4, QStringLiteral("CloudCallout")},
                                               {5, QStringLiteral("SharpEdgedCallout")},
                                               {6, QStringLiteral("BangCallout")},
                                               {7, QStringLiteral("PowCallout")}},
                                              {fill, solid, first, ratio, second});
    // A width of 0 is no stroke: the colour and dash follow it. The eight kinds stand in rows of three,
    // so that all of them fit in the palette's column.
    for (RKPanelField &field : fields) {
        if (field.key == kCalloutKey)
            field.columns = 3;
        if (field.key == kStrokeWidthKey)
            field.minimum = 0;
        if (field.key == kStrokeColorKey || field.key == kStrokeStyleKey)
            field.enabledByKey = kStrokeWidthKey;
    }
    return fields;
}

} // namespace

RKCalloutPropertiesHandler::RKCalloutPropertiesHandler()
    : RKShadowPropertiesHandler(QStringLiteral("RKCalloutPropertiesHandler"), kDictionaryName,
                                calloutFields())
{
    setProperties();
}

QStringList RKCalloutPropertiesHandler::bindableKeyPaths() const
{
    QStringList paths = RKShadowPropertiesHandler::bindableKeyPaths().mid(0, 5);
    for (const QString &key :
         {kCalloutKey, kFillStyleKey, kStyleKey, kSolidColorKey, kFirstColorKey, kSecondColorKey,
          kColorMixtureRatioKey, kStrokeKey, kStrokeWidthKey, kStrokeColorKey, kStrokeStyleKey, kShadowKey})
        paths << kDictionaryName + QLatin1Char('.') + key;
    return paths + RKTextCustomPropertyViewHandler::bindableKeyPathsForPrefix(kDictionaryName);
}

QWidget *RKCalloutPropertiesHandler::propertiesView()
{
    QWidget *view = RKShadowPropertiesHandler::propertiesView();
    if (!mTextPropertyHandelr) {
        mTextPropertyHandelr = RKTextCustomPropertyViewHandler::addTo(view, this, propertiesDict());
        validateSubControlsForCallout();
    }
    return view;
}

bool RKCalloutPropertiesHandler::isPictureKind() const
{
    const int kind = styleValue(kCalloutKey).toInt();
    return kind == kBangCallout || kind == kPowCallout;
}

void RKCalloutPropertiesHandler::updateView()
{
    RKShadowPropertiesHandler::updateView();
    if (mTextPropertyHandelr && !isPictureKind())
        mTextPropertyHandelr->updateViewWithPropeties(propertiesDict());
    validateSubControlsForCallout();
}

void RKCalloutPropertiesHandler::validatePropertyControls(bool enabled)
{
    RKShadowPropertiesHandler::validatePropertyControls(enabled);
    if (mTextPropertyHandelr)
        mTextPropertyHandelr->validatePropertyControls(enabled);
    validateSubControlsForCallout();
}

void RKCalloutPropertiesHandler::validateSubControlsForCallout()
{
    RKPanelView *view = panelView();
    if (!view || !mTextPropertyHandelr)
        return;
    const bool picture = isPictureKind();
    mTextPropertyHandelr->setVisible(!picture);
    if (!picture)
        return;
    for (const RKPanelField &field : fields())
        if (field.key != kCalloutKey)
            view->control(field.key)->setEnabled(false);
}

bool RKCalloutPropertiesHandler::takesChange(const QString &key, const QVariant &value) const
{
    return RKShadowPropertiesHandler::takesChange(key, value) ||
           RKTextCustomPropertyViewHandler::isTextKey(key);
}

void RKCalloutPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    RKShadowPropertiesHandler::controlChanged(key, value);
    if (key == kFillStyleKey) {
        // "None" switches the fill off; any other style on. The colour controls follow the style.
        write(kStyleKey, value.toInt() == kNoFill ? 0 : 1);
        updateView();
    } else if (key == kStrokeWidthKey) {
        write(kStrokeKey, value.toInt() != 0);
    } else if (key == kCalloutKey) {
        // The drawing cursor shows the new kind.
        if (RKCursorController *cursors = RKEngine::sharedEngine()->cursorManager())
            cursors->setAsCurrentCursor();
    }
}

void ravikRegisterRKCalloutPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKCalloutPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKCalloutPropertiesHandler>());
    });
}
