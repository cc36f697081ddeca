#include "Engine/DrawableObjects/RKHighlightObject.h"

QStringList RKHighlightObject::bindableKeyPaths() const
{
    return {QStringLiteral("shadowColor"),      QStringLiteral("horizontalOffset"),
            QStringLiteral("verticalOffset"),   QStringLiteral("shadowOpacity"),
            QStringLiteral("shadowBlurRadius"), QStringLiteral("shapeType"),
            QStringLiteral("shadowCheck")};
}
