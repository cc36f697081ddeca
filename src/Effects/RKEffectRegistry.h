#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class RKEffect;

// What one whole-image effect says about itself: its class, how an object of it is made (documents read
// effects by class name), the creator its tool row names (registered with the engine's class registry)
// and its panel's class.
struct RKEffectKind {
    QString className;
    std::function<std::shared_ptr<RKEffect>()> factory;
    QString creatorClassName;
    QString panelClassName;
};

// The effects the program knows, by class name, filled from each effect's registration function.
class RKEffectRegistry {
public:
    // False when the name is taken or the descriptor makes nothing.
    static bool registerKind(RKEffectKind kind);
    // Null for a class that is not registered.
    static const RKEffectKind *kindNamed(const QString &className);
    static const RKEffectKind *kindForCreator(const QString &creatorClassName);
    static QStringList registeredClassNames();
    static std::shared_ptr<RKEffect> createEffect(const QString &className);

    template <class T> static std::function<std::shared_ptr<RKEffect>()> factoryOf()
    {
        return [] { return std::static_pointer_cast<RKEffect>(std::make_shared<T>()); };
    }
};
