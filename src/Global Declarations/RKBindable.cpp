#include "Global Declarations/RKBindable.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBindable, "ravik.bindings")

QStringList RKBindable::bindableKeyPaths() const
{
    return {};
}

std::optional<QStringList> RKBindable::bindableKeyPathsForObject(const RKBindable *) const
{
    return std::nullopt;
}

QStringList RKBindable::listFor(const RKBindable *counterpart) const
{
    if (std::optional<QStringList> list = bindableKeyPathsForObject(counterpart))
        return *list;
    return bindableKeyPaths();
}

void RKBindable::bindLists(RKBindable *other, const QStringList &mine, const QStringList &theirs)
{
    if (!other)
        return;
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        if (i >= mine.size()) {
            qCWarning(lcBindable) << "key path lists do not pair:" << mine.size() << "against"
                                  << theirs.size();
            return;
        }
        // A dotted path binds the entry of its owner (a style dictionary or child object), which
        // the key-path binding reaches through the owner's setter.
        other->bind(theirs.at(i), this, mine.at(i));
    }
}

void RKBindable::unbindList(RKBindable *other, const QStringList &theirs)
{
    if (!other)
        return;
    for (const QString &keyPath : theirs)
        other->unbind(keyPath);
}

void RKBindable::bind(RKBindable *other)
{
    if (other)
        bindLists(other, bindableKeyPaths(), other->bindableKeyPaths());
}

void RKBindable::unBind(RKBindable *other)
{
    if (other)
        unbindList(other, other->bindableKeyPaths());
}

void RKBindable::bindObject(RKBindable *other)
{
    if (other)
        bindLists(other, listFor(other), other->listFor(this));
}

void RKBindable::unBindObject(RKBindable *other)
{
    if (other)
        unbindList(other, other->listFor(this));
}

QString RKBindable::pairedKeyPath(const RKBindable *counterpart, const QString &keyPath) const
{
    if (!counterpart)
        return {};
    const qsizetype index = listFor(counterpart).indexOf(keyPath);
    const QStringList theirs = counterpart->listFor(this);
    return index >= 0 && index < theirs.size() ? theirs.at(index) : QString();
}
