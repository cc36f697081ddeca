// The library as a person meets it at the start: another library handed to the program, an older
// library moved into a package, and a large library rebuilt behind its progress sheet.
#include "Application Controller/RavikProgramFixture.h"
#include "Library/RKDatabaseBuilder.h"
#include "support/UserInput.h"

#include <QSaveFile>

#include <sqlite3.h>

namespace {

using namespace ravikprogram;

constexpr uint32_t kReturnKey = 0xff0d;

class RavikLibraryOpening : public RavikSession {
protected:
    // A copy of the hand-written package under the name, in the folder.
    static bool copyPackage(const QString &folder, const QString &name)
    {
        const QString source = testsupport::fixturePath(QStringLiteral("documents/HandWritten.ravik"));
        const QString target = folder + u'/' + name + QStringLiteral(".ravik");
        QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        if (!QDir().mkpath(target))
            return false;
        while (it.hasNext()) {
            const QString file = it.next();
            const QString copy = target + file.mid(source.size());
            if (it.fileInfo().isDir() ? !QDir().mkpath(copy) : !QFile::copy(file, copy))
                return false;
        }
        return true;
    }

    static QList<QStringList> query(const QString &database, const char *sql)
    {
        QList<QStringList> rows;
        sqlite3 *connection = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(database).constData(), &connection, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(connection);
            return rows;
        }
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QStringList row;
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    row.append(QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement, column))));
                rows.append(row);
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(connection);
        return rows;
    }

    QString storedLibrary() const
    {
        return platform::UserDefaults(kRavikId).stringForKey(kPackageLocationKey);
    }

    // The agreement of a first start after an upgrade, answered as a person does.
    bool agreeToTheLicence()
    {
        const QString licence = QStringLiteral("Ravik Licence Agreement");
        return pressKeysInto(licence, {kReturnKey}) &&
               testsupport::spinUntil([&] { return !windowNamedIsShown(licence); }, 30000);
    }
};

} // namespace

TEST_F(RavikLibraryOpening, ALibraryGivenAtTheStartBecomesTheLibraryAndOneHandedOverLaterAsksToRestartOnIt)
{
    const QString other = path("home") + QStringLiteral("/other.libRavik");
    ASSERT_TRUE(copyPackage(other + QStringLiteral("/Images"), QStringLiteral("Elsewhere")));
    // The restart quits without the one-time question about the helper.
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(true, QStringLiteral("HelperWarningMessageShown"));
        ASSERT_TRUE(defaults.synchronize());
    }

    // `Ravik other.libRavik`: that library opens (its database is built from its package), nothing is
    // imported, and it stays the library.
    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {other}, mEnvironment, QProcess::SeparateChannels);
    QByteArray log;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            log += ravik->readAllStandardError();
            return log.contains("loaded:") && windowNamedRavikIsShown();
        },
        60000))
        << log.right(3000).data();
    EXPECT_TRUE(log.contains(QFile::encodeName(other))) << log.right(3000).data();
    EXPECT_FALSE(log.contains("import failed")) << log.right(3000).data();
    EXPECT_EQ(storedLibrary(), other);
    EXPECT_TRUE(QFileInfo::exists(RKDatabaseBuilder::databasePath(other)));
    EXPECT_FALSE(QFileInfo::exists(mLibrary));

    // The first library handed to the running program: it asks to restart on it, and does.
    ASSERT_TRUE(copyPackage(mLibrary + QStringLiteral("/Images"), QStringLiteral("AtHome")));
    QProcess *second = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {mLibrary}, mEnvironment);
    ASSERT_TRUE(hasFinished(second, 30000));
    EXPECT_EQ(second->exitCode(), 0);
    const QString question = QStringLiteral("Restart Ravik");
    ASSERT_TRUE(pressKeysInto(question, {kReturnKey}))
        << (log + ravik->readAllStandardError()).right(3000).data();
    ASSERT_TRUE(hasFinished(ravik, 60000));
    EXPECT_EQ(ravik->exitCode(), 0);
    // The new start runs on the library handed over.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return sessionProcesses(QStringLiteral("Ravik")).size() == 1 &&
                   QFileInfo::exists(RKDatabaseBuilder::databasePath(mLibrary)) && windowNamedRavikIsShown();
        },
        60000));
    EXPECT_EQ(storedLibrary(), mLibrary);
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(query(RKDatabaseBuilder::databasePath(mLibrary), "SELECT DocumentName FROM Documents"),
              (QList<QStringList>{{"AtHome"}}));
    EXPECT_EQ(query(RKDatabaseBuilder::databasePath(other), "SELECT DocumentName FROM Documents"),
              (QList<QStringList>{{"Elsewhere"}}));
}

TEST_F(RavikLibraryOpening, AnOlderLibraryIsMovedIntoItsPackageWithEveryRowsDocument)
{
    // The layout before library packages: the documents in the pictures folder, the database in the
    // application-support folder, and a program that ran before this version.
    const QString oldFolder = QFileInfo(mLibrary).path();
    const QStringList names{"First", "Second", "Third", "Fifth"};
    for (const QString &name : names)
        ASSERT_TRUE(copyPackage(oldFolder, name));
    const QString oldDatabase =
        path("home") + QStringLiteral("/Library/Application Support/Ravik/RavikDatabase.db");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(oldDatabase).path()));
    {
        QFile fixture(testsupport::fixturePath(QStringLiteral("library/before-2.0.sql")));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        sqlite3 *connection = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(oldDatabase).constData(), &connection), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(connection, fixture.readAll().constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(connection);
    }
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(QStringLiteral("1.5"), QStringLiteral("LastActiveVersion"));
        ASSERT_TRUE(defaults.synchronize());
    }

    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    ASSERT_TRUE(agreeToTheLicence());
    QByteArray log;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            log += ravik->readAllStandardError();
            return log.contains("loaded:");
        },
        60000))
        << log.right(3000).data();
    ASSERT_TRUE(terminateRavik(60000)) << (log + ravik->readAllStandardError()).right(3000).data();

    // Every row of the old database has its package in the library, and the database is sound.
    const QString database = RKDatabaseBuilder::databasePath(mLibrary);
    EXPECT_EQ(query(database, "PRAGMA integrity_check"), (QList<QStringList>{{"ok"}}));
    const QList<QStringList> rows = query(database, "SELECT DocumentName FROM Documents ORDER BY rowid");
    ASSERT_EQ(rows.size(), names.size());
    for (const QStringList &row : rows) {
        SCOPED_TRACE(row.first().toStdString());
        const QString package =
            mLibrary + QStringLiteral("/Images/") + row.first() + QStringLiteral(".ravik");
        EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/Summary.plist")));
        EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/RavikDocument.xml")));
    }
    // The old documents stay where they were.
    for (const QString &name : names)
        EXPECT_TRUE(QFileInfo::exists(oldFolder + u'/' + name + QStringLiteral(".ravik/Summary.plist")));
    EXPECT_FALSE(log.contains("have no package")) << log.right(3000).data();
}

TEST_F(RavikLibraryOpening, ALargeLibraryWithoutItsDatabaseIsRebuiltBehindTheBuildingSheet)
{
    // Twenty thousand packages of a summary each, and no database.
    constexpr int kDocuments = 20000;
    const QString images = mLibrary + QStringLiteral("/Images/");
    const QByteArray summary = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "\t<key>DocumentCreationDate</key>\n\t<date>2020-01-02T03:04:05Z</date>\n"
                               "\t<key>DocumentMediaType</key>\n\t<integer>0</integer>\n</dict>\n</plist>\n";
    for (int i = 0; i < kDocuments; ++i) {
        const QString package = images + QStringLiteral("Shot %1.ravik").arg(i);
        ASSERT_TRUE(QDir().mkpath(package));
        QFile file(package + QStringLiteral("/Summary.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(summary) == summary.size());
    }

    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    // The sheet is up while the packages are read, named for the work, and goes when it is done.
    const QString sheet = QStringLiteral("Building the library");
    QByteArray log;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            log += ravik->readAllStandardError();
            return windowNamedIsShown(sheet);
        },
        120000))
        << log.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            log += ravik->readAllStandardError();
            return log.contains("loaded:") && !windowNamedIsShown(sheet);
        },
        120000))
        << log.right(3000).data();
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(query(RKDatabaseBuilder::databasePath(mLibrary), "SELECT count(*) FROM Documents"),
              (QList<QStringList>{{QString::number(kDocuments)}}));
}
