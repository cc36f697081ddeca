#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocument.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseKeys.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

std::shared_ptr<RKDocument> namedDocument(const QString &name, int mediaType = 0)
{
    auto document = std::make_shared<RKDocument>();
    document->setDocumentName(name);
    document->setDocumentMediaType(mediaType);
    return document;
}

class OrganizerNames : public OrganizerFixture {
protected:
    // Takes the name the way a new document does: its path is set and the name enters the index.
    void take(const QString &name) { mOrganizer->setDocumentPath(namedDocument(name)); }
};

} // namespace

TEST_F(OrganizerNames, DefaultNamesGetANumberWhenTaken)
{
    // The registered prefix, trailing blank and all.
    defaults().setObject(QStringLiteral("Ravik_Capture "), kPrefixFormatKey);
    defaults().setObject(0, kDocumentNameTypeKey);
    QStringList names;
    for (int round = 0; round < 3; ++round) {
        auto document = std::make_shared<RKDocument>();
        mOrganizer->setDocumentPath(document);
        names.append(document->documentName());
        if (round == 0) {
            EXPECT_EQ(document->documentPath(), mLibrary + QStringLiteral("/Images/Ravik_Capture .ravik"));
        }
    }
    EXPECT_EQ(names, (QStringList{"Ravik_Capture ", "Ravik_Capture 2", "Ravik_Capture 3"}));

    mOrganizer->resetLibraryState();
    defaults().setObject(QStringLiteral("Shot"), kPrefixFormatKey);
    for (int round = 0; round < 3; ++round)
        mOrganizer->setDocumentPath(std::make_shared<RKDocument>());
    // A name taken only on disk, in the other media folder, is skipped as well.
    ASSERT_TRUE(QDir().mkpath(mLibrary + QStringLiteral("/Videos/Shot4.ravik")));
    EXPECT_EQ(mOrganizer->documentName(nullptr), QStringLiteral("Shot5"));
    // Only the last extension is stripped.
    EXPECT_EQ(mOrganizer->generateUniqueNameForDocumentGivenName(QStringLiteral("a.b.png")),
              QStringLiteral("a.b"));
    EXPECT_EQ(mOrganizer->generateUniqueNameForDocumentGivenName(QStringLiteral("Shot.png")),
              QStringLiteral("Shot5"));
}

TEST_F(OrganizerNames, TimeStampedNamesUseTheCreationDateOnATwelveHourClock)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    defaults().setObject(QStringLiteral("Ravik_Capture "), kPrefixFormatKey);
    defaults().setObject(1, kDocumentNameTypeKey);
    auto first = std::make_shared<RKDocument>();
    first->setCreationDate(QDateTime(QDate(2026, 12, 16), QTime(21, 5, 7)));
    mOrganizer->setDocumentPath(first);
    auto second = std::make_shared<RKDocument>();
    second->setCreationDate(first->creationDate());
    mOrganizer->setDocumentPath(second);
    QLocale::setDefault(previous);
    EXPECT_EQ(first->documentName(), QStringLiteral("Ravik_Capture 2026-12-16_09-05-07_PM"));
    EXPECT_EQ(second->documentName(), QStringLiteral("Ravik_Capture 2026-12-16_09-05-07_PM2"));
    EXPECT_EQ(first->documentPath(),
              mLibrary + QStringLiteral("/Images/Ravik_Capture 2026-12-16_09-05-07_PM.ravik"));
}

TEST_F(OrganizerNames, CopiesCountOnFromTheirOriginal)
{
    const struct {
        const char *original;
        QStringList taken;
        const char *expected;
    } cases[] = {
        {"Shot", {"Shot"}, "Shot copy"},
        {"Shot", {"Shot", "Shot copy"}, "Shot copy 2"},
        {"Shot", {"Shot", "Shot copy", "Shot copy 2"}, "Shot copy 3"},
        {"Shot copy", {"Shot copy"}, "Shot copy 2"},
        {"Shot copy", {"Shot copy", "Shot copy 2"}, "Shot copy 3"},
        {"Shot copy", {"Shot copy", "Shot copy 2", "Shot copy 3"}, "Shot copy 4"},
        {"Shot copy 5", {"Shot copy 5"}, "Shot copy 6"},
        {"Shot copy 9", {"Shot copy 9"}, "Shot copy 10"},
        {"Shot copy 99", {"Shot copy 99", "Shot copy 100"}, "Shot copy 101"},
        {"Shot copy final", {"Shot copy final"}, "Shot copy final copy"},
        {"copy of Shot", {"copy of Shot"}, "copy of Shot copy"},
        {"photocopy", {"photocopy"}, "photocopy copy"},
        {"a/b copy", {}, "a_b copy 2"},
    };
    for (const auto &testCase : cases) {
        mOrganizer->resetLibraryState();
        for (const QString &name : testCase.taken)
            take(name);
        EXPECT_EQ(mOrganizer->generateUniqueNameForDuplicateDocument(QString::fromUtf8(testCase.original)),
                  QString::fromUtf8(testCase.expected))
            << testCase.original;
    }
    // The duplicate flag ends with the duplicate: plain names number without a blank again.
    take(QStringLiteral("Plain"));
    EXPECT_EQ(mOrganizer->generateUniqueNameForDocumentGivenName(QStringLiteral("Plain")),
              QStringLiteral("Plain2"));
}

TEST_F(OrganizerNames, HostileNamesStayInsideTheLibrary)
{
    const QString images = QDir::cleanPath(mLibrary + QStringLiteral("/Images"));
    const QString hostile[] = {
        QStringLiteral("../x"),
        QStringLiteral("../../../../etc/passwd"),
        QStringLiteral("a/b"),
        QStringLiteral("line\nbreak"),
        QStringLiteral("tab\there\x01"),
        QString(300, u'n'),
        QStringLiteral(".."),
        QStringLiteral("."),
        QStringLiteral(".hidden"),
        QStringLiteral("/"),
        QStringLiteral("\\..\\x"),
        QString(150, QChar(0x00e9)),
    };
    for (const QString &name : hostile) {
        SCOPED_TRACE(name.left(40).toStdString());
        const auto check = [&](const QString &path) {
            const QFileInfo info(path);
            EXPECT_EQ(QDir::cleanPath(info.absolutePath()), images);
            EXPECT_TRUE(path.endsWith(QStringLiteral(".ravik")));
            const QString file = info.fileName();
            EXPECT_LE(file.toUtf8().size(), 255);
            for (const QChar c : file)
                EXPECT_FALSE(c.category() == QChar::Other_Control || c == u'/');
            // The package can really be made there.
            EXPECT_TRUE(QDir().mkpath(path));
        };
        auto document = namedDocument(name);
        mOrganizer->setDocumentPath(document);
        check(document->documentPath());
        EXPECT_EQ(QFileInfo(document->documentPath()).completeBaseName(), document->documentName());
        check(images + u'/' + mOrganizer->generateUniqueNameForDocumentGivenName(name) +
              QStringLiteral(".ravik"));
        check(images + u'/' + mOrganizer->generateUniqueNameForDuplicateDocument(name) +
              QStringLiteral(".ravik"));
    }
}

namespace {

// A package as the document classes leave it: its folder and a summary the rebuild can read.
void writePackage(const QString &package)
{
    ASSERT_TRUE(QDir().mkpath(package));
    QFile summary(package + QStringLiteral("/Summary.plist"));
    ASSERT_TRUE(summary.open(QIODevice::WriteOnly));
    summary.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "<key>DocumentMediaType</key><integer>0</integer>\n</dict>\n</plist>\n");
}

} // namespace

TEST_F(OrganizerNames, StoredNamesOpenTheirOwnPackages)
{
    const QStringList stored{
        QStringLiteral("Ravik_Capture "), QStringLiteral(" leading blank"),
        QString(70, QChar(0x6F22)),       QString(76, QChar(0x5B57)),
        QStringLiteral("v1.2 final."),    QStringLiteral("Ravik_Capture 2026-12-16_09-05-07_PM")};
    for (const QString &name : stored) {
        writePackage(mLibrary + QStringLiteral("/Images/") + name + QStringLiteral(".ravik"));
        QVariantMap row{{kDocumentName, name}, {kDocumentMediaType, 0}};
        ASSERT_EQ(mDatabase->addDocumentWithInfo(row), 101);
    }
    const auto opensItsOwnPackage = [&](const QString &name) {
        SCOPED_TRACE(name.toStdString());
        const QString key = mDatabase->documentKeyForDocumentWithName(name);
        ASSERT_FALSE(key.isEmpty());
        const auto document = mOrganizer->documentForKey(key);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->documentName(), name);
        EXPECT_EQ(document->documentPath(),
                  mLibrary + QStringLiteral("/Images/") + name + QStringLiteral(".ravik"));
        EXPECT_TRUE(QFileInfo(document->documentPath()).isDir());
    };
    for (const QString &name : stored)
        opensItsOwnPackage(name);

    // Rebuilt from the packages alone, the library finds every one of them again.
    mDatabase->closeDatabase();
    mOrganizer->resetLibraryState();
    ASSERT_TRUE(QFile::remove(databasePath()));
    RKDatabaseBuilder builder(mFolder.filePath(QStringLiteral("home")));
    EXPECT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Rebuilt);
    for (const QString &name : stored)
        opensItsOwnPackage(name);
    EXPECT_EQ(QDir(mLibrary + QStringLiteral("/Images")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
              stored.size());
}

TEST_F(OrganizerNames, MoviePathsAndNewMoviePackages)
{
    EXPECT_EQ(RKOrganizerHandler::movieDocumentPath(QStringLiteral("/L/Videos/Clip.ravik")),
              QStringLiteral("/L/Videos/Clip.ravik/Original/Clip.mov"));
    auto movie = namedDocument(QStringLiteral("Clip"), 1);
    mOrganizer->setDocumentPath(movie);
    EXPECT_EQ(movie->documentPath(), mLibrary + QStringLiteral("/Videos/Clip.ravik"));
    EXPECT_TRUE(mOrganizer->documentNameDictionary().contains(QStringLiteral("Clip")));

    defaults().setObject(QStringLiteral("Rec"), kPrefixFormatKey);
    defaults().setObject(0, kDocumentNameTypeKey);
    const QString path = mOrganizer->newDocumentPath(true);
    EXPECT_EQ(path, mLibrary + QStringLiteral("/Videos/Rec.ravik"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    // The folder on disk now takes the name, though the index never saw it.
    EXPECT_EQ(mOrganizer->newDocumentPath(false), mLibrary + QStringLiteral("/Videos/Rec2.ravik"));
    EXPECT_TRUE(RKOrganizerHandler::isCharacterValid(QString()));
    EXPECT_TRUE(RKOrganizerHandler::isCharacterValid(QStringLiteral("0123")));
    EXPECT_FALSE(RKOrganizerHandler::isCharacterValid(QStringLiteral("12a")));
}
