#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class RKBaseLayer;
class RKDrawableObject;

// The annotation classes the program knows, by class name. Documents create the objects they read
// through it, so a class name from a file can only ever select one of these classes; copies are made
// through it too.
class RKAnnotationRegistry {
public:
    using Factory = std::function<std::shared_ptr<RKDrawableObject>(
        std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)>;

    // Adds a class (annotation kinds of other folders register theirs); false when the name is taken.
    static bool registerClass(const QString &className, Factory factory);
    static bool isRegisteredClass(const QString &className);
    static QStringList registeredClassNames();
    // A new object of the named class made with its layers; null for a name that is not registered.
    static std::shared_ptr<RKDrawableObject> createObject(const QString &className,
                                                          std::shared_ptr<RKBaseLayer> layer,
                                                          std::shared_ptr<RKBaseLayer> selectionLayer);
};
