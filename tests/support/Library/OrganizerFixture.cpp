/*
 * Builds a library package in a temporary folder and points the process-wide defaults, database
 * interface and organizer at it. Because those three outlive a case, SetUp resets the organizer
 * before use, and TearDown closes the database, resets the organizer again and removes the
 * defaults. Some helpers go through the organizer, while the row helpers write to the database
 * without telling it. The create and add calls take a map that is read again afterwards for the
 * new row's key.
 */
#include "support/Library/OrganizerFixture.h"

#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

void OrganizerFixture::SetUp()
{
    ASSERT_TRUE(mFolder.isValid());
    mLibrary = mFolder.filePath(QStringLiteral("RavikLibrary.libRavik"));
    for (const QString &folder : {kLibraryImagesFolder, kLibraryVideosFolder, kLibraryDatabaseFolder})
        ASSERT_TRUE(QDir().mkpath(mLibrary + u'/' + folder));
    defaults().setObject(mLibrary, kPackageLocationKey);
    mDatabase = RKDatabaseInterface::sharedDatabaseInterface();
    mOrganizer = RKOrganizerHandler::sharedOrganizerHandler();
    mOrganizer->resetLibraryState();
    // Clearing mCreateDatabase before SetUp runs gives a case the folders without a database file.
    if (mCreateDatabase) {
        ASSERT_EQ(mDatabase->createDatabaseAtPath(databasePath()), 1);
    }
}

void OrganizerFixture::TearDown()
{
    mDatabase->closeDatabase();
    mOrganizer->resetLibraryState();
    // Two of these keys are not set in SetUp; removing them here keeps a case's naming settings
    // from reaching the next one.
    for (const QString &key : {kPackageLocationKey, kPrefixFormatKey, kDocumentNameTypeKey})
        defaults().removeObjectForKey(key);
}

void OrganizerFixture::loadLibraryCollection()
{
    QVariantMap library{{kCollectionName, QStringLiteral("Library")},
                        {kCollectionType, RKCollection::kLibrary}};
    ASSERT_EQ(mOrganizer->createCollectionWithInfo(library), 101);
    ASSERT_TRUE(mOrganizer->loadData());
}

QString OrganizerFixture::restartWithLibraryGrid()
{
    mOrganizer->resetLibraryState();
    QVariantMap grid{
        {kCollectionName, QStringLiteral("Library")},
        {kCollectionType, RKCollection::kLibrary},
        {kSmartRules, QVariantMap{{kSmartFilterSelection, 1},
                                  {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 11}}}}}}};
    // The map is not const because the collection's key is read from it after the call.
    if (mOrganizer->createCollectionWithInfo(grid) != 101)
        return {};
    return grid.value(kCollectionKey).toString();
}

int OrganizerFixture::executeAsAnotherProgram(const char *sql) const
{
    sqlite3 *connection = nullptr;
    // sqlite3_open creates a missing file, so a wrong path does not show up as an error here.
    int code = sqlite3_open(QFile::encodeName(databasePath()).constData(), &connection);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(connection, RKDatabaseInterface::kBusyTimeoutMs);
        // Execution stops at the first statement that fails; earlier ones keep their effect unless
        // the SQL opened a transaction.
        code = sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
    }
    // Closed even after a failed open, since SQLite usually hands out a handle then too.
    sqlite3_close(connection);
    return code;
}

std::shared_ptr<RKImageDocument> OrganizerFixture::addSavedPicture(const QString &name, QSize size)
{
    auto document = std::make_shared<RKImageDocument>();
    document->setDocumentName(name);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    document->initializeDocumentMembersWithImage(image);
    // EXPECT is used because ASSERT can only return from a void function, so the steps below run
    // even if the add is refused.
    EXPECT_EQ(mOrganizer->addDocument(document), 101);
    document->setDocumentSaveState(false);
    document->saveDocument();
    EXPECT_TRUE(QFileInfo(document->documentPath()).isDir());
    return document;
}

QString OrganizerFixture::addCollectionRow(const QString &name, int type, const QVariantMap &rules)
{
    QVariantMap record{{kCollectionName, name}, {kCollectionType, type}};
    if (!rules.isEmpty())
        record.insert(kSmartRules, rules);
    EXPECT_EQ(mDatabase->addCollectionWithInfo(record), 101);
    return record.value(kCollectionKey).toString();
}

std::pair<QString, QString> OrganizerFixture::addLibraryAndTrashRows()
{
    const auto rulesFor = [](int field) {
        return QVariantMap{{kSmartFilterSelection, 1},
                           {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, field}}}}};
    };
    const QString library = addCollectionRow(QStringLiteral("Library"), RKCollection::kLibrary, rulesFor(11));
    return {library, addCollectionRow(QStringLiteral("Trash"), RKCollection::kTrash, rulesFor(10))};
}

QStringList OrganizerFixture::addDocumentRows(const QStringList &names, int mediaType)
{
    QStringList keys;
    for (const QString &name : names) {
        // mAge keeps counting across calls: two names and then one more get offsets of 0, 1 and 2
        // seconds, so a later call's rows are still newer. The dates can therefore lie slightly in
        // the future.
        QVariantMap row{{kDocumentName, name},
                        {kDocumentMediaType, mediaType},
                        {kDocumentCreationDate, QDateTime::currentDateTime().addSecs(mAge++)}};
        EXPECT_EQ(mDatabase->addDocumentWithInfo(row), 101);
        keys.append(row.value(kDocumentKey).toString());
        EXPECT_TRUE(QDir().mkpath(packagePath(name, mediaType)));
    }
    return keys;
}

QString OrganizerFixture::packagePath(const QString &name, int mediaType) const
{
    // Type 0 goes to Images and any other value to Videos, so "A" with type 0 gives Images/A.ravik
    // under the library. The folder names are spelled out here and must match the constants SetUp
    // creates the folders from.
    return mLibrary + (mediaType == 0 ? QStringLiteral("/Images/") : QStringLiteral("/Videos/")) + name +
           QStringLiteral(".ravik");
}
