#include "Platform/Foundation/KeyValueObject.h"

#include <QLoggingCategory>
#include <vector>

Q_LOGGING_CATEGORY(lcKeyValue, "ravik.keyvalue")

namespace platform {

namespace {

QVariant valueInDictionary(QVariant value, const QStringList &path, qsizetype from)
{
    for (qsizetype i = from; i < path.size(); ++i) {
        if (value.metaType().id() == QMetaType::QVariantMap)
            value = value.toMap().value(path.at(i));
        else if (value.metaType().id() == QMetaType::QVariantHash)
            value = value.toHash().value(path.at(i));
        else
            return {};
    }
    return value;
}

// The dictionary `container` with the entry at path[from..] replaced; missing levels are created.
QVariant withEntry(const QVariant &container, const QStringList &path, qsizetype from, const QVariant &value)
{
    if (from == path.size())
        return value;
    const QString &key = path.at(from);
    if (container.metaType().id() == QMetaType::QVariantHash) {
        QVariantHash hash = container.toHash();
        hash.insert(key, withEntry(hash.value(key), path, from + 1, value));
        return hash;
    }
    QVariantMap map = container.toMap();
    map.insert(key, withEntry(map.value(key), path, from + 1, value));
    return map;
}

} // namespace

KeyValueObject::KeyValueObject() : mAlive(std::make_shared<KeyValueObject *>(this))
{
}

KeyValueObject::KeyValueObject(const KeyValueObject &) : KeyValueObject()
{
}

KeyValueObject &KeyValueObject::operator=(const KeyValueObject &)
{
    return *this;
}

KeyValueObject::~KeyValueObject()
{
    *mAlive = nullptr;
    const QStringList names = bindings();
    for (const QString &name : names)
        unbind(name);
    for (auto &[token, observation] : mObservations)
        detachChild(observation);
}

QVariant KeyValueObject::valueForKey(const QString &key) const
{
    qCWarning(lcKeyValue) << "no value for key" << key;
    return {};
}

void KeyValueObject::setValueForKey(const QVariant &, const QString &key)
{
    qCWarning(lcKeyValue) << "cannot set a value for key" << key;
}

KeyValueObject *KeyValueObject::objectForKey(const QString &) const
{
    return nullptr;
}

QVariant KeyValueObject::valueForKeyPath(const QString &keyPath) const
{
    const QStringList path = keyPath.split(QLatin1Char('.'));
    const KeyValueObject *object = this;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (i + 1 < path.size()) {
            if (KeyValueObject *child = object->objectForKey(path.at(i))) {
                object = child;
                continue;
            }
        }
        return valueInDictionary(object->valueForKey(path.at(i)), path, i + 1);
    }
    return {};
}

void KeyValueObject::setValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    const QStringList path = keyPath.split(QLatin1Char('.'));
    KeyValueObject *object = this;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QString &key = path.at(i);
        if (i + 1 == path.size()) {
            object->setValueForKey(value, key);
            return;
        }
        if (KeyValueObject *child = object->objectForKey(key)) {
            object = child;
            continue;
        }
        object->setValueForKey(withEntry(object->valueForKey(key), path, i + 1, value), key);
        return;
    }
}

KeyValueObject::ObserverToken KeyValueObject::addObserver(const QString &keyPath, ChangeHandler handler)
{
    const ObserverToken token = mNextToken++;
    Observation &observation = mObservations[token];
    observation.path = keyPath.split(QLatin1Char('.'));
    observation.handler = std::move(handler);
    observation.last = valueForKeyPath(keyPath);
    attachChild(token, observation);
    return token;
}

void KeyValueObject::removeObserver(ObserverToken token)
{
    auto it = mObservations.find(token);
    if (it == mObservations.end())
        return;
    detachChild(it->second);
    mObservations.erase(it);
}

void KeyValueObject::attachChild(ObserverToken token, Observation &observation)
{
    if (observation.path.size() < 2)
        return;
    KeyValueObject *child = objectForKey(observation.path.first());
    if (!child)
        return;
    std::weak_ptr<KeyValueObject *> self = mAlive;
    observation.child = child;
    observation.childAlive = child->mAlive;
    observation.childToken =
        child->addObserver(observation.path.mid(1).join(QLatin1Char('.')), [self, token](const QVariant &) {
            if (auto alive = self.lock(); alive && *alive)
                (*alive)->refreshObservation(token, false);
        });
}

void KeyValueObject::detachChild(Observation &observation)
{
    if (auto alive = observation.childAlive.lock(); alive && *alive)
        (*alive)->removeObserver(observation.childToken);
    observation.child = nullptr;
    observation.childAlive.reset();
    observation.childToken = 0;
}

void KeyValueObject::refreshObservation(ObserverToken token, bool reattach)
{
    auto it = mObservations.find(token);
    if (it == mObservations.end())
        return;
    if (reattach) {
        KeyValueObject *child = it->second.path.size() > 1 ? objectForKey(it->second.path.first()) : nullptr;
        if (child != it->second.child || it->second.childAlive.expired()) {
            detachChild(it->second);
            attachChild(token, it->second);
        }
    }
    QVariant now = valueForKeyPath(it->second.path.join(QLatin1Char('.')));
    if (now == it->second.last)
        return;
    it->second.last = now;
    // The handler may add or remove observers; hold our own copy of it.
    ChangeHandler handler = it->second.handler;
    handler(now);
}

void KeyValueObject::didChangeValueForKey(const QString &key)
{
    std::vector<ObserverToken> affected;
    for (const auto &[token, observation] : mObservations) {
        if (observation.path.first() == key)
            affected.push_back(token);
    }
    std::weak_ptr<KeyValueObject *> self = mAlive;
    for (ObserverToken token : affected) {
        auto alive = self.lock();
        if (!alive || !*alive)
            return;
        refreshObservation(token, true);
    }
}

void KeyValueObject::bind(const QString &binding, KeyValueObject *source, const QString &keyPath)
{
    unbind(binding);
    if (!source) {
        qCWarning(lcKeyValue) << "binding" << binding << "to no object";
        return;
    }
    auto propagating = std::make_shared<bool>(false);
    std::weak_ptr<KeyValueObject *> self = mAlive;
    const ObserverToken token =
        source->addObserver(keyPath, [self, binding, propagating](const QVariant &value) {
            auto alive = self.lock();
            if (!alive || !*alive || *propagating)
                return;
            *propagating = true;
            (*alive)->setValueForKeyPath(value, binding);
            *propagating = false;
        });
    Binding &entry = mBindings[binding];
    entry.source = source;
    entry.sourceAlive = source->mAlive;
    entry.token = token;
    entry.propagating = propagating;

    *propagating = true;
    setValueForKeyPath(source->valueForKeyPath(keyPath), binding);
    *propagating = false;
}

void KeyValueObject::unbind(const QString &binding)
{
    auto it = mBindings.find(binding);
    if (it == mBindings.end())
        return;
    if (auto alive = it->second.sourceAlive.lock(); alive && *alive)
        (*alive)->removeObserver(it->second.token);
    mBindings.erase(it);
}

bool KeyValueObject::isBound(const QString &binding) const
{
    auto it = mBindings.find(binding);
    return it != mBindings.end() && !it->second.sourceAlive.expired() && *it->second.sourceAlive.lock();
}

QStringList KeyValueObject::bindings() const
{
    QStringList names;
    for (const auto &[name, entry] : mBindings)
        names.append(name);
    return names;
}

} // namespace platform
