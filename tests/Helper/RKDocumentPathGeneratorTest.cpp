/*
 * Checks how stored settings become the path of a document package: a prefix, an optional time
 * stamp, the Images or Videos folder, and a number when the name is taken. The fixture gives each
 * test a temporary folder and a settings domain of its own, filled with the library's location,
 * the prefix and the name type. Tests adjust those settings, construct a generator on them and ask
 * it for names or paths. Names handed out are saved in the same settings, so one request can
 * affect the next.
 */
#include "Helper/RKDocumentPathGenerator.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

class PathGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        library = folder.filePath(QStringLiteral("RavikLibrary.libRavik"));
        // The counter makes the domain differ for each test in the process, so names saved by one
        // test cannot block names in another.
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.RavikCapture.paths%1").arg(++sCount));
        defaults->setObject(library, kPackageLoaction);
        // The trailing space is part of the prefix and is what separates it from the time stamp in
        // the expected names.
        defaults->setObject(QStringLiteral("Ravik_Capture "), kPrefixFormat);
        defaults->setObject(1, kDocumentNameType);
    }
    static inline int sCount = 0;
    QTemporaryDir folder;
    QString library;
    std::unique_ptr<platform::UserDefaults> defaults;
    const QDateTime afternoon{QDate(2016, 12, 16), QTime(15, 7, 9)};
};

} // namespace

TEST_F(PathGenerator, PrefixAndTimeStampInTheImagesOrVideosFolder)
{
    RKDocumentPathGenerator generator(*defaults);
    EXPECT_EQ(RKDocumentPathGenerator::timeStamp(afternoon), QStringLiteral("2016-12-16_03-07-09_PM"));
    // Type 0 goes to Images and type 1 to Videos. The time 15:07:09 is written on the twelve-hour
    // clock as 03-07-09_PM.
    EXPECT_EQ(generator.documentPathForMediaType(0, afternoon),
              library + QStringLiteral("/Images/Ravik_Capture 2016-12-16_03-07-09_PM.ravik"));
    EXPECT_TRUE(QDir(library).exists());
    // Within the same second: the name in use gets "2", straight after it.
    EXPECT_EQ(generator.documentPathForMediaType(1, afternoon),
              library + QStringLiteral("/Videos/Ravik_Capture 2016-12-16_03-07-09_PM2.ravik"));
    // One list serves both folders, which is why the first video already gets the 2: the image
    // holds the plain name.
    EXPECT_EQ(defaults->objectForKey(kSavedDocumentsNameList).toStringList(),
              (QStringList{QStringLiteral("Ravik_Capture 2016-12-16_03-07-09_PM"),
                           QStringLiteral("Ravik_Capture 2016-12-16_03-07-09_PM2")}));
}

TEST_F(PathGenerator, PrefixAloneCountsUpAndPackagesOfEitherKindBlockAName)
{
    defaults->setObject(0, kDocumentNameType);
    QDir().mkpath(library + QStringLiteral("/Videos/Shot.ravik"));
    defaults->setObject(QStringLiteral("Shot"), kPrefixFormat);
    RKDocumentPathGenerator generator(*defaults);
    generator.setDocumentNamesList({QStringLiteral("Shot2")}); // gone from disk, still taken
    // Shot exists as a package under Videos and Shot2 is only in the list, so counting stops at
    // Shot3.
    EXPECT_EQ(generator.documentNameForDocumentWithCreationDate(), QStringLiteral("Shot3"));
    // The package extension is dropped from a given name, while the dot in "v1.2 final" below is
    // kept as part of the name.
    EXPECT_EQ(generator.generateUniqueNameForDocumentGivenName(QStringLiteral("Other.ravik")),
              QStringLiteral("Other"));
    EXPECT_EQ(generator.generateUniqueNameForDocumentGivenName(QStringLiteral("v1.2 final")),
              QStringLiteral("v1.2 final"));
}

TEST_F(PathGenerator, APrefixNeverLeadsOutOfTheLibrary)
{
    defaults->setObject(0, kDocumentNameType);
    const struct {
        const char *prefix;
        const char *name;
    } cases[] = {
        {"../../etc/x", ".._.._etc_x"}, {"..", "__"}, {".", "_"}, {"a/b", "a_b"}, {" dotted. ", " dotted. "}};
    // Slashes become underscores, and a name that is just "." or ".." has its dots replaced too.
    // Dots and spaces elsewhere stay, so "../../etc/x" ends as the single component ".._.._etc_x".
    for (const auto &c : cases) {
        defaults->setObject(QString::fromUtf8(c.prefix), kPrefixFormat);
        RKDocumentPathGenerator generator(*defaults);
        const QString path = generator.documentPathForMediaType(0);
        EXPECT_EQ(QFileInfo(path).dir().absolutePath(),
                  QDir(library + QStringLiteral("/Images")).absolutePath())
            << c.prefix;
        EXPECT_EQ(QFileInfo(path).completeBaseName(), QString::fromUtf8(c.name)) << c.prefix;
    }
}

// An empty prefix without a time stamp never makes the hidden package ".ravik", and settings the main
// application never gave are the registered defaults: the prefix and a time stamp.
TEST_F(PathGenerator, AnEmptyNameIsNoHiddenPackageAndMissingSettingsAreTheDefaults)
{
    defaults->setObject(0, kDocumentNameType);
    defaults->setObject(QString(), kPrefixFormat);
    RKDocumentPathGenerator generator(*defaults);
    const QString first = generator.documentPathForMediaType(0, afternoon);
    EXPECT_EQ(first, library + QStringLiteral("/Images/untitled.ravik"));
    // Puts the package on disk, so the next request finds untitled in use and numbering goes on
    // with 2.
    QDir().mkpath(first);
    EXPECT_EQ(generator.documentPathForMediaType(0, afternoon),
              library + QStringLiteral("/Images/untitled2.ravik"));

    defaults->removeObjectForKey(kDocumentNameType);
    defaults->removeObjectForKey(kPrefixFormat);
    RKDocumentPathGenerator fresh(*defaults);
    EXPECT_EQ(fresh.documentNameForDocumentWithCreationDate(afternoon),
              QStringLiteral("Ravik_Capture 2016-12-16_03-07-09_PM"));
}
