#include "UI/Properties/Panels/RKShapePropertiesHandler.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"

namespace {

using Control = RKPanelField::Control;

const QString kDictionaryName = QStringLiteral("mShapePropertiesDict");
constexpr int kNoFill = 4;

QList<RKPanelField> shapeFields()
{
    RKPanelField fill = RKPanelField::make(kFillStyleKey, Control::PopUp, QStringLiteral("Fill:"));
    fill.choices = {{0, QStringLiteral("Radial")},
                    {1, QStringLiteral("Linear")},
                    {2, QStringLiteral("Solid")},
                    {kNoFill, QStringLiteral("None")}};
    // Each fill style shows its own colour controls.
    RKPanelField solid = RKPanelField::make(kSolidColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    solid.shownByKey = kFillStyleKey;
    solid.shownForValues = {2};
    RKPanelField first = RKPanelField::make(kFirstColorKey, Control::ColorWell, QStringLiteral("From:"));
    first.shownByKey = kFillStyleKey;
    first.shownForValues = {0, 1};
    RKPanelField ratio = RKPanelField::make(kColorMixtureRatioKey, Control::Slider, QStringLiteral("Blend:"));
    ratio.minimum = 0;
    ratio.maximum = 100;
    ratio.step = 0.01;
    ratio.shownByKey = kFillStyleKey;
    ratio.shownForValues = {0, 1};
    RKPanelField second = RKPanelField::make(kSecondColorKey, Control::ColorWell, QStringLiteral("To:"));
    second.shownByKey = kFillStyleKey;
    second.shownForValues = {0, 1};
    QList<RKPanelField> fields = RKLinePropertiesHandler::strokeFields(kShapeTypeKey,
                                                                       {{0, QStringLiteral("Square")},
                                                                        {1, QStringLiteral("RoundedSquare")},
                                                                        {2, QStringLiteral("Circle")},
                                                                        {3, QStringLiteral("Pentagon")},
                                                                        {4, QStringLiteral("Rhombus")},
                                                                        {5, QStringLiteral("Custom")},
                                                                        {6, QStringLiteral("Oval")},
                                                                        {7, QStringLiteral("Parallelogram")}},
                                                                       {fill, solid, first, ratio, second});
    // A shape's stroke may be off: width 0, and the colour and dash follow it.
    for (RKPanelField &field : fields) {
        if (field.key == kStrokeWidthKey)
            field.minimum = 0;
        if (field.key == kStrokeColorKey || field.key == kStrokeStyleKey)
            field.enabledByKey = kStrokeWidthKey;
    }
    return fields;
}

} // namespace

RKShapePropertiesHandler::RKShapePropertiesHandler()
    : RKShadowPropertiesHandler(QStringLiteral("RKShapePropertiesHandler"), kDictionaryName, shapeFields())
{
    setProperties();
}

QStringList RKShapePropertiesHandler::bindableKeyPaths() const
{
    QStringList paths = RKShadowPropertiesHandler::bindableKeyPaths().mid(0, 5);
    for (const QString &key :
         {kShapeTypeKey, kStyleKey, kFillStyleKey, kSolidColorKey, kFirstColorKey, kSecondColorKey, kColorMixtureRatioKey,
          kStrokeKey, kStrokeWidthKey, kStrokeColorKey, kStrokeStyleKey, kShadowKey})
        paths << kDictionaryName + QLatin1Char('.') + key;
    return paths;
}

void RKShapePropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    RKShadowPropertiesHandler::controlChanged(key, value);
    if (key == kFillStyleKey) {
        // "None" switches the fill off; any other style on. The colour controls follow the style.
        write(kStyleKey, value.toInt() == kNoFill ? 0 : 1);
        updateView();
    } else if (key == kStrokeWidthKey) {
        write(kStrokeKey, value.toInt() != 0);
    } else if (key == kShapeTypeKey) {
        // The drawing cursor shows the new kind.
        if (RKCursorController *cursors = RKEngine::sharedEngine()->cursorManager())
            cursors->setAsCurrentCursor();
    }
}

void ravikRegisterRKShapePropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKShapePropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKShapePropertiesHandler>());
    });
}
