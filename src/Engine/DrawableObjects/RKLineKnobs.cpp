#include "Engine/DrawableObjects/RKLineKnobs.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/RKKnob.h"
#include "Global Declarations/QuartzUtilities.h"

namespace RKLineKnobs {

QImage knobImageNamed(const QString &name)
{
    return GetCGImageNamed(name);
}

std::shared_ptr<RKKnob> pointKnob()
{
    return RKKnob::knobWithImage(knobImageNamed(kNormalSelectionKnob), QSizeF(18.0, 20.0));
}

} // namespace RKLineKnobs
