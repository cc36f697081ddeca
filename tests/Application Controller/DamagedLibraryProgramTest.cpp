// A library whose database is damaged, opened by the real program: the library comes back from its
// packages, and the person is told what came back, what could not, and where the damaged file is kept,
// even when the program is killed right after it moved the file aside.
#include "Application Controller/RavikProgramFixture.h"
#include "Library/RKDatabaseBuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace ravikprogram;

namespace {

class DamagedLibrary : public RavikSession {
protected:
    void SetUp() override
    {
        RavikSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        mDatabaseFolder = mLibrary + QStringLiteral("/Database");
        // Two whole packages, a database that is none and no backup copy.
        for (const char *name : {"First", "Second"}) {
            const QString package =
                mLibrary + QStringLiteral("/Images/") + QString::fromLatin1(name) + QStringLiteral(".ravik");
            ASSERT_TRUE(QDir().mkpath(package));
            QFile summary(package + QStringLiteral("/Summary.plist"));
            ASSERT_TRUE(summary.open(QIODevice::WriteOnly));
            summary.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "<key>DocumentMediaType</key><integer>0</integer>\n</dict>\n</plist>\n");
        }
        ASSERT_TRUE(QDir().mkpath(mLibrary + QStringLiteral("/Videos")));
        ASSERT_TRUE(QDir().mkpath(mDatabaseFolder));
        QFile database(mDatabaseFolder + QStringLiteral("/RavikDatabase.db"));
        ASSERT_TRUE(database.open(QIODevice::WriteOnly));
        database.write(QByteArray(8192, '\x5a'));
    }

    QStringList keptAside() const
    {
        return QDir(mDatabaseFolder).entryList({QStringLiteral("RavikDatabase.db.replaced-*")}, QDir::Files);
    }

    QProcess *startRavik()
    {
        mLog.clear();
        return start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    }

    QByteArray logOf(QProcess *ravik) { return mLog += ravik->readAllStandardError(); }

    // The alert is up and its text, as logged, says what came back and where the damaged file is.
    void expectTheDamageTold(QProcess *ravik)
    {
        const QString title = QStringLiteral("The library database was damaged");
        ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedIsShown(title); }, 60000))
            << logOf(ravik).right(3000).data();
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return logOf(ravik).contains("the library database was damaged:"); }, 10000));
        const QByteArray log = logOf(ravik);
        const QByteArray told = log.mid(log.indexOf("the library database was damaged:"));
        EXPECT_TRUE(told.contains("2 documents were recovered")) << told.left(600).data();
        // The file named is the person's damaged one, as it was (a start cut short may have put aside a
        // half-built one after it too).
        QString named;
        for (const QString &aside : keptAside()) {
            QFile kept(mDatabaseFolder + u'/' + aside);
            if (told.contains(aside.toUtf8()) && kept.open(QIODevice::ReadOnly))
                named = kept.readAll() == QByteArray(8192, '\x5a') ? aside : QString();
        }
        EXPECT_FALSE(named.isEmpty()) << told.left(600).data() << keptAside().join(u' ').toStdString();
    }

    QString mDatabaseFolder;
    QByteArray mLog;
};

} // namespace

TEST_F(DamagedLibrary, TheRebuiltLibraryIsToldWithWhatCameBackAndWhereTheDamagedFileIsKept)
{
    QProcess *ravik = startRavik();
    ASSERT_NO_FATAL_FAILURE(expectTheDamageTold(ravik));
}

// Killed as soon as the damaged file is out of the way: the next start tells it all the same.
TEST_F(DamagedLibrary, AStartKilledAfterTheDamagedFileWentAsideTellsItAtTheNextStart)
{
    QProcess *first = startRavik();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !keptAside().isEmpty(); }, 60000))
        << logOf(first).right(3000).data();
    first->kill();
    ASSERT_TRUE(hasFinished(first, 10000));
    testsupport::killSessionPrograms(path("run"));
    QProcess *second = startRavik();
    ASSERT_NO_FATAL_FAILURE(expectTheDamageTold(second));
}
