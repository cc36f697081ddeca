#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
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

// One value an item keeps in its dictionary, as its group's panel offers it: its key and default; the
// panel's control that sets it (none: the control of the key's own name); whether that control is shown
// for the item (a value not shown stays at its default), whether it can be used, or only while another
// of the item's values is true; the range of a value set on a slider; and whether the effect follows the
// value (it is bound).
struct RKEffectItemValue {
    QString key;
    QVariant defaultValue;
    QString control = {};
    bool shown = true;
    bool enabled = true;
    QString enabledWhile = {};
    int minimum = 0;
    int maximum = 0;
    bool bound = true;

    QString controlKey() const { return control.isEmpty() ? key : control; }
};

// One item of a whole-image effect that holds several (an edge of the edges effect), from the item's own
// file: its class and how it is made, the group it belongs to, its id there (its panel cell and the state
// stored for it), its cell's title, the intensity its cell's preview shows it at (none at 0) and the
// values it keeps, in the order the effect binds them.
struct RKEffectItemKind {
    QString className;
    std::function<std::shared_ptr<RKEffect>()> factory;
    QString groupClassName;
    int itemId = 0;
    QString title = {};
    double previewIntensity = 0.0;
    QList<RKEffectItemValue> values = {};
};

// The effects the program knows, by class name, filled from each effect's registration function, and the
// items of the effects that hold several. Items are made only by their group: a class name read from a
// file as a whole-image effect never makes one.
class RKEffectRegistry {
public:
    // False when the name is taken or the descriptor makes nothing.
    static bool registerKind(RKEffectKind kind);
    // Null for a class that is not registered.
    static const RKEffectKind *kindNamed(const QString &className);
    static const RKEffectKind *kindForCreator(const QString &creatorClassName);
    static QStringList registeredClassNames();
    static std::shared_ptr<RKEffect> createEffect(const QString &className);

    // False when the class is taken or the item makes nothing.
    static bool registerItem(RKEffectItemKind item);
    // A group's items in the order of their ids.
    static QList<const RKEffectItemKind *> itemsOf(const QString &groupClassName);
    // Null when the group has no item of that id or class.
    static const RKEffectItemKind *itemWithId(const QString &groupClassName, int itemId);
    static std::shared_ptr<RKEffect> createItem(const QString &groupClassName, const QString &className);

    template <class T> static std::function<std::shared_ptr<RKEffect>()> factoryOf()
    {
        return [] { return std::static_pointer_cast<RKEffect>(std::make_shared<T>()); };
    }
};
