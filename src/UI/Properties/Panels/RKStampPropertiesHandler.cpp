#include "UI/Properties/Panels/RKStampPropertiesHandler.h"

#include "Engine/DrawableObjects/RKStampObject.h"
#include "Engine/RKEngineClassRegistry.h"

namespace {

using Control = RKPanelField::Control;

QList<RKPanelField> stampFields()
{
    RKPanelField stamp = RKPanelField::make(kStampTypeKey, Control::PopUp, QStringLiteral("Stamp:"));
    for (int type = 0; type < 18; ++type)
        stamp.choices.append({type, RKStampObject::templateNameForType(type)});
    RKPanelField colour = RKPanelField::make(kSolidColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    return {stamp, colour};
}

} // namespace

RKStampPropertiesHandler::RKStampPropertiesHandler()
    : RKPanel(QStringLiteral("RKStampPropertiesHandler"), QStringLiteral("mStampPropertiesDict"),
              stampFields())
{
    setProperties();
}

void ravikRegisterRKStampPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKStampPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKStampPropertiesHandler>());
    });
}
