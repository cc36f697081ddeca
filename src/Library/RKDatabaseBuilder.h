#pragma once

#include "Library/RKDatabaseBuilderDelegate.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class RKDatabaseInterface;

// Gets a usable library database in place at start-up, whatever state the disk is in: opens the existing
// one and upgrades it, restores it from its backup copy, or creates a new one and fills it from the document
// packages of the library. Keeps the backup copy up to date and copies the database of the older layout.
//
// Nothing the user made is thrown away: a database that is replaced is moved aside in its folder, and a
// database written by a newer version of the program is left exactly as it is and not used.
class RKDatabaseBuilder {
public:
    static constexpr int kProgressTypeDatabaseBuild = 5;
    static constexpr int kProgressStart = 0;
    static constexpr int kProgressStep = 1;
    static constexpr int kProgressEnd = 2;

    // How the start-up order ended.
    enum class LoadResult { Opened, RestoredFromBackup, Rebuilt, NewerVersion, Failed };

    // The home folder holds the older layout's database; the running user's unless given (tests).
    RKDatabaseBuilder();
    explicit RKDatabaseBuilder(QString homeFolder);

    std::shared_ptr<RKDatabaseBuilderDelegate> delegate() const { return mDelegate; }
    void setDelegate(std::shared_ptr<RKDatabaseBuilderDelegate> delegate) { mDelegate = std::move(delegate); }
    // Whether the system can share through AirDrop; without it the AirDrop collection is left out.
    void setAirDropAvailable(bool available) { mAirDropAvailable = available; }

    // The whole start-up order: build, load the collections, else restore the backup, else rebuild.
    LoadResult loadLibraryAtPath(const QString &packagePath);

    void buildDatabaseAtPath(const QString &packagePath);
    void openDatabaseAndHandleDatabaseCompatibilityAtPath(const QString &packagePath);
    // True when the organizer could load its collections afterwards.
    bool loadDataFromBackupDatabaseAtPath(const QString &packagePath);
    void rebuildDatabaseAtPath(const QString &packagePath);
    void createDatabaseBackupAtPath(const QString &packagePath);
    void copyDatabaseToPath(const QString &packagePath);
    static QString predefinedCollectionsPListFileName();
    // The record a whole package in the folder gives (its summary read), none when it is no package of
    // ours or its summary cannot be read.
    static std::optional<QVariantMap> recordForPackage(const QString &folder, const QString &entry);
    // Turns the document packages among the folder's entries into document records.
    void addInfoFromFiles(const QStringList &entries, const QString &folder, QVariantList &records,
                          int &count);

    // The stored database version was newer than this program's: the database was left untouched.
    bool refusedNewerDatabase() const { return mRefusedNewerDatabase; }
    // Where a load put a database it found damaged (beside it, in its folder) before it restored the
    // backup copy or rebuilt the rows from the packages, until the person has been told; empty when none
    // waits. Kept in the settings, so that a start cut short after the move still tells it next time.
    static QString damagedDatabaseKeptAt();
    static void forgetDamagedDatabase();

    static QString databaseFolder(const QString &packagePath);
    static QString databasePath(const QString &packagePath);
    static QString backupPath(const QString &packagePath);

private:
    std::shared_ptr<RKDatabaseInterface> database() const;
    QVariantList predefinedCollections() const;
    bool isLeftOut(const QVariantMap &entry) const;
    void mergePredefinedCollections();
    void moveDatabaseAside(const QString &packagePath);
    void report(int stage, int count);

    std::shared_ptr<RKDatabaseBuilderDelegate> mDelegate;
    QString mHomeFolder;
    bool mAirDropAvailable = false;
    bool mRefusedNewerDatabase = false;
    bool mMovedDamagedAside = false;
};
