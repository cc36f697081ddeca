#include "Engine/DrawableObjects/RKPropertyTable.h"

#include "Document/StringConvertor.h"

std::optional<platform::Color>
RKPropertyForm<std::optional<platform::Color>>::fromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<platform::Color>())
        return value.value<platform::Color>();
    if (value.metaType() == QMetaType::fromType<QString>())
        return StringConvertor::colorWithString(value.toString());
    return std::nullopt;
}
