#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class RKBaseLayer;
class RKDrawableObject;

// How a kind's tool makes an object: dragged out corner to corner, placed with one click, built click by
// click (vertices), or following the dragged mouse.
enum class RKCreationStyle { None, DragOut, Click, ClickVertices, Freehand };

// What one annotation kind says about itself, from its own file: its class name and factory (documents
// make what they read through it), the creator its tool row names (a class of the engine's registry)
// with that tool's cursor image and way of creating, its property keys and its panel's class.
struct RKAnnotationKind {
    using Factory = std::function<std::shared_ptr<RKDrawableObject>(
        std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)>;
    QString className;
    Factory factory;
    // Empty for kinds no tool makes directly (made by another kind's creator or by documents only).
    QString creatorClassName = {};
    QString cursorName = {};
    RKCreationStyle creation = RKCreationStyle::None;
    // The keys of its property table that panels bind to; empty asks a new object of the kind.
    std::function<QStringList()> propertyKeys = {};
    QString panelClassName = {};
};

// The annotation classes the program knows, by class name, filled from each kind's registration
// function. A class name from a file can only ever select one of these classes; copies are made through
// it too.
class RKAnnotationRegistry {
public:
    using Factory = RKAnnotationKind::Factory;

    // False when the name is taken or the descriptor makes nothing.
    static bool registerKind(RKAnnotationKind kind);
    // A kind that says nothing but its factory (test kinds).
    static bool registerClass(const QString &className, Factory factory);
    static bool isRegisteredClass(const QString &className);
    static QStringList registeredClassNames();
    // Null for a class that is not registered.
    static const RKAnnotationKind *kindNamed(const QString &className);
    // The kind whose tool the creator class is; null when no kind names it.
    static const RKAnnotationKind *kindForCreator(const QString &creatorClassName);
    static QStringList propertyKeysOf(const QString &className);
    // A new object of the named class made with its layers; null for a name that is not registered.
    static std::shared_ptr<RKDrawableObject> createObject(const QString &className,
                                                          std::shared_ptr<RKBaseLayer> layer,
                                                          std::shared_ptr<RKBaseLayer> selectionLayer);

    template <class T> static Factory factoryOf()
    {
        return [](std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer) {
            return std::static_pointer_cast<RKDrawableObject>(
                std::make_shared<T>(std::move(layer), std::move(selectionLayer)));
        };
    }
};
