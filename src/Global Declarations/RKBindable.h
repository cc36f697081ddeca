#pragma once

#include "Platform/Foundation/KeyValueObject.h"

#include <QHash>
#include <QStringList>
#include <optional>

// The common base of property panels, annotation objects and effect objects. Each side names its
// style properties as an ordered list of key paths. Where both sides give each of their paths a binding
// key (the key the style dictionaries name the property by: panels name their fields by it, annotations
// describe their properties with it), two objects are bound by pairing the paths with the same key, so a
// field meets its property whatever the order of either list and a path the other side lacks stays
// unbound. Otherwise the lists pair index by index, and entry i of one side must name the same style
// property as entry i of the other.
//
// A key path is either a plain key ("shadowColor") or an owner path, ".", and a key
// ("mShadowPropDict.kShadowColorKey"), where the owner is a dictionary or a child object.
class RKBindable : public platform::KeyValueObject {
public:
    RKBindable() = default;
    ~RKBindable() override = default;
    RKBindable(const RKBindable &) = default;
    RKBindable &operator=(const RKBindable &) = default;

    // Subclasses answer their superclass's list followed by their own entries.
    virtual QStringList bindableKeyPaths() const;
    // A list chosen for one counterpart; none when the object has no such list and the plain list
    // serves.
    virtual std::optional<QStringList> bindableKeyPathsForObject(const RKBindable *counterpart) const;

    // Makes each of the other object's properties follow the matching property of this one.
    void bind(RKBindable *other);
    // Removes the bindings the other object holds (those that make it follow something).
    void unBind(RKBindable *other);
    // As bind and unBind, with the per-counterpart lists where an object has them.
    void bindObject(RKBindable *other);
    void unBindObject(RKBindable *other);
    // The counterpart's key path that pairs with one of ours in bindObject; empty when it has none.
    QString pairedKeyPath(const RKBindable *counterpart, const QString &keyPath) const;

    // The binding key of one of the object's key paths; empty when the path has none.
    virtual QString bindingKeyForKeyPath(const QString &keyPath) const;

    using platform::KeyValueObject::bind;

private:
    void bindLists(RKBindable *other, const QStringList &mine, const QStringList &theirs);
    // The paths of the list by binding key; none when the list is empty or a path has no key of its own.
    std::optional<QHash<QString, QString>> pathsByKey(const QStringList &paths) const;
    static void unbindList(RKBindable *other, const QStringList &theirs);
    QStringList listFor(const RKBindable *counterpart) const;
};
