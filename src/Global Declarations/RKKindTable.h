#pragma once

#include "Global Declarations/RKRegistrations.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The descriptors of one registry (annotation kinds, effects), by class name. Kinds are only added, so
// pointers to them stay valid; every answer first runs the program's registrations.
template <class Kind> class RKKindTable {
public:
    // False when the name is empty or taken, or the descriptor makes nothing.
    bool add(Kind kind)
    {
        RKRegistrations::ensureRegistered();
        if (kind.className.isEmpty() || !kind.factory || mKinds.contains(kind.className))
            return false;
        const QString name = kind.className;
        mKinds.insert(name, std::move(kind));
        return true;
    }
    const Kind *named(const QString &className) const
    {
        RKRegistrations::ensureRegistered();
        const auto found = mKinds.constFind(className);
        return found == mKinds.constEnd() ? nullptr : &*found;
    }
    // The kind whose tool the creator class is; null for an empty name or one no kind names.
    const Kind *forCreator(const QString &creatorClassName) const
    {
        RKRegistrations::ensureRegistered();
        if (creatorClassName.isEmpty())
            return nullptr;
        for (const Kind &kind : mKinds) {
            if (kind.creatorClassName == creatorClassName)
                return &kind;
        }
        return nullptr;
    }
    QStringList names() const
    {
        RKRegistrations::ensureRegistered();
        return mKinds.keys();
    }

private:
    QMap<QString, Kind> mKinds;
};
