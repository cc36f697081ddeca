#include "Platform/Imaging/CIViewScaling.h"

#include "Platform/Imaging/CIVector.h"

namespace platform {

void ciScaleFilterInputs(CIFilter &filter, double scale)
{
    if (scale == 1.0)
        return;
    for (const CIFilterInputDescription &input : filter.description().inputs) {
        QVariant value = filter.valueForKey(input.key);
        if (!value.isValid())
            value = input.defaultValue;
        if (!value.isValid())
            continue;
        if (input.attributeType == kCIAttributeTypeDistance) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (ok)
                filter.setValue(number * scale, input.key);
        } else if (input.attributeType == kCIAttributeTypePosition &&
                   value.metaType() == QMetaType::fromType<CIVector>()) {
            const CIVector v = value.value<CIVector>();
            filter.setValue(QVariant::fromValue(CIVector(v.X() * scale, v.Y() * scale)), input.key);
        }
    }
}

} // namespace platform
