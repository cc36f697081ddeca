#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>

namespace platform {

// Settings of one application: a persistent domain stored as an XML property list over a registered
// domain that is never stored. Keys are taken exactly as given ("Key " and "Key" are two keys).
//
// The file is <folder>/<application id>/<application id>.plist, where <folder> is the value of
// setStorageFolder(), else the environment variable RAVIK_DEFAULTS_DIR, else the XDG configuration
// folder (~/.config). A stored file that cannot be read as a dictionary is moved aside as
// "<file>.corrupt-<time>" and the settings start from the registered values.
//
// All operations may be called from any thread.
class UserDefaults {
public:
    // Settings of another application, read from its file (the helper and the main application read
    // each other's).
    explicit UserDefaults(QString applicationId);
    // Writes pending changes.
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // Settings of the running application: the id given to setStandardApplicationId(), else the main
    // bundle's identifier, else the application name. Pending changes are written when the application
    // quits.
    static UserDefaults &standardUserDefaults();
    static void setStandardApplicationId(const QString &applicationId);

    static void setStorageFolder(const QString &folder);
    static QString storageFolder();

    const QString &applicationId() const { return mApplicationId; }
    QString filePath() const;

    // Adds to the registered domain (later registrations replace earlier values of the same key).
    void registerDefaults(const QVariantMap &defaults);

    // The persistent value, else the registered value, else an invalid QVariant.
    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;

    // An invalid value removes the key, as removeObjectForKey does.
    void setObject(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);

    // The stored values only, and stored over registered values.
    QVariantMap persistentDomain() const;
    QVariantMap dictionaryRepresentation() const;

    // Brings the values up to date with the file (another process may have written it) and writes
    // this object's changes over them, atomically; only the keys changed here are replaced, so
    // concurrent writers of other keys lose nothing. False when the changes could not be written.
    bool synchronize(Error *error = nullptr);

private:
    enum class StoredState { Missing, Loaded, MovedAside, Blocked };
    StoredState readStored(QVariantMap &stored);

    QString mApplicationId;
    QString mFilePath;
    mutable QMutex mMutex;
    QVariantMap mRegistered;
    QVariantMap mPersistent;
    // Keys set or removed (an invalid value) since the last write.
    QVariantMap mChanges;
    // Set when the stored file could neither be read nor moved aside: it must not be overwritten.
    bool mWriteBlocked = false;
};

} // namespace platform
