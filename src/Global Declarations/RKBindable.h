#pragma once

#include "Platform/Foundation/KeyValueObject.h"

#include <QStringList>
#include <optional>

// The common base of property panels, annotation objects and effect objects. Each side names its
// style properties as an ordered list of key paths; two objects are bound by pairing the lists index by
// index, so entry i of one side always names the same style property as entry i of the other.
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

    using platform::KeyValueObject::bind;

private:
    void bindLists(RKBindable *other, const QStringList &mine, const QStringList &theirs);
    static void unbindList(RKBindable *other, const QStringList &theirs);
    QStringList listFor(const RKBindable *counterpart) const;
};
