/*
 * Describes the spray settings as a list of RKPanelField rows, which the constructor passes to
 * RKPanel with two name strings before it runs setProperties(). A changed control goes to RKPanel
 * first; a changed spray type then also makes the shared engine's cursor controller set its cursor
 * again. The register function enters a factory under the class's name, so the panel can be made
 * from that string.
 */
#include "UI/Properties/Panels/RKSprayPropertiesHandler.h"

#include "Engine/DrawableObjects/RKSprayObject.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "UI/Properties/Panels/RKShadowWindowController.h"

namespace {

using Control = RKPanelField::Control;

// The only type whose pictures take the panel's colour.
constexpr int kColouredSprayType = 4;

QString percentText(double value)
{
    // The cast drops the fraction instead of rounding, so 42.9 reads "42%".
    return QString::number(int(value)) + QLatin1Char('%');
}

QList<RKPanelField> sprayFields()
{
    static const char *const kCells[] = {
        "GrassSpray",  "StarsSpray", "FireSpray",     "HeartSpray",   "ColourHeartSpray",
        "BubbleSpray", "SkullSpray", "FlowerSpray",   "BalloonSpray", "ButterflySpray",
        "CandySpray",  "CloudSpray", "ConfettiSpray", "DiamondSpray", "FootprintSpray",
        "LeafSpray",   "MusicSpray", "PawSpray",      "SnowSpray",    "SparkleSpray",
        "CircleSpray",
    };
    RKPanelField type = RKPanelField::make(kSprayTypeKey, Control::KindMatrix, QStringLiteral("Spray:"));
    // A cell's tag is its index in kCells, so the order of the names decides the value of each
    // type. Moving "ColourHeartSpray" away from index 4 would part it from kColouredSprayType.
    for (int tag = 0; tag < int(std::size(kCells)); ++tag)
        type.choices.append({tag, QString::fromLatin1(kCells[tag])});
    type.columns = 5;
    type.chosenImageSuffix = QStringLiteral("_Selected");
    RKPanelField nozzle = RKPanelField::make(kSprayNozzleSizeKey, Control::Slider, QStringLiteral("Size:"));
    nozzle.minimum = 4;
    nozzle.maximum = 100;
    nozzle.unitKey = QStringLiteral("PIXEL");
    RKPanelField colour = RKPanelField::make(kSprayColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    colour.shownByKey = kSprayTypeKey;
    colour.shownForValues = {kColouredSprayType};
    RKPanelField flow = RKPanelField::make(kSprayFlowRateKey, Control::Slider, QStringLiteral("Flow:"));
    flow.minimum = 1;
    flow.maximum = 100;
    flow.valueText = percentText;
    RKPanelField spread = RKPanelField::make(kSpraySpreadRateKey, Control::Slider, QStringLiteral("Spread:"));
    spread.minimum = 0;
    spread.maximum = 100;
    spread.valueText = percentText;
    RKPanelField opacity = RKPanelField::make(kSprayOpacityKey, Control::Slider, QStringLiteral("Opacity:"));
    opacity.minimum = 0;
    opacity.maximum = 100;
    opacity.step = 0.01;
    // Shown as the shadow's opacity is: in hundredths, then cut to a whole percent.
    opacity.valueText = RKShadowWindowController::opacityText;
    QList<RKPanelField> fields{type, nozzle, colour, flow, spread, opacity};
    // Done over the finished list, so a row added to it is unbound without a line of its own.
    for (RKPanelField &field : fields)
        field.bindable = false;
    return fields;
}

} // namespace

RKSprayPropertiesHandler::RKSprayPropertiesHandler()
    : RKPanel(QStringLiteral("RKSprayPropertiesHandler"), QStringLiteral("mSprayPropertiesDict"),
              sprayFields())
{
    setProperties();
}

void RKSprayPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // The base handles the change before the cursor is touched, so that the cursor is not set
    // again ahead of the new type.
    RKPanel::controlChanged(key, value);
    // The tool's cursor shows the type.
    if (key == kSprayTypeKey)
        if (RKCursorController *cursors = RKEngine::sharedEngine()->cursorManager())
            cursors->setAsCurrentCursor();
}

void ravikRegisterRKSprayPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKSprayPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKSprayPropertiesHandler>());
    });
}
