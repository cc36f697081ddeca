#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKBracedLine.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKReshapableShape.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKStraightLine.h"

#include <QMap>

namespace {

template <class T> RKAnnotationRegistry::Factory factoryOf()
{
    return [](std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer) {
        return std::static_pointer_cast<RKDrawableObject>(
            std::make_shared<T>(std::move(layer), std::move(selectionLayer)));
    };
}

QMap<QString, RKAnnotationRegistry::Factory> &registry()
{
    // The classes of the annotation object model; other kinds add themselves with registerClass.
    static QMap<QString, RKAnnotationRegistry::Factory> classes{
        {QStringLiteral("RKShapeObject"), factoryOf<RKShapeObject>()},
        {QStringLiteral("RKShapeText"), factoryOf<RKShapeText>()},
        {QStringLiteral("RKReshapableShape"), factoryOf<RKReshapableShape>()},
        {QStringLiteral("RKCanvasObject"), factoryOf<RKCanvasObject>()},
        {QStringLiteral("RKStraightLine"), factoryOf<RKStraightLine>()},
        {QStringLiteral("RKBracedLine"), factoryOf<RKBracedLine>()},
        {QStringLiteral("RKCorneredLine"), factoryOf<RKCorneredLine>()},
        {QStringLiteral("RKStraightArrow"), factoryOf<RKStraightArrow>()},
        {QStringLiteral("RKImageObject"), factoryOf<RKImageObject>()},
    };
    return classes;
}

} // namespace

bool RKAnnotationRegistry::registerClass(const QString &className, Factory factory)
{
    if (className.isEmpty() || !factory || registry().contains(className))
        return false;
    registry().insert(className, std::move(factory));
    return true;
}

bool RKAnnotationRegistry::isRegisteredClass(const QString &className)
{
    return registry().contains(className);
}

QStringList RKAnnotationRegistry::registeredClassNames()
{
    return registry().keys();
}

std::shared_ptr<RKDrawableObject>
RKAnnotationRegistry::createObject(const QString &className, std::shared_ptr<RKBaseLayer> layer,
                                   std::shared_ptr<RKBaseLayer> selectionLayer)
{
    const auto found = registry().constFind(className);
    if (found == registry().constEnd())
        return nullptr;
    return (*found)(std::move(layer), std::move(selectionLayer));
}
