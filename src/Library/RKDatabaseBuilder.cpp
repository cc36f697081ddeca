#include "Library/RKDatabaseBuilder.h"

#include "Global Declarations/RKSystem.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VersionComparator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cstdio>

Q_LOGGING_CATEGORY(lcDatabaseBuilder, "ravik.library.builder")

namespace {

const QString kPackageExtension = QStringLiteral("ravik");
const QString kSummaryFile = QStringLiteral("Summary.plist");
const QString kOldLayoutFolder = QStringLiteral("Library/Application Support/Ravik");
const QString kDefaultCollectionsLocalized = QStringLiteral("DefaultCollectionsLocalized");

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

QVariant resource(const QString &name)
{
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("plist"));
    if (path.isEmpty()) {
        qCWarning(lcDatabaseBuilder) << "missing resource" << name;
        return {};
    }
    return platform::PropertyList::readFile(path);
}

// Rule dictionaries compared as values: numbers by value, whatever integer type they were read as.
QVariant normalized(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.insert(it.key(), normalized(it.value()));
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &entry : value.toList())
            list.append(normalized(entry));
        return list;
    }
    bool isNumber = false;
    const qlonglong number = value.toLongLong(&isNumber);
    if (isNumber && value.typeId() != QMetaType::QString)
        return number;
    return value;
}

} // namespace

RKDatabaseBuilder::RKDatabaseBuilder() : RKDatabaseBuilder(QDir::homePath())
{
}

RKDatabaseBuilder::RKDatabaseBuilder(QString homeFolder) : mHomeFolder(std::move(homeFolder))
{
}

std::shared_ptr<RKDatabaseInterface> RKDatabaseBuilder::database() const
{
    return RKDatabaseInterface::sharedDatabaseInterface();
}

QString RKDatabaseBuilder::databaseFolder(const QString &packagePath)
{
    return packagePath + u'/' + kLibraryDatabaseFolder;
}

QString RKDatabaseBuilder::databasePath(const QString &packagePath)
{
    return databaseFolder(packagePath) + u'/' + kLibraryDatabaseFileName;
}

QString RKDatabaseBuilder::backupPath(const QString &packagePath)
{
    return databaseFolder(packagePath) + u'/' + kLibraryDatabaseBackupFileName;
}

void RKDatabaseBuilder::report(int stage, int count)
{
    if (mDelegate)
        mDelegate->databaseBuildProgressType(stage, count, kProgressTypeDatabaseBuild);
}

RKDatabaseBuilder::LoadResult RKDatabaseBuilder::loadLibraryAtPath(const QString &packagePath)
{
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    mMovedDamagedAside = false;
    const bool hadDatabase = isFile(databasePath(packagePath));
    buildDatabaseAtPath(packagePath);
    if (mRefusedNewerDatabase)
        return LoadResult::NewerVersion;
    if (organizer->loadData())
        return hadDatabase ? LoadResult::Opened : LoadResult::Rebuilt;
    const bool hadBackup = isFile(backupPath(packagePath));
    if (loadDataFromBackupDatabaseAtPath(packagePath))
        return hadBackup ? LoadResult::RestoredFromBackup : LoadResult::Rebuilt;
    if (mRefusedNewerDatabase)
        return LoadResult::NewerVersion;
    rebuildDatabaseAtPath(packagePath);
    return organizer->loadData() ? LoadResult::Rebuilt : LoadResult::Failed;
}

void RKDatabaseBuilder::buildDatabaseAtPath(const QString &packagePath)
{
    mRefusedNewerDatabase = false;
    // The package and its database folder are the user's alone.
    QFile::setPermissions(packagePath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (const platform::Error error =
            RKPackageController::createNewPackageAtPath(databaseFolder(packagePath)))
        qCWarning(lcDatabaseBuilder) << "cannot make the database folder:" << error.localizedDescription();
    if (isFile(databasePath(packagePath))) {
        openDatabaseAndHandleDatabaseCompatibilityAtPath(packagePath);
        return;
    }
    if (isFile(backupPath(packagePath))) {
        // Left closed: the start-up order restores the backup next.
        return;
    }
    if (database()->createDatabaseAtPath(databasePath(packagePath)) != 1) {
        qCWarning(lcDatabaseBuilder) << "cannot create the library database in" << packagePath;
        return;
    }
    const QString images = packagePath + u'/' + kLibraryImagesFolder + u'/';
    const QString videos = packagePath + u'/' + kLibraryVideosFolder + u'/';
    const auto entries = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    };
    const QStringList imageEntries = entries(images);
    const QStringList videoEntries = entries(videos);
    const int total = int(imageEntries.size() + videoEntries.size());
    if (total > 0)
        report(kProgressStart, total);
    QVariantList records;
    int count = 0;
    addInfoFromFiles(imageEntries, images, records, count);
    addInfoFromFiles(videoEntries, videos, records, count);
    if (!records.isEmpty()) {
        const int code = database()->writeDocuments(records);
        if (!RKDatabaseInterface::isSuccess(code))
            qCWarning(lcDatabaseBuilder) << "rebuilt document rows were not all written:" << code;
    }
    if (total > 0)
        report(kProgressEnd, total);
    QVariantList collections;
    for (const QVariant &entry : predefinedCollections()) {
        if (!isLeftOut(entry.toMap()))
            collections.append(entry);
    }
    const int code = database()->writeCollections(collections);
    if (!RKDatabaseInterface::isSuccess(code))
        qCWarning(lcDatabaseBuilder) << "the predefined collections were not written:" << code;
}

std::optional<QVariantMap> RKDatabaseBuilder::recordForPackage(const QString &folder, const QString &entry)
{
    if (QFileInfo(entry).suffix() != kPackageExtension)
        return std::nullopt;
    platform::Error error;
    const QVariant summary = platform::PropertyList::readFile(folder + entry + u'/' + kSummaryFile, &error);
    if (summary.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcDatabaseBuilder) << "no readable summary in" << entry << error.localizedDescription();
        return std::nullopt;
    }
    QVariantMap record = summary.toMap();
    // A summary carries no key; one that does must not take over another document's row.
    record.remove(kDocumentKey);
    record.insert(kDocumentName, QFileInfo(entry).completeBaseName());
    if (!record.value(kDocumentCreationDate).toDateTime().isValid())
        record.insert(kDocumentCreationDate, QDateTime::currentDateTime());
    if (!record.contains(kDocumentMediaType))
        record.insert(kDocumentMediaType, QDir(folder).dirName() == kLibraryVideosFolder ? 1 : 0);
    return record;
}

void RKDatabaseBuilder::addInfoFromFiles(const QStringList &entries, const QString &folder,
                                         QVariantList &records, int &count)
{
    for (const QString &entry : entries) {
        if (QFileInfo(entry).suffix() == kPackageExtension) {
            if (std::optional<QVariantMap> record = recordForPackage(folder, entry))
                records.append(*record);
            ++count;
        }
        report(kProgressStep, count);
    }
}

void RKDatabaseBuilder::openDatabaseAndHandleDatabaseCompatibilityAtPath(const QString &packagePath)
{
    auto interface = database();
    if (!interface->openDatabaseAtPath(databasePath(packagePath)))
        return;
    const QString version = interface->databaseVersionInfo();
    if (version.isEmpty()) {
        // Without a version nothing can be known about the tables: treated as damaged, so the backup or
        // the packages give the library back.
        qCWarning(lcDatabaseBuilder) << "the library database has no version row";
        interface->closeDatabase();
        return;
    }
    if (platform::compareVersions(version, kCurrentDatabaseVersion) > 0) {
        qCWarning(lcDatabaseBuilder) << "the library database was written by a newer version" << version
                                     << "and is left as it is";
        mRefusedNewerDatabase = true;
        interface->closeDatabase();
        return;
    }
    QString predefinedVersion = interface->predefinedCollectionVersionInfo();
    if (version == kCurrentDatabaseVersion && predefinedVersion == kCurrentPredefinedCollectionVersion) {
        interface->prepareDatabaseForReadAndWrite();
        interface->startReadingQueryColumns();
        interface->raiseKeyCountsAboveStoredKeys();
        return;
    }
    const int upgraded = interface->handleCompatibilityFrom(version, kCurrentDatabaseVersion);
    if (!RKDatabaseInterface::isSuccess(upgraded)) {
        qCWarning(lcDatabaseBuilder) << "the upgrade from" << version << "failed:" << upgraded;
        interface->closeDatabase();
        return;
    }
    interface->prepareDatabaseForReadAndWrite();
    interface->raiseKeyCountsAboveStoredKeys();
    if (predefinedVersion.isEmpty())
        predefinedVersion = version;
    if (predefinedVersion != kCurrentPredefinedCollectionVersion)
        mergePredefinedCollections();
    // The version texts are this program's constants, never outside input.
    interface->executeSQLQuery(
        QStringLiteral("UPDATE RavikInfo SET AppName = '%1', DatabaseVersion = '%2', "
                       "PredefinedCollectionVersion = '%3'")
            .arg(kDatabaseAppName, kCurrentDatabaseVersion, kCurrentPredefinedCollectionVersion));
    createDatabaseBackupAtPath(packagePath);
}

QString RKDatabaseBuilder::predefinedCollectionsPListFileName()
{
    return RKSystem::OSVersion() >= kOSVersion10_9
               ? QStringLiteral("PredefinedCollectionsInfo")
               : QStringLiteral("PredefinedCollectionsInfoForMountainLion");
}

QVariantList RKDatabaseBuilder::predefinedCollections() const
{
    return resource(predefinedCollectionsPListFileName()).toList();
}

bool RKDatabaseBuilder::isLeftOut(const QVariantMap &entry) const
{
    return !mAirDropAvailable &&
           entry.value(kCollectionName).toString() == platform::localized(QStringLiteral("AirDrop_Exports"));
}

void RKDatabaseBuilder::mergePredefinedCollections()
{
    auto interface = database();
    QVariantList stored;
    interface->loadCollectionsIntoArray(stored);
    const QVariantMap localizedNames = resource(kDefaultCollectionsLocalized).toMap();
    const QString actionKey = kCurrentPredefinedCollectionVersion;
    for (const QVariant &value : predefinedCollections()) {
        QVariantMap entry = value.toMap();
        if (isLeftOut(entry))
            continue;
        const bool present = std::any_of(stored.begin(), stored.end(), [&](const QVariant &storedValue) {
            const QVariantMap collection = storedValue.toMap();
            return collection.value(kCollectionType).toInt() == entry.value(kCollectionType).toInt() &&
                   collection.value(kCollectionName).toString() == entry.value(kCollectionName).toString() &&
                   normalized(collection.value(kSmartRules)) == normalized(entry.value(kSmartRules));
        });
        if (present || !entry.contains(actionKey))
            continue;
        const int action = entry.value(actionKey).toInt();
        entry.remove(actionKey);
        const QString name = entry.value(kCollectionName).toString();
        const int type = entry.value(kCollectionType).toInt();
        if (action == 0) {
            interface->writeCollection(entry);
        } else if (action == 1) {
            QString key = interface->collectionKeyForCollectionWithName(name, type);
            if (key.isEmpty() && type == 1) {
                // The library's stored name may be one of its other localisations.
                const QVariant shared = localizedNames.value(name);
                for (auto it = localizedNames.begin(); key.isEmpty() && it != localizedNames.end(); ++it) {
                    if (it.key() != name && shared.isValid() && it.value() == shared)
                        key = interface->collectionKeyForCollectionWithName(it.key(), type);
                }
            }
            if (!key.isEmpty())
                interface->updateSmartCollectionWithInfo(entry, key);
        }
    }
    // New collections took keys: the counters are stored with them.
    interface->saveDatabaseInfo();
}

namespace {
// The damaged database a load moved aside, until the person has been told of it.
const QString kDamagedDatabaseKey = QStringLiteral("DamagedLibraryDatabase");
} // namespace

QString RKDatabaseBuilder::damagedDatabaseKeptAt()
{
    // A note whose move never happened (a kill between the two) names nothing.
    const QString kept = platform::UserDefaults::standardUserDefaults().stringForKey(kDamagedDatabaseKey);
    return QFileInfo::exists(kept) ? kept : QString();
}

void RKDatabaseBuilder::forgetDamagedDatabase()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kDamagedDatabaseKey);
    defaults.synchronize();
}

void RKDatabaseBuilder::moveDatabaseAside(const QString &packagePath)
{
    const QString live = databasePath(packagePath);
    if (!QFileInfo::exists(live))
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = live + QStringLiteral(".replaced-") + stamp;
    for (int number = 2; QFileInfo::exists(aside); ++number)
        aside = live + QStringLiteral(".replaced-") + stamp + u'-' + QString::number(number);
    // Noted before the move, so that a start killed right after it still tells it next time. The first
    // one put aside is the person's own (a backup that failed after it is only a copy), and one not told
    // yet stays the one named.
    const bool note = !mMovedDamagedAside && damagedDatabaseKeptAt().isEmpty();
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    if (note) {
        defaults.setObject(aside, kDamagedDatabaseKey);
        defaults.synchronize();
    }
    if (!QFile::rename(live, aside)) {
        qCWarning(lcDatabaseBuilder) << "cannot move the library database aside to" << aside;
        if (note)
            forgetDamagedDatabase();
        return;
    }
    qCInfo(lcDatabaseBuilder) << "the library database was moved aside to" << aside;
    mMovedDamagedAside = true;
}

bool RKDatabaseBuilder::loadDataFromBackupDatabaseAtPath(const QString &packagePath)
{
    if (mRefusedNewerDatabase)
        return false;
    database()->closeDatabase();
    const QString backup = backupPath(packagePath);
    if (isFile(backup)) {
        moveDatabaseAside(packagePath);
        if (!QFile::rename(backup, databasePath(packagePath)))
            qCWarning(lcDatabaseBuilder) << "cannot put the backup copy in place";
    }
    buildDatabaseAtPath(packagePath);
    return !mRefusedNewerDatabase && RKOrganizerHandler::sharedOrganizerHandler()->loadData();
}

void RKDatabaseBuilder::rebuildDatabaseAtPath(const QString &packagePath)
{
    if (mRefusedNewerDatabase)
        return;
    database()->closeDatabase();
    moveDatabaseAside(packagePath);
    buildDatabaseAtPath(packagePath);
}

void RKDatabaseBuilder::createDatabaseBackupAtPath(const QString &packagePath)
{
    const QString live = databasePath(packagePath);
    if (!isFile(live))
        return;
    // The copy is made beside the backup and renamed over it, so a failed copy keeps the old backup.
    const QString backup = backupPath(packagePath);
    const QString partial = backup + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!QFile::copy(live, partial)) {
        qCWarning(lcDatabaseBuilder) << "cannot copy the library database to its backup";
        return;
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(backup).constData()) != 0)
        qCWarning(lcDatabaseBuilder) << "cannot replace the backup copy";
}

void RKDatabaseBuilder::copyDatabaseToPath(const QString &packagePath)
{
    QFile::setPermissions(packagePath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (const platform::Error error =
            RKPackageController::createNewPackageAtPath(databaseFolder(packagePath))) {
        qCWarning(lcDatabaseBuilder) << "cannot make the database folder:" << error.localizedDescription();
        return;
    }
    const QString oldFolder = mHomeFolder + u'/' + kOldLayoutFolder + u'/';
    const QString destination = databasePath(packagePath);
    const QString source = isFile(oldFolder + kLibraryDatabaseFileName)
                               ? oldFolder + kLibraryDatabaseFileName
                               : oldFolder + kLibraryDatabaseBackupFileName;
    if (isFile(source) && !isFile(destination) && !QFile::copy(source, destination))
        qCWarning(lcDatabaseBuilder) << "cannot copy the older library database";
}
