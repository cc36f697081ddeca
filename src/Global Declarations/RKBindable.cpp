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

QString RKBindable::bindingKeyForKeyPath(const QString &) const
{
    return {};
}

std::optional<QHash<QString, QString>> RKBindable::pathsByKey(const QStringList &paths) const
{
    if (paths.isEmpty())
        return std::nullopt;
    QHash<QString, QString> byKey;
    for (const QString &path : paths) {
        const QString key = bindingKeyForKeyPath(path);
        if (key.isEmpty() || byKey.contains(key))
            return std::nullopt;
        byKey.insert(key, path);
    }
    return byKey;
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
    const std::optional<QHash<QString, QString>> mineByKey = pathsByKey(mine);
    if (mineByKey && other->pathsByKey(theirs)) {
        for (const QString &theirPath : theirs) {
            const QString minePath = mineByKey->value(other->bindingKeyForKeyPath(theirPath));
            if (!minePath.isEmpty())
                other->bind(theirPath, this, minePath);
        }
        return;
    }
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
    const QStringList mine = listFor(counterpart);
    const QStringList theirs = counterpart->listFor(this);
    const std::optional<QHash<QString, QString>> theirsByKey = counterpart->pathsByKey(theirs);
    if (theirsByKey && pathsByKey(mine))
        return mine.contains(keyPath) ? theirsByKey->value(bindingKeyForKeyPath(keyPath)) : QString();
    const qsizetype index = mine.indexOf(keyPath);
    return index >= 0 && index < theirs.size() ? theirs.at(index) : QString();
}
