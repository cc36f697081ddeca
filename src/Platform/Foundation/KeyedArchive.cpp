#include "Platform/Foundation/KeyedArchive.h"

#include "Platform/Foundation/BinaryPropertyList.h"

#include <QVariantList>
#include <QVariantMap>

namespace platform {

namespace {

const QString kArchiverKey = QStringLiteral("$archiver");
const QString kVersionKey = QStringLiteral("$version");
const QString kTopKey = QStringLiteral("$top");
const QString kObjectsKey = QStringLiteral("$objects");
const QString kClassKey = QStringLiteral("$class");
const QString kClassNameKey = QStringLiteral("$classname");
const QString kClassesKey = QStringLiteral("$classes");
const QString kRootKey = QStringLiteral("root");
const QString kNullObject = QStringLiteral("$null");
const QString kArchiverName = QStringLiteral("NSKeyedArchiver");
constexpr int kArchiveVersion = 100000;

QVariant uid(quint64 value)
{
    return QVariant::fromValue(PropertyListUid{value});
}

QByteArray archive(const QVariantList &objects)
{
    QVariantMap top;
    top.insert(kRootKey, uid(1));
    QVariantMap root;
    root.insert(kArchiverKey, kArchiverName);
    root.insert(kVersionKey, kArchiveVersion);
    root.insert(kTopKey, top);
    root.insert(kObjectsKey, objects);
    return BinaryPropertyList::toData(root);
}

QVariantMap classEntry(const QString &name, const QStringList &classes)
{
    QVariantMap entry;
    entry.insert(kClassNameKey, name);
    entry.insert(kClassesKey, classes);
    return entry;
}

// Reads the archive's object table and the root object it names.
class Unarchiver {
public:
    Error error;

    bool open(const QByteArray &data)
    {
        Error plistError;
        const QVariant value = BinaryPropertyList::fromData(data, &plistError);
        if (!value.isValid())
            return fail(plistError.localizedDescription());
        const QVariantMap root = value.toMap();
        if (value.typeId() != QMetaType::QVariantMap || root.value(kArchiverKey).toString() != kArchiverName)
            return fail(QStringLiteral("The data is not a keyed archive."));
        const QVariant objects = root.value(kObjectsKey);
        if (objects.typeId() != QMetaType::QVariantList)
            return fail(QStringLiteral("The archive has no object table."));
        mObjects = objects.toList();
        const QVariant top = root.value(kTopKey);
        if (top.typeId() != QMetaType::QVariantMap)
            return fail(QStringLiteral("The archive names no root."));
        mRoot = resolve(top.toMap().value(kRootKey));
        return mRoot.isValid() || fail(QStringLiteral("The archive's root does not exist."));
    }

    const QVariant &root() const { return mRoot; }

    // The object a reference names; invalid for anything that is not a reference into the table.
    QVariant resolve(const QVariant &reference) const
    {
        if (reference.typeId() != qMetaTypeId<PropertyListUid>())
            return {};
        const quint64 index = reference.value<PropertyListUid>().value;
        return index < quint64(mObjects.size()) ? mObjects.at(qsizetype(index)) : QVariant();
    }

    // The class name of an encoded object, empty when it names no class entry.
    QString className(const QVariantMap &object) const
    {
        const QVariant entry = resolve(object.value(kClassKey));
        return entry.typeId() == QMetaType::QVariantMap ? entry.toMap().value(kClassNameKey).toString()
                                                        : QString();
    }

    bool fail(const QString &why)
    {
        if (error.isNull())
            error = Error::withDescription(kKeyedArchiveErrorDomain, 1, why);
        return false;
    }

private:
    QVariantList mObjects;
    QVariant mRoot;
};

template <typename T> std::optional<T> answer(const Unarchiver &unarchiver, Error *error)
{
    if (error)
        *error = unarchiver.error;
    return std::nullopt;
}

} // namespace

QByteArray KeyedArchive::archivedData(const QByteArray &data)
{
    return archive({kNullObject, data});
}

QByteArray KeyedArchive::archivedStringList(const QStringList &strings)
{
    QVariantList references;
    QVariantList objects{kNullObject, QVariant()};
    for (const QString &string : strings) {
        references.append(uid(quint64(objects.size())));
        objects.append(string);
    }
    const auto classIndex = quint64(objects.size());
    objects.append(
        classEntry(QStringLiteral("NSArray"), {QStringLiteral("NSArray"), QStringLiteral("NSObject")}));
    QVariantMap list;
    list.insert(QStringLiteral("NS.objects"), references);
    list.insert(kClassKey, uid(classIndex));
    objects[1] = list;
    return archive(objects);
}

std::optional<QByteArray> KeyedArchive::dataFromArchive(const QByteArray &archive, Error *error)
{
    Unarchiver unarchiver;
    if (!unarchiver.open(archive))
        return answer<QByteArray>(unarchiver, error);
    const QVariant &root = unarchiver.root();
    // A data object is stored as itself; a mutable one may come as an object holding it.
    if (root.typeId() == QMetaType::QByteArray)
        return root.toByteArray();
    if (root.typeId() == QMetaType::QVariantMap) {
        const QVariantMap object = root.toMap();
        const QString name = unarchiver.className(object);
        const QVariant bytes = object.value(QStringLiteral("NS.data"));
        if ((name == QStringLiteral("NSData") || name == QStringLiteral("NSMutableData")) &&
            bytes.typeId() == QMetaType::QByteArray)
            return bytes.toByteArray();
    }
    unarchiver.fail(QStringLiteral("The archive's root is not a data object."));
    return answer<QByteArray>(unarchiver, error);
}

std::optional<QStringList> KeyedArchive::stringListFromArchive(const QByteArray &archive, Error *error)
{
    Unarchiver unarchiver;
    if (!unarchiver.open(archive))
        return answer<QStringList>(unarchiver, error);
    const QVariantMap object = unarchiver.root().toMap();
    const QString name = unarchiver.className(object);
    const QVariant references = object.value(QStringLiteral("NS.objects"));
    if (unarchiver.root().typeId() != QMetaType::QVariantMap ||
        (name != QStringLiteral("NSArray") && name != QStringLiteral("NSMutableArray")) ||
        references.typeId() != QMetaType::QVariantList) {
        unarchiver.fail(QStringLiteral("The archive's root is not a list."));
        return answer<QStringList>(unarchiver, error);
    }
    QStringList strings;
    for (const QVariant &reference : references.toList()) {
        const QVariant string = unarchiver.resolve(reference);
        if (string.typeId() != QMetaType::QString) {
            unarchiver.fail(QStringLiteral("The list holds something other than strings."));
            return answer<QStringList>(unarchiver, error);
        }
        strings.append(string.toString());
    }
    return strings;
}

} // namespace platform
