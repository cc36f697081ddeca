/*
 * Checks how a document is kept as a package folder holding its XML, Summary.plist,
 * documentProperties.plist and thumbnail, using ItemDocument as a document whose content is a list
 * of strings. Saves, loads, imports and exports report through the notification centre, so a
 * Listener is set up before the call and its list is examined afterwards. Saves are checked as
 * soon as they return, whereas loads, imports and exports end later and are waited for with
 * spinUntil(). The document's save state decides how much a save writes: false means the whole
 * package, true just the parts that are marked as changed and the view state.
 */
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKPackageFiles.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/Core/DocumentTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/xattr.h>

namespace {

const QString kFixture = QStringLiteral("documents/HandWritten.ravik");

// Uses the package code's own folder copy, so that tests which remove or replace members work on a
// copy and leave the fixture as it is.
bool copyTree(const QString &from, const QString &to)
{
    return RKPackageFiles::replaceItemWithCopy(from, to);
}

// A missing or unreadable file gives an empty array, which cannot be told from a file that is
// empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing ASSERT_TRUE returns from this function alone, which is why it has to be void. The
// calling test carries on with the failure recorded.
void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Counts one notification name from one document.
struct Listener {
    // Whole notifications are kept, so a test can look at their userInfo as well as at their
    // number.
    QList<platform::Notification> received;
    platform::ObserverToken token;
    // The observer's lambda holds this, so a Listener has to stay at the address where it was made
    // for as long as it is registered.
    Listener(const QString &name, const void *object)
    {
        token = platform::NotificationCenter::defaultCenter().addObserver(
            name, object, [this](const platform::Notification &n) { received.append(n); });
    }
    // Ends the registration before received is destroyed; a notification posted later would
    // otherwise append to a list that is gone.
    ~Listener() { platform::NotificationCenter::defaultCenter().removeObserver(token); }
};

// Reduces a map to its keys and value types, so that two property lists can be compared by layout
// whatever their values are. Types that a read may swap are folded together first: a 3 held as
// qint64 and a 3 held as int both count as Int. Nested maps count as one entry and need a call of
// their own.
QMap<QString, int> keyTypes(const QVariantMap &map)
{
    QMap<QString, int> types;
    for (auto it = map.begin(); it != map.end(); ++it) {
        int type = it.value().userType();
        // Whole numbers read back as int or qint64 depending on their size; strings lists as lists.
        if (type == QMetaType::LongLong)
            type = QMetaType::Int;
        if (type == QMetaType::QStringList)
            type = QMetaType::QVariantList;
        if (type == QMetaType::Float)
            type = QMetaType::Double;
        types.insert(it.key(), type);
    }
    return types;
}

// Gives each test its own temporary folder, which QTemporaryDir removes with its content when the
// test ends. path() only builds a name inside it and creates nothing, so a test can start from a
// package that does not exist yet.
class RKDocumentPackageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(RKDocumentPackageTest, ReadsTheHandWrittenPackage)
{
    const QString package = path(QStringLiteral("HandWritten.ravik"));
    ASSERT_TRUE(copyTree(testsupport::fixturePath(kFixture), package));
    auto document = std::make_shared<ItemDocument>();
    // The path is passed with a trailing slash, and documentPath() must come back without it,
    // because member paths are built by appending text that starts with a slash.
    document->readSummary(package + QLatin1Char('/'));
    EXPECT_EQ(document->documentPath(), package);
    EXPECT_EQ(document->documentName(), QStringLiteral("HandWritten"));
    EXPECT_EQ(document->documentType(), 1);
    EXPECT_EQ(document->documentMediaType(), 0);
    EXPECT_EQ(document->documentTitle(), QStringLiteral("A page title"));
    EXPECT_EQ(document->documentURL(), QStringLiteral("https://example.org/page"));
    EXPECT_EQ(document->documentDescription(), QStringLiteral("Hand-written package"));
    EXPECT_EQ(document->documentTags(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(document->documentInfo().documentSharedBy(), (QVariantList{2, 5}));
    EXPECT_EQ(document->documentSize(), QSizeF(4, 3));
    EXPECT_EQ(document->documentInfo().documentDuration(), -1.0);
    EXPECT_EQ(document->thumbnailPath(), package + QStringLiteral("/Thumbnail/Thumbnail.png"));
    const QImage thumbnail = document->getThumbnailFromThumbnailManager(true);
    ASSERT_EQ(thumbnail.size(), QSize(4, 3));
    // The colour tells where the picture came from: the stored thumbnail is red in this corner,
    // while one made from the fixture's original is expected to be blue in a later test.
    EXPECT_EQ(thumbnail.pixelColor(0, 0), QColor(255, 0, 0));

    // The view state has a file and a read call of its own, apart from the summary read above.
    document->loadDocumentProperties(package);
    EXPECT_EQ(document->zoomRatioInPercentage(), 150.0);
    EXPECT_TRUE(document->customZoomed());
    EXPECT_EQ(document->scrollPointRatio(), QPointF(0.25, 0.75));
    EXPECT_EQ(document->documentScaleFactor(), 2.0);
    EXPECT_TRUE(document->zoomLocked());
}

TEST_F(RKDocumentPackageTest, WritesTheLayoutAndKeysOfTheHandWrittenPackage)
{
    const QString fixture = testsupport::fixturePath(kFixture);
    const QVariantMap expectedSummary = platform::PropertyList::readFile(fixture + kSummaryPlist).toMap();
    const QVariantMap expectedProperties =
        platform::PropertyList::readFile(fixture + QStringLiteral("/documentProperties.plist")).toMap();
    // A fixture that cannot be read would turn into an empty map, and the comparisons below would
    // be made against nothing, so the test stops here.
    ASSERT_FALSE(expectedSummary.isEmpty());

    const QString package = path(QStringLiteral("HandWritten.ravik"));
    auto document = std::make_shared<ItemDocument>();
    document->makeNew(package, {QStringLiteral("one")});
    // The name is set by its own call, since a record does not take kDocName from a summary.
    document->setDocumentName(QStringLiteral("HandWritten"));
    // Filling the record from the fixture's own summary lets the saved summary be compared with it
    // value by value.
    document->readInfo(expectedSummary);
    document->setCustomZoomed(true);
    document->setZoomRatioInPercentage(150);
    document->setThumbnail(QImage(QStringLiteral("%1/Thumbnail/Thumbnail.png").arg(fixture)));
    ASSERT_TRUE(RKPackageFiles::createPackageFolder(package));
    document->saveDocument();
    EXPECT_TRUE(document->documentSaveState());

    // ".directory" names the thumbnail as the folder's picture for Dolphin.
    const QStringList members{QStringLiteral(".directory"), QStringLiteral("RavikDocument.xml"),
                              QStringLiteral("Summary.plist"), QStringLiteral("Thumbnail"),
                              QStringLiteral("documentProperties.plist")};
    // The comparison includes the order: the dot file first, then capitals before small letters,
    // so documentProperties.plist comes last.
    EXPECT_EQ(RKPackageFiles::folderEntries(package), members);
    EXPECT_EQ(RKPackageFiles::folderEntries(package + QStringLiteral("/Thumbnail")),
              QStringList{QStringLiteral("Thumbnail.png")});

    const QVariantMap summary = platform::PropertyList::readFile(package + kSummaryPlist).toMap();
    EXPECT_EQ(keyTypes(summary), keyTypes(expectedSummary));
    EXPECT_EQ(summary, expectedSummary) << "every value of the fixture comes back as written";
    // For the view state just the keys and types are compared. The scroll point and the scale are
    // not set on this document, so they differ from the fixture's 0.25, 0.75 and 2.
    const QVariantMap properties =
        platform::PropertyList::readFile(package + QStringLiteral("/documentProperties.plist")).toMap();
    EXPECT_EQ(keyTypes(properties), keyTypes(expectedProperties));
    // keyTypes() sees the scroll point as a single map entry, so its inner keys are compared in a
    // second pass.
    EXPECT_EQ(keyTypes(properties.value(kScrollPointRatio).toMap()),
              keyTypes(expectedProperties.value(kScrollPointRatio).toMap()));

    const QByteArray xml = readAll(package + kRavikXmlFile);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("<RavikDocument DocumentVersionKey=\"3.0\">")) << xml.constData();
}

struct MediaTypeCase {
    const char *name;
    int summaryMediaType; // -1: no summary
    int expected;
};

TEST_F(RKDocumentPackageTest, MediaTypeOfAPath)
{
    // For plain files the suffix decides, and its letter case matters: m4V and m4v give 1 but M4V
    // gives 0, mp4 gives 1 but MP4 gives 0, while mov gives 1 in both spellings listed. A package
    // takes the type from its summary, so b.ravik gives 1 and a.ravik, which has none, gives 0.
    const std::vector<MediaTypeCase> cases = {
        {"a.ravik", -1, 0}, {"b.ravik", 1, 1}, {"c.m4V", -1, 1},  {"d.M4V", -1, 0}, {"e.MP4", -1, 0},
        {"f.mov", -1, 1},   {"g.MOV", -1, 1},  {"h.3gp", -1, 1},  {"i.avi", -1, 1}, {"j.png", -1, 0},
        {"k.mp4", -1, 1},   {"l.m4v", -1, 1},  {"m.RAVIK", -1, 0}};
    for (const MediaTypeCase &c : cases) {
        const QString target = path(QString::fromLatin1(c.name));
        if (c.summaryMediaType >= 0) {
            // Only a row with a summary gets a folder on disk. The other names are judged without
            // a file behind them.
            QDir().mkpath(target);
            ASSERT_TRUE(platform::PropertyList::writeFile(QVariantMap{{kDocMediaType, c.summaryMediaType}},
                                                          target + kSummaryPlist));
        }
        EXPECT_EQ(RKDocument::documentTypeFromFilepath(target), c.expected) << c.name;
    }
}

struct VersionCase {
    const char *attribute; // nullptr: no attribute
    bool loads;
};

TEST_F(RKDocumentPackageTest, FormatVersionsNewerThanTheCurrentAreRefused)
{
    // The current version is 3.0. An older one, a plain 3 and a file without the attribute all
    // load, while 3.0.1 already counts as newer because of its extra part and is refused like 3.1
    // and 4.
    const std::vector<VersionCase> cases = {{"3.0", true},  {"2.0", true},   {"2.5", true},
                                            {"3", true},    {nullptr, true}, {"3.0.1", false},
                                            {"3.1", false}, {"4", false},    {"4.0", false}};
    for (const VersionCase &c : cases) {
        const QString package =
            path(QStringLiteral("Version %1.ravik").arg(QLatin1String(c.attribute ? c.attribute : "none")));
        ASSERT_TRUE(RKPackageFiles::createPackageFolder(package));
        const QByteArray root = c.attribute
                                    ? QByteArray("<RavikDocument DocumentVersionKey=\"") + c.attribute + "\">"
                                    : QByteArray("<RavikDocument>");
        // The single item makes the outcome visible: "kept" appears in the document if the content
        // was read, and the list stays empty if the version was refused first.
        writeText(package + kRavikXmlFile, root + "<Item Value=\"kept\"/></RavikDocument>");

        auto document = std::make_shared<ItemDocument>();
        document->setDocumentPath(package);
        // The listener is registered before beginLoad(), because an error posted before
        // registration would be missed.
        Listener errors(kDocumentLoadError, document.get());
        document->beginLoad();
        // Either outcome ends the wait, so a wrong verdict fails the checks below with the version
        // in the message instead of running into the time limit.
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return document->isLoaded() || !errors.received.isEmpty();
        })) << c.attribute;
        // An error after the load would have been queued by now.
        ASSERT_TRUE(testsupport::runPostedEvents()) << c.attribute;
        EXPECT_EQ(document->isLoaded(), c.loads) << c.attribute;
        EXPECT_EQ(errors.received.isEmpty(), c.loads) << c.attribute;
        // Progress ends at 100 for a refused load too, so it says that the load is over and not
        // that it worked.
        EXPECT_EQ(document->progress(), 100) << c.attribute;
        if (c.loads) {
            EXPECT_EQ(document->items, QStringList{QStringLiteral("kept")}) << c.attribute;
            EXPECT_EQ(document->refreshCount, 1);
        } else {
            EXPECT_TRUE(document->items.isEmpty())
                << "the refused file's content is never read: " << c.attribute;
            EXPECT_EQ(document->refreshCount, 0);
            EXPECT_FALSE(document->documentLoadError().isNull());
            // The error travels in userInfo under a key equal to the notification's own name, and
            // it must match the one the document keeps.
            EXPECT_EQ(errors.received.value(0).userInfo.value(kDocumentLoadError).value<platform::Error>(),
                      document->documentLoadError());
        }
        if (c.loads && c.attribute && QByteArray(c.attribute) != "3.0") {
            // An older file is written back in the current format at the next full save.
            document->setDocumentSaveState(false);
            // The state was set to false just above, which makes this a full save. A document that
            // counts as saved would leave its XML untouched, old version number included.
            document->saveDocument();
            EXPECT_TRUE(readAll(package + kRavikXmlFile).contains("DocumentVersionKey=\"3.0\""));
            // A second document reads the file from disk, so the version and the item checked here
            // cannot be left over from the memory of the first.
            auto again = std::make_shared<ItemDocument>();
            again->setDocumentPath(package);
            EXPECT_TRUE(again->startParsing(package + kRavikXmlFile).isNull());
            EXPECT_EQ(again->versionNumber(), QStringLiteral("3.0"));
            EXPECT_EQ(again->items, QStringList{QStringLiteral("kept")});
        }
    }
}

TEST_F(RKDocumentPackageTest, MissingPackageOrXmlEndsTheLoadWithNotFound)
{
    struct Case {
        const char *name;
        bool makeFolder;
        bool withDescription;
    };
    // Both say what is missing in words, not by the error's key.
    for (const Case &c : {Case{"no folder", false, true}, Case{"no xml", true, true}}) {
        const QString package = path(QStringLiteral("%1.ravik").arg(QLatin1String(c.name)));
        if (c.makeFolder) {
            ASSERT_TRUE(QDir().mkpath(package));
        }
        auto document = std::make_shared<ItemDocument>();
        document->setDocumentPath(package);
        // The flag is set beforehand so that the last check proves the failed load clears it; a
        // fresh document might be unloaded anyway.
        document->setIsDocLoaded(true);
        Listener errors(kDocumentLoadError, document.get());
        document->beginLoad();
        ASSERT_TRUE(testsupport::spinUntil([&] { return !errors.received.isEmpty(); })) << c.name;
        const platform::Error error = document->documentLoadError();
        // A missing folder and a missing XML file give the same domain and code, so callers can
        // treat both as one kind of error.
        EXPECT_EQ(error.domain(), kDocumentNotFoundErrorMsg) << c.name;
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.userInfo().contains(platform::kLocalizedDescriptionKey), c.withDescription) << c.name;
        EXPECT_NE(error.localizedDescription(), kDocumentNotFoundErrorMsg) << c.name;
        EXPECT_FALSE(document->isLoaded());
    }
}

TEST_F(RKDocumentPackageTest, DiskFullDuringALoadIsReportedAsASaveError)
{
    auto document = std::make_shared<ItemDocument>();
    // Starting from a loaded document shows that this error leaves the load alone: the flag stays
    // set and no load error is stored.
    document->setIsDocLoaded(true);
    Listener saveErrors(KErrorWhileSavingDocumentNotification, document.get());
    Listener loadErrors(kDocumentLoadError, document.get());
    // sendError() picks the notification by looking at the error. This domain and code go to the
    // save listener, and they do so before the call returns, so no waiting is needed.
    document->sendError(platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -34));
    ASSERT_EQ(saveErrors.received.size(), 1);
    EXPECT_EQ(saveErrors.received[0]
                  .userInfo.value(KErrorWhileSavingDocumentNotification)
                  .value<platform::Error>()
                  .code(),
              -34);
    EXPECT_TRUE(loadErrors.received.isEmpty());
    EXPECT_TRUE(document->isLoaded());
    EXPECT_TRUE(document->documentLoadError().isNull());
}

TEST_F(RKDocumentPackageTest, ViewStateRules)
{
    const QString package = path(QStringLiteral("View.ravik"));
    ASSERT_TRUE(QDir().mkpath(package));
    const QString file = package + QStringLiteral("/documentProperties.plist");

    // The zoom of 10 lies below the limit and is dropped, and the custom flag goes with it even
    // though the file says true: without a usable zoom it would have nothing to describe.
    ASSERT_TRUE(platform::PropertyList::writeFile(
        QVariantMap{{kZoomRatioInPercentage, 10.0}, {kCustomZoomed, true}}, file));
    auto document = std::make_shared<ItemDocument>();
    document->loadDocumentProperties(package);
    EXPECT_EQ(document->zoomRatioInPercentage(), -1.0) << "a zoom below 12.5 is ignored";
    EXPECT_FALSE(document->customZoomed());
    // The file has no scroll point and no scale, so the defaults apply: the middle at 0.5, 0.5 and
    // a scale of 1.
    EXPECT_EQ(document->scrollPointRatio(), QPointF(0.5, 0.5));
    EXPECT_EQ(document->documentScaleFactor(), 1.0);

    // The view is locked after loading, and a locked document drops what setScrollPointRatio() is
    // given.
    EXPECT_TRUE(document->zoomLocked());
    document->setScrollPointRatio(QPointF(0.1, 0.2));
    EXPECT_EQ(document->scrollPointRatio(), QPointF(0.5, 0.5)) << "locked";

    // The editor pushes its state during the notification, while the lock is lifted.
    Listener listener(kSaveDocumentPropertiesNotification, document.get());
    // This observer plays the editor. Its setters take effect only because
    // saveDocumentProperties() lifts the lock before posting; the same setter was ignored a few
    // lines above. What they set must be in place before the file is written.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kSaveDocumentPropertiesNotification, document.get(), [&](const platform::Notification &) {
            document->setScrollPointRatio(QPointF(0.3, 0.6));
            document->setZoomRatioInPercentage(200);
        });
    EXPECT_TRUE(document->saveDocumentProperties(package));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The lock is back when the save returns, so later pushes are ignored again.
    EXPECT_TRUE(document->zoomLocked());
    const QVariantMap written = platform::PropertyList::readFile(file).toMap();
    EXPECT_EQ(written.value(kZoomRatioInPercentage).toDouble(), 200.0);
    // The values are compared at float precision, since a ratio that passed through a float does
    // not return as exactly the same double as 0.6.
    EXPECT_FLOAT_EQ(float(written.value(kScrollPointRatio).toMap().value(QStringLiteral("y")).toDouble()),
                    0.6f);
    EXPECT_EQ(listener.received.size(), 1);
}

TEST_F(RKDocumentPackageTest, SavedDocumentWithAnUnchangedRecordWritesOnlyTheViewState)
{
    const QString package = path(QStringLiteral("Saved.ravik"));
    auto document = std::make_shared<ItemDocument>();
    document->makeNew(package, {QStringLiteral("a")});
    Listener saved(KDocumentIsSavedNotification, document.get());
    document->saveDocument();
    ASSERT_EQ(saved.received.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/documentProperties.plist")))
        << "a first save writes the whole package, the view state included";
    const QByteArray xml = readAll(package + kRavikXmlFile);

    // The content changes while the document still counts as saved. Nothing detects such a change:
    // whoever alters the content has to set the save state to false, or the next save leaves the
    // XML as it is.
    document->items = {QStringLiteral("changed in memory only")};
    document->saveDocument();
    EXPECT_EQ(saved.received.size(), 1) << "nothing posted";
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/documentProperties.plist")));
    EXPECT_EQ(readAll(package + kRavikXmlFile), xml);

    // A metadata change rewrites the summary alone.
    RecordingLibrary library;
    // An update reaches the record only when a library accepts it, so the recorder has to exist
    // before this call.
    document->documentInfo().updateDocumentTitle(QStringLiteral("New title"), QStringLiteral("Document1"));
    document->saveDocument();
    EXPECT_EQ(platform::PropertyList::readFile(package + kSummaryPlist).toMap().value(kDocTitle).toString(),
              QStringLiteral("New title"));
    // The items in memory still differ from the file, which shows that a marked record does not
    // pull the XML into the save.
    EXPECT_EQ(readAll(package + kRavikXmlFile), xml);
}

TEST_F(RKDocumentPackageTest, SaveIntoAnUncreatableFolderFailsAndKeepsTheState)
{
    // A plain file takes the place of the parent folder. Creating a folder below it fails whatever
    // rights the user running the tests has, which read-only permissions would not guarantee.
    const QString blocker = path(QStringLiteral("file"));
    writeText(blocker, "not a folder");
    auto document = std::make_shared<ItemDocument>();
    document->makeNew(blocker + QStringLiteral("/Doc.ravik"), {});
    Listener failed(KErrorWhileSavingDocumentNotification, document.get());
    document->saveDocument();
    EXPECT_EQ(failed.received.size(), 1);
    // The state stays false, so the document still counts as unsaved and a later save starts over.
    EXPECT_FALSE(document->documentSaveState());
}

TEST_F(RKDocumentPackageTest, AFailingMemberMakesTheSaveFailAndKeepsTheOldFile)
{
    const QString package = path(QStringLiteral("Fail.ravik"));
    auto document = std::make_shared<ItemDocument>();
    document->makeNew(package, {QStringLiteral("first")});
    document->saveDocument();
    const QByteArray xml = readAll(package + kRavikXmlFile);
    // An empty text here would make the final comparison pass without proving anything.
    ASSERT_FALSE(xml.isEmpty());

    // A folder where the summary should be makes that write fail.
    RecordingLibrary library;
    document->documentInfo().updateDocumentTitle(QStringLiteral("x"), QStringLiteral("Document1"));
    QFile::remove(package + kSummaryPlist);
    ASSERT_TRUE(QDir().mkdir(package + kSummaryPlist));
    document->items = {QStringLiteral("second")};
    // Forces a full save, in which both the XML and the summary are due to be written.
    document->setDocumentSaveState(false);
    Listener failed(KErrorWhileSavingDocumentNotification, document.get());
    document->saveDocument();
    EXPECT_EQ(failed.received.size(), 1);
    EXPECT_FALSE(document->documentSaveState());
    // "second" must not have reached the disk. One member that cannot be written keeps the new XML
    // out as well, so the package does not end up with new content beside an old summary.
    EXPECT_EQ(readAll(package + kRavikXmlFile), xml);
}

TEST_F(RKDocumentPackageTest, WebArchiveNamesAreSafeAndTheLastOneIsFound)
{
    // The setting lives in the standard defaults, which the whole process shares. It is removed
    // right after the save so that other tests do not run with it.
    platform::UserDefaults::standardUserDefaults().setObject(true, kSaveWebArchiveState);
    const QString package = path(QStringLiteral("Web.ravik"));
    auto document = std::make_shared<ItemDocument>();
    document->makeNew(package, {});
    document->setWebArchive("archive bytes");
    // Used as it stands, this page name would lead out of the package through its ".." parts, and
    // it holds a line break too.
    document->setWebPageName(QStringLiteral("../../escape/..\nTitle"));
    document->saveDocument();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kSaveWebArchiveState);

    const QString archive = document->webArchivePath();
    ASSERT_FALSE(archive.isEmpty());
    // The archive must lie directly in the package folder, which shows that no part of the name
    // was taken as a path.
    EXPECT_EQ(QFileInfo(archive).absolutePath(), QFileInfo(package).absoluteFilePath());
    EXPECT_EQ(readAll(archive), QByteArray("archive bytes"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape"))));

    writeText(package + QStringLiteral("/A.webarchive"), "a");
    writeText(package + QStringLiteral("/zz.webarchive"), "z");
    // With several archives present the last one by name is chosen: zz.webarchive comes after
    // A.webarchive and after the one just saved.
    EXPECT_EQ(document->webArchivePath(), package + QStringLiteral("/zz.webarchive"));
}

TEST_F(RKDocumentPackageTest, AWebArchiveThatCannotBeWrittenFailsTheSave)
{
    platform::UserDefaults::standardUserDefaults().setObject(true, kSaveWebArchiveState);
    const QString package = path(QStringLiteral("Page.ravik"));
    auto document = std::make_shared<ItemDocument>();
    document->makeNew(package, {QStringLiteral("x")});
    document->setWebArchive("archive bytes");
    // The page name becomes the file name, here Page.webarchive, which is the place blocked below.
    document->setWebPageName(QStringLiteral("Page"));
    // Something that is no file stands where the archive goes.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Page.webarchive/inside")));
    // The blocking folder has content, so a file cannot simply be renamed over it. Listening for
    // both outcomes shows that a failed archive counts as a failed save and is not reported as
    // saved as well.
    Listener failed(KErrorWhileSavingDocumentNotification, document.get());
    Listener saved(KDocumentIsSavedNotification, document.get());
    document->saveDocument();
    EXPECT_EQ(failed.received.size(), 1);
    EXPECT_TRUE(saved.received.isEmpty());
    EXPECT_FALSE(document->documentSaveState()) << "the next save tries again";

    QDir(package + QStringLiteral("/Page.webarchive")).removeRecursively();
    // The same document saves now without being given the archive again, so the failed attempt
    // must not have thrown the bytes away.
    document->saveDocument();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kSaveWebArchiveState);
    EXPECT_EQ(saved.received.size(), 1);
    EXPECT_EQ(readAll(package + QStringLiteral("/Page.webarchive")), QByteArray("archive bytes"));
}

TEST_F(RKDocumentPackageTest, ImportRefusesAnExistingPackageOrAMissingSource)
{
    const QString source = path(QStringLiteral("source.png"));
    writeText(source, "bytes");
    struct Case {
        const char *name;
        QString source;
        bool existing;
        bool expected;
    };
    // The import succeeds only with a source that exists and a package that does not. An existing
    // package is refused even though the source is good, so its content cannot be overwritten.
    const std::vector<Case> cases = {{"fresh", source, false, true},
                                     {"existing", source, true, false},
                                     {"missing source", path(QStringLiteral("none.png")), false, false}};
    for (const Case &c : cases) {
        const QString package = path(QStringLiteral("Import %1.ravik").arg(QLatin1String(c.name)));
        if (c.existing)
            QDir().mkpath(package);
        auto document = std::make_shared<ItemDocument>();
        document->setImportFilePath(c.source);
        document->setDocumentPath(package);
        Listener imported(kDocumentIsImported, document.get());
        document->import();
        // The notification comes for a refused import too, with kStatus false, so a waiting caller
        // is released in either case.
        ASSERT_TRUE(testsupport::spinUntil([&] { return !imported.received.isEmpty(); })) << c.name;
        EXPECT_EQ(imported.received[0].userInfo.value(kStatus).toBool(), c.expected) << c.name;
        // The source path is dropped whatever the outcome, so another import needs it set again.
        EXPECT_TRUE(document->importFilePath().isEmpty());
        // A folder is expected if the import made it or if it stood there before. The missing
        // source must leave no empty package behind.
        EXPECT_EQ(QFileInfo(package).isDir(), c.expected || c.existing) << c.name;
    }
}

TEST_F(RKDocumentPackageTest, RenameMovesThePackageAndRewritesTheName)
{
    const QString package = path(QStringLiteral("Old.ravik"));
    auto document = std::make_shared<ItemDocument>();
    document->makeNew(package, {QStringLiteral("x")});
    document->setDocumentName(QStringLiteral("Old"));
    document->saveDocument();
    const QString renamed = path(QStringLiteral("New.ravik"));
    ASSERT_TRUE(document->renameWithName(QStringLiteral("New"), renamed));
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_EQ(document->documentPath(), renamed);
    // The name is read from the file on disk, with no save in between, which shows that the rename
    // itself wrote the summary in the new place.
    EXPECT_EQ(platform::PropertyList::readFile(renamed + kSummaryPlist).toMap().value(kDocName).toString(),
              QStringLiteral("New"));
    EXPECT_TRUE(QFileInfo::exists(renamed + kRavikXmlFile));
    // Never over another package.
    const QString other = path(QStringLiteral("Other.ravik"));
    // An empty folder is enough for a refusal. On POSIX systems a plain rename may replace an
    // empty folder, so an existing target has to be ruled out before the move.
    QDir().mkpath(other);
    EXPECT_FALSE(document->renameWithName(QStringLiteral("Other"), other));
    EXPECT_EQ(document->documentPath(), renamed);
}

TEST_F(RKDocumentPackageTest, ARenameWhoseNameCannotBeWrittenPutsThePackageBack)
{
    const QString package = path(QStringLiteral("Kept.ravik"));
    auto document = std::make_shared<ItemDocument>();
    document->makeNew(package, {QStringLiteral("x")});
    document->setDocumentName(QStringLiteral("Kept"));
    document->saveDocument();
    // The summary cannot be replaced: something that is no file stands in its place.
    QFile::remove(package + kSummaryPlist);
    // The inner folder makes the obstacle non-empty, so that it cannot be replaced by renaming a
    // file or an empty folder over it.
    ASSERT_TRUE(QDir().mkpath(package + kSummaryPlist + QStringLiteral("/inside")));

    const QString renamed = path(QStringLiteral("Gone.ravik"));
    EXPECT_FALSE(document->renameWithName(QStringLiteral("Gone"), renamed));
    // The move is undone when the name cannot be written. Folder, path and name have to agree
    // again, or the document would point at a package that is no longer there.
    EXPECT_TRUE(QFileInfo(package).isDir());
    EXPECT_FALSE(QFileInfo::exists(renamed));
    EXPECT_EQ(document->documentPath(), package);
    EXPECT_EQ(document->documentName(), QStringLiteral("Kept"));
}

TEST_F(RKDocumentPackageTest, ThumbnailIsMadeFromTheOriginalWhenThePackageHasNone)
{
    const QString package = path(QStringLiteral("HandWritten.ravik"));
    ASSERT_TRUE(copyTree(testsupport::fixturePath(kFixture), package));
    // Without the stored thumbnail the only picture left in the package is the original, whose
    // blue shows in the checks below.
    QDir(package + QStringLiteral("/Thumbnail")).removeRecursively();
    auto document = std::make_shared<ItemDocument>();
    document->readSummary(package);
    const QImage image = document->getThumbnailFromThumbnailManager(true);
    ASSERT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 255));
    // The new thumbnail is also written into the package, so the next request finds it there.
    EXPECT_EQ(QImage(package + QStringLiteral("/Thumbnail/Thumbnail.png")).pixelColor(1, 1),
              QColor(0, 0, 255));
    EXPECT_EQ(document->imageRepresentationType(), RKDocument::RepresentationType::Path);

    // With the whole package gone there is neither a thumbnail nor an original to make one from.
    // The result is a null image, and the representation type is Image because no file can be
    // named.
    QDir(package).removeRecursively();
    auto gone = std::make_shared<ItemDocument>();
    gone->setDocumentPath(package);
    EXPECT_TRUE(gone->getThumbnailFromThumbnailManager(true).isNull());
    EXPECT_EQ(gone->imageRepresentationType(), RKDocument::RepresentationType::Image);
}

TEST_F(RKDocumentPackageTest, AThumbnailMadeFromALargeOriginalFitsTheThumbnailBox)
{
    // The box is 640 by 480, and the smaller of the two ratios is used for both sides. For 2000 by
    // 500 these are 640/2000 = 0.32 and 480/500 = 0.96, so 0.32 applies and the height becomes
    // 160. 300 by 200 would fit with a ratio above 1 and therefore stays as it is.
    const struct {
        QSize original;
        QSize thumbnail;
    } cases[] = {
        {{1280, 960}, {640, 480}}, // halved
        {{2000, 500}, {640, 160}}, // the wider side decides
        {{300, 1200}, {120, 480}}, // and the taller
        {{300, 200}, {300, 200}},  // never enlarged
    };
    for (const auto &c : cases) {
        const QString package = path(QStringLiteral("Large.ravik"));
        ASSERT_TRUE(copyTree(testsupport::fixturePath(kFixture), package));
        QDir(package + QStringLiteral("/Thumbnail")).removeRecursively();
        QImage original(c.original, QImage::Format_RGB32);
        original.fill(QColor(0, 0, 255));
        const QString originals = package + QStringLiteral("/Original");
        // The fixture's own originals are removed first, so that the picture saved below is the
        // only one a thumbnail can be made from.
        for (const QString &entry : QDir(originals).entryList(QDir::Files))
            QFile::remove(originals + u'/' + entry);
        ASSERT_TRUE(original.save(originals + QStringLiteral("/HandWritten.png")));
        auto document = std::make_shared<ItemDocument>();
        document->readSummary(package);
        const QImage image = document->getThumbnailFromThumbnailManager(true);
        EXPECT_EQ(image.size(), c.thumbnail) << c.original.width() << "x" << c.original.height();
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 0, 255));
        // The stored file must have the reduced size as well, not just the image handed back.
        EXPECT_EQ(QImage(package + QStringLiteral("/Thumbnail/Thumbnail.png")).size(), c.thumbnail);
        // All rows use the same path, so the package is cleared to keep one row's thumbnail out of
        // the next.
        QDir(package).removeRecursively();
    }
}

TEST_F(RKDocumentPackageTest, ExportCompletionReachesTheMainThread)
{
    auto document = std::make_shared<ItemDocument>();
    const QUrl url = QUrl::fromLocalFile(path(QStringLiteral("out.png")));
    document->setExportInfo({{kExportURL, url}});
    Listener progress(kProgressNotification, document.get());
    EXPECT_TRUE(document->exportDocument());
    // The export has started but its completion has not been delivered yet: that happens on the
    // main thread, which is busy here until spinUntil() lets it process events.
    EXPECT_EQ(document->exportProgress(), 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !progress.received.isEmpty(); }));
    EXPECT_EQ(document->exportProgress(), 100);
    const QVariantMap info = progress.received[0].userInfo;
    EXPECT_EQ(info.value(KProgressType).toInt(), 1);
    EXPECT_TRUE(info.value(kStatus).toBool());
    EXPECT_EQ(info.value(kExportURL).toUrl(), url);
}

TEST_F(RKDocumentPackageTest, TagsAreWrittenOntoExportedFiles)
{
    const QString file = path(QStringLiteral("tagged.png"));
    writeText(file, "x");
    auto document = std::make_shared<ItemDocument>();
    document->setDocumentTags({QStringLiteral("red"), QStringLiteral("work")});
    platform::Error error;
    // Whether the attribute can be stored depends on the file system behind the temporary folder,
    // so a failure here skips the test and does not fail it.
    if (!document->appendTagsToURL(QUrl::fromLocalFile(file), &error))
        GTEST_SKIP() << "the test folder's file system keeps no user attributes: "
                     << error.localizedDescription().toStdString();
    char value[64] = {};
    const ssize_t size =
        ::getxattr(QFile::encodeName(file).constData(), "user.xdg.tags", value, sizeof value);
    // getxattr() returns the length and adds no closing null, so the array is cut to that length:
    // 8 bytes for "red,work". The tags stand in the order they were set, joined by a comma.
    EXPECT_EQ(QByteArray(value, int(size)), QByteArray("red,work"));
}

} // namespace

// A package's view state comes from anywhere: values that no view could show are taken as unset, and a
// scroll place beyond the picture's edge as the edge.
TEST_F(RKDocumentPackageTest, StoredViewStateBeyondUseIsTakenAsUnset)
{
    // The stored values are kept as text so that a row can hold nan, inf or 1e300 just as they
    // would stand in a property list.
    struct Case {
        const char *zoom, *x, *y, *scale;
        double expectedZoom;
        QPointF expectedRatio;
        double expectedScale;
    };
    // In the third row the zoom of 20000 is kept, -3 is moved to 0, 2 is moved to 1, and the scale
    // of 1e300 falls back to 1. Values that are not finite give the defaults instead of an edge:
    // -1 for the zoom, 0.5 for the ratio and 1 for the scale. The last row shows that 12.5 is
    // still a valid zoom and that a scale of 0.5 is not used.
    const Case cases[] = {
        {"150", "0.25", "0.75", "2", 150, {0.25, 0.75}, 2}, {"inf", "nan", "inf", "nan", -1, {0.5, 0.5}, 1},
        {"20000", "-3", "2", "1e300", 20000, {0, 1}, 1},    {"nan", "7", "-0.5", "1e300", -1, {1, 0}, 1},
        {"12.5", "0", "1", "0.5", 12.5, {0, 1}, 1},
    };
    const QString package = path(QStringLiteral("Stored.ravik"));
    ASSERT_TRUE(QDir().mkpath(package));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + " " + c.x + " " + c.y + " " + c.scale);
        QFile file(package + QStringLiteral("/documentProperties.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The arg() overload with several strings fills %1 to %4 in one pass, so an inserted value
        // is not searched for placeholders again.
        file.write(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>ZoomRatioInPercentage</key><real>%1</real>"
                           "<key>ScrollPointRatio</key><dict><key>x</key><real>%2</real>"
                           "<key>y</key><real>%3</real></dict>"
                           "<key>ImageScale</key><real>%4</real></dict></plist>\n")
                .arg(QLatin1String(c.zoom), QLatin1String(c.x), QLatin1String(c.y), QLatin1String(c.scale))
                .toUtf8());
        // Closing writes out the buffered text; loading before that could find an incomplete file.
        file.close();
        // A new document for each row keeps the values of one row from passing for the defaults of
        // the next.
        auto document = std::make_shared<ItemDocument>();
        document->loadDocumentProperties(package);
        EXPECT_EQ(document->zoomRatioInPercentage(), c.expectedZoom);
        EXPECT_EQ(document->scrollPointRatio(), c.expectedRatio);
        EXPECT_EQ(document->documentScaleFactor(), c.expectedScale);
    }
}
