#pragma once

#include <QString>
#include <QStringList>

#include "Platform/Graphics/Color.h"

#include <functional>
#include <memory>
#include <optional>

class RKBaseLayer;
class RKDrawableObject;

// How a kind's tool makes an object: dragged out corner to corner, placed with one click, built click by
// click (vertices), or following the dragged mouse.
enum class RKCreationStyle { None, DragOut, Click, ClickVertices, Freehand };

// What shared code asks of a kind, said by the kind itself; a kind that says nothing gets these.
struct RKKindCapabilities {
    // The document's background, first in the list: never moved back, never wiped, never selected
    // together with others.
    bool isCanvas = false;
    // A picture: the blurs above it filter its pixels, it stays when the annotations are wiped, and a
    // selected one is moved by the open hand.
    bool isPicture = false;
    // Resized within its own turned frame, keeping the angle from the anchor to the pointer, as boxes
    // are; the others follow the pointer's place.
    bool resizesInItsFrame = false;
    // Its selection is told that a resize begins (text resizes its box by itself).
    bool toldWhenResizeBegins = true;
    // Takes the colour chosen in the colours window, and a font change.
    bool takesColourChange = true;
    bool takesFontChange = true;
    // Flipped by the flip commands (a brush stroke or a text would only change in a way nobody wants).
    bool flips = true;
    // Draws its selected state itself when drawn; the document draws the others' knobs after them.
    bool drawsItsOwnSelection = false;
    // The property a panel's "strokeColor" sets on it; empty for that same property.
    QString strokeColourProperty = {};
    // A panel may switch its stroke off while other styles of it stay.
    bool strokeMayBeSwitchedOff = false;
    // The fill colours a new one starts with; white and white to grey when unset.
    std::optional<platform::Color> startFillColour = {};
    std::optional<platform::Color> startGradientColour = {};
};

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
    RKKindCapabilities capabilities = {};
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
    // What the object's kind says: its own class's, else that of the registered kind it is a kind of
    // (a subclass no registration names), else the neutral capabilities.
    static const RKKindCapabilities &capabilitiesOf(const RKDrawableObject &object);
    // Those its own class's registration says, neutral for a class no registration names.
    static const RKKindCapabilities &ownCapabilitiesOf(const RKDrawableObject &object);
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
