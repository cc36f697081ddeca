/*
 * Sets up the arrow tool's rows by giving the line panel's shared row builder three arrow kinds
 * and one extra check box. The double-ended state is read from and written to the panel's style,
 * and a change of kind is also passed on to RKLinePropertiesHandler::kindChanged().
 */
#include "UI/Properties/Panels/RKArrowPropertiesHandler.h"

#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/RKEngineClassRegistry.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"

namespace {

QList<RKPanelField> arrowFields()
{
    RKPanelField doubleEnded =
        RKPanelField::make(kDoubleEndedKey, RKPanelField::Control::CheckBox, QStringLiteral("Double-ended"));
    return RKLinePropertiesHandler::strokeFields(
        kArrowKey,
        {{0, QStringLiteral("Straight")}, {1, QStringLiteral("Curved")}, {2, QStringLiteral("Cornered")}},
        {doubleEnded});
}

} // namespace

RKArrowPropertiesHandler::RKArrowPropertiesHandler()
    : RKShadowPropertiesHandler(QStringLiteral("RKArrowPropertiesHandler"),
                                QStringLiteral("mArrowPropertiesDict"), arrowFields())
{
    setProperties();
}

void RKArrowPropertiesHandler::setDoubleEndedState(bool doubleEnded)
{
    write(kDoubleEndedKey, doubleEnded);
}

// Returns a value in every case: a style without this entry reads as false, not as an empty
// optional.
std::optional<bool> RKArrowPropertiesHandler::getDoubleEndedState() const
{
    return styleValue(kDoubleEndedKey).toBool();
}

void RKArrowPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // The base class takes the change before kindChanged() is called, so the call follows the
    // handling of the new kind.
    RKShadowPropertiesHandler::controlChanged(key, value);
    if (key == kArrowKey)
        RKLinePropertiesHandler::kindChanged();
}

void ravikRegisterRKArrowPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKArrowPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKArrowPropertiesHandler>());
    });
}
