#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/FoundationLogging.h"
#include "Platform/Foundation/PropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

const QString kPlistExtension = QStringLiteral(".plist");

struct Configuration {
    QMutex mutex;
    QString storageFolder;
    QString standardApplicationId;
};

Configuration &configuration()
{
    static Configuration *shared = new Configuration;
    return *shared;
}

// Application ids name a folder and a file; keep them to one path component with room for ".plist".
QString storageName(const QString &applicationId)
{
    const QString name = safeFileName(applicationId, kPlistExtension.size());
    return name.isEmpty() ? QStringLiteral("_") : name;
}

} // namespace

UserDefaults::UserDefaults(QString applicationId) : mApplicationId(std::move(applicationId))
{
    const QString name = storageName(mApplicationId);
    mFilePath = QDir(QDir(storageFolder()).filePath(name)).filePath(name + kPlistExtension);
    readStored(mPersistent);
}

UserDefaults::~UserDefaults()
{
    Error error;
    if (!synchronize(&error))
        qCWarning(lcFoundation) << "Settings of" << mApplicationId
                                << "not saved:" << error.localizedDescription();
}

UserDefaults &UserDefaults::standardUserDefaults()
{
    // Never destroyed; written when the application quits instead, while logging still works.
    static UserDefaults *shared = [] {
        QString id;
        {
            QMutexLocker locker(&configuration().mutex);
            id = configuration().standardApplicationId;
        }
        if (id.isEmpty())
            id = Bundle::mainBundle().bundleIdentifier();
        if (id.isEmpty())
            id = QCoreApplication::applicationName();
        auto *defaults = new UserDefaults(id);
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, [defaults] {
                Error error;
                if (!defaults->synchronize(&error))
                    qCWarning(lcFoundation) << "Settings not saved:" << error.localizedDescription();
            });
        return defaults;
    }();
    return *shared;
}

void UserDefaults::setStandardApplicationId(const QString &applicationId)
{
    QMutexLocker locker(&configuration().mutex);
    configuration().standardApplicationId = applicationId;
}

void UserDefaults::setStorageFolder(const QString &folder)
{
    QMutexLocker locker(&configuration().mutex);
    configuration().storageFolder = folder;
}

QString UserDefaults::storageFolder()
{
    {
        QMutexLocker locker(&configuration().mutex);
        if (!configuration().storageFolder.isEmpty())
            return configuration().storageFolder;
    }
    const QString fromEnvironment = qEnvironmentVariable("RAVIK_DEFAULTS_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString UserDefaults::filePath() const
{
    return mFilePath;
}

UserDefaults::StoredState UserDefaults::readStored(QVariantMap &stored)
{
    stored.clear();
    mWriteBlocked = false;
    if (!QFileInfo::exists(mFilePath))
        return StoredState::Missing;
    Error error;
    const QVariant value = PropertyList::readFile(mFilePath, &error);
    if (error.isNull() && value.metaType().id() == QMetaType::QVariantMap) {
        stored = value.toMap();
        return StoredState::Loaded;
    }
    if (error.code() == kPropertyListReadFailed) {
        // Unreadable but perhaps intact (permissions): leave it exactly as it is.
        qCWarning(lcFoundation) << "Settings file unreadable, using registered values and not saving:"
                                << error.localizedDescription();
        mWriteBlocked = true;
        return StoredState::Blocked;
    }
    const QString reason =
        error.isNull() ? QStringLiteral("it holds no dictionary") : error.localizedDescription();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = mFilePath + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = mFilePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(mFilePath, aside)) {
        qCWarning(lcFoundation).noquote() << "Settings file" << mFilePath << "is damaged (" << reason
                                          << ") and could not be moved aside; it will not be overwritten";
        mWriteBlocked = true;
        return StoredState::Blocked;
    }
    qCWarning(lcFoundation).noquote() << "Settings file" << mFilePath << "is damaged (" << reason
                                      << "); moved aside to" << aside << "and starting from the defaults";
    return StoredState::MovedAside;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker locker(&mMutex);
    mRegistered.insert(defaults);
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker locker(&mMutex);
    const auto stored = mPersistent.constFind(key);
    if (stored != mPersistent.cend())
        return *stored;
    return mRegistered.value(key);
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    const int type = value.metaType().id();
    // Numbers answer their text, as they would when asked for a string; containers answer nothing.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList || type == QMetaType::QByteArray)
        return {};
    return value.toString();
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.metaType().id() == QMetaType::Double)
        return qint64(value.toDouble());
    return value.toLongLong();
}

double UserDefaults::doubleForKey(const QString &key) const
{
    return objectForKey(key).toDouble();
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("yes") || text == QLatin1String("true") || text.toLongLong() != 0;
    }
    return value.toBool();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    const int type = value.metaType().id();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList ? value.toList()
                                                                             : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // Refused here rather than failing every later save. The value is kept as it reads back from the
    // file (string lists as lists, hashes as maps, dates in whole seconds), so it answers the same
    // before and after a restart.
    Error error;
    const QByteArray data = PropertyList::toData(value, &error);
    const QVariant stored = data.isEmpty() ? QVariant() : PropertyList::fromData(data, &error);
    if (!stored.isValid()) {
        qCWarning(lcFoundation) << "Setting" << key << "not stored:" << error.localizedDescription();
        return;
    }
    QMutexLocker locker(&mMutex);
    mPersistent.insert(key, stored);
    mChanges.insert(key, stored);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    QMutexLocker locker(&mMutex);
    mPersistent.remove(key);
    // Recorded even when unknown here: another process may have stored it since the last read.
    mChanges.insert(key, QVariant());
}

QVariantMap UserDefaults::persistentDomain() const
{
    QMutexLocker locker(&mMutex);
    return mPersistent;
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker locker(&mMutex);
    QVariantMap merged = mRegistered;
    merged.insert(mPersistent);
    return merged;
}

bool UserDefaults::synchronize(Error *error)
{
    QMutexLocker locker(&mMutex);
    QVariantMap stored;
    switch (readStored(stored)) {
    case StoredState::Loaded:
    case StoredState::Missing:
        break;
    case StoredState::MovedAside:
        stored = mPersistent; // what was read before the file was damaged is still good
        break;
    case StoredState::Blocked:
        if (mChanges.isEmpty())
            return true;
        if (error)
            *error =
                Error(kPropertyListErrorDomain, kPropertyListWriteFailed,
                      {{kLocalizedDescriptionKey,
                        QStringLiteral("The settings file \"%1\" could not be read and is kept as it is.")
                            .arg(mFilePath)},
                       {kFilePathErrorKey, mFilePath}});
        return false;
    }
    for (auto it = mChanges.cbegin(); it != mChanges.cend(); ++it) {
        if (it.value().isValid())
            stored.insert(it.key(), it.value());
        else
            stored.remove(it.key());
    }
    mPersistent = stored;
    if (mChanges.isEmpty())
        return true;
    if (!QDir().mkpath(QFileInfo(mFilePath).absolutePath())) {
        if (error)
            *error = Error(kPropertyListErrorDomain, kPropertyListWriteFailed,
                           {{kLocalizedDescriptionKey,
                             QStringLiteral("The folder for \"%1\" could not be created.").arg(mFilePath)},
                            {kFilePathErrorKey, mFilePath}});
        return false;
    }
    if (!PropertyList::writeFile(mPersistent, mFilePath, error))
        return false;
    mChanges.clear();
    return true;
}

} // namespace platform
