#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

namespace platform {

// Properties reachable by name, observable, and bindable to another object's properties.
//
// A key names a property of the object (valueForKey/setValueForKey, overridden by subclasses). A key
// path joins keys with ".": each step either enters a child object (objectForKey) or an entry of a
// dictionary value, so "mShadowPropDict.kShadowColorKey" names one entry of a dictionary property.
// Setting through a dictionary key path replaces the whole dictionary through its setter, so
// observers of any of its entries hear of it.
//
// Setters report changes with didChangeValueForKey; observers are called only when the value at
// their key path really changed. A binding makes a property (or key path) of this object follow a
// key path of another: the value is copied at once and again after every change. Neither side owns
// the other; a binding ends with unbind or when either object goes away.
class KeyValueObject {
public:
    using ObserverToken = quint64;
    using ChangeHandler = std::function<void(const QVariant &newValue)>;

    KeyValueObject();
    virtual ~KeyValueObject();
    // Copies carry no observers and no bindings.
    KeyValueObject(const KeyValueObject &);
    KeyValueObject &operator=(const KeyValueObject &);

    virtual QVariant valueForKey(const QString &key) const;
    virtual void setValueForKey(const QVariant &value, const QString &key);
    // The child object a key path steps into, or nullptr when the key is a plain value.
    virtual KeyValueObject *objectForKey(const QString &key) const;

    QVariant valueForKeyPath(const QString &keyPath) const;
    void setValueForKeyPath(const QVariant &value, const QString &keyPath);

    ObserverToken addObserver(const QString &keyPath, ChangeHandler handler);
    void removeObserver(ObserverToken token);

    // Makes `binding` (a key or key path of this object) follow `keyPath` of `source`. Rebinding the
    // same name replaces the earlier binding.
    void bind(const QString &binding, KeyValueObject *source, const QString &keyPath);
    // Removing a binding that does not exist does nothing.
    void unbind(const QString &binding);
    bool isBound(const QString &binding) const;
    QStringList bindings() const;

protected:
    // Subclass setters call this after a property changed (also when a child object was replaced).
    void didChangeValueForKey(const QString &key);

private:
    struct Observation {
        QStringList path;
        ChangeHandler handler;
        QVariant last;
        // Set while the path steps into a child object: our observation of the rest of the path there.
        KeyValueObject *child = nullptr;
        std::weak_ptr<KeyValueObject *> childAlive;
        ObserverToken childToken = 0;
    };
    struct Binding {
        KeyValueObject *source = nullptr;
        std::weak_ptr<KeyValueObject *> sourceAlive;
        ObserverToken token = 0;
        // Breaks the cycle when two objects are bound to each other.
        std::shared_ptr<bool> propagating;
    };

    void attachChild(ObserverToken token, Observation &observation);
    void detachChild(Observation &observation);
    void refreshObservation(ObserverToken token, bool reattach);

    // Lets observers, bindings and forwarded observations tell whether this object still exists.
    std::shared_ptr<KeyValueObject *> mAlive;
    std::map<ObserverToken, Observation> mObservations;
    std::map<QString, Binding> mBindings;
    ObserverToken mNextToken = 1;
};

} // namespace platform
