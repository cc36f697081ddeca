/*
 * Runs duplicating, renaming, exporting and saving against a library folder with its database, and
 * checks that package, row, name and notifications agree afterwards. Duplicates and exports finish
 * after the call returns, so the fixture collects history and progress notifications in two lists;
 * a test clears a list, starts the work and waits until something arrives. Failures are provoked
 * from outside, with SQL triggers or a folder standing where a file belongs, and the tests then
 * look for anything left half done. The last test covers the opposite duty: documents that were
 * never loaded must not be written at all.
 */
#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <sqlite3.h>
#include <tuple>

namespace {

class OrganizerDocumentOperations : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        // Stops here if the base set-up failed, since a fatal failure there does not end this
        // function by itself.
        ASSERT_FALSE(HasFatalFailure());
        QVariantMap library{
            {kCollectionName, QStringLiteral("Library")},
            {kCollectionType, RKCollection::kLibrary},
            {kSmartRules, QVariantMap{{kSmartFilterSelection, 1},
                                      {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 11}}}}}}};
        ASSERT_EQ(mDatabase->addCollectionWithInfo(library), 101);
        QVariantMap plain{{kCollectionName, QStringLiteral("Trip")}, {kCollectionType, RKCollection::kPlain}};
        // The map is also an output: the call puts the new collection's key into it, and the next
        // line reads it.
        ASSERT_EQ(mDatabase->addCollectionWithInfo(plain), 101);
        mPlainKey = plain.value(kCollectionKey).toString();
        // Both rows have to exist before the organizer loads, as the library's key is then taken
        // from the organizer.
        ASSERT_TRUE(mOrganizer->loadData());
        mLibraryKey = mOrganizer->defaultCollectionKey();
        auto &center = platform::NotificationCenter::defaultCenter();
        // Both observers are registered with this as their owner, so a single removeObserver(this)
        // drops them together with any that a test adds under the same owner.
        center.addObserver(
            kHistoryUpdatedNotificationKey, nullptr,
            [this](const platform::Notification &notification) { mHistory.append(notification.userInfo); },
            this);
        center.addObserver(
            kProgressNotification, nullptr,
            [this](const platform::Notification &notification) { mProgress.append(notification.userInfo); },
            this);
    }

    void TearDown() override
    {
        // Goes first because the callbacks write into members of this fixture.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        OrganizerFixture::TearDown();
    }

    std::shared_ptr<RKImageDocument> picture(const QString &name) { return addSavedPicture(name); }

    // Reads the name from the database and not from a document object, so a test can tell the two
    // apart. An empty result means that no row could be read.
    QString rowName(const QString &key)
    {
        QVariantMap row;
        return mDatabase->readDocumentInfo(row, key) ? row.value(kDocumentName).toString() : QString();
    }

    QString mLibraryKey, mPlainKey;
    // These two lists keep the userInfo of history updates and progress reports in order of
    // arrival. A test that waits for one clears it first; otherwise an older entry would end the
    // wait too early.
    QList<QVariantMap> mHistory;
    QList<QVariantMap> mProgress;
};

} // namespace

// The copy is made after the call has returned, and its key becomes known through the history
// notification. The first half checks a successful copy, the second a copy whose row is refused.
TEST_F(OrganizerDocumentOperations, DuplicatesGetTheirOwnPackageRowAndName)
{
    const auto shot = picture(QStringLiteral("Shot"));
    // Gives the original a share history in its info and in its row. Without it, the empty list
    // found in the copy's row would not show that the history was left out.
    shot->documentInfo().setDocumentSharedBy({2});
    ASSERT_EQ(mDatabase->updateDocumentPublishType({2}, shot->documentKey()), 101);
    ASSERT_EQ(mDatabase->addDocumentKeys({shot->documentKey()}, mPlainKey), 101);
    // The collection has one member, so index 0 below can only be the original.
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(mPlainKey), 1);
    mHistory.clear();
    mOrganizer->createDuplicateDocumentFromIndexes({0}, mPlainKey);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mHistory.isEmpty(); }));
    const QVariantMap done = mHistory.last();
    EXPECT_EQ(done.value(kDocumentUpdateState).toInt(), 1);
    const QString copyKey = done.value(kDocumentKey).toString();
    ASSERT_FALSE(copyKey.isEmpty());
    EXPECT_NE(copyKey, shot->documentKey());
    EXPECT_EQ(rowName(copyKey), QStringLiteral("Shot copy"));
    EXPECT_TRUE(QFileInfo(mLibrary + QStringLiteral("/Images/Shot copy.ravik/Summary.plist")).exists());
    QVariantMap row;
    ASSERT_TRUE(mDatabase->readDocumentInfo(row, copyKey));
    EXPECT_TRUE(row.value(kDocumentPublishType).toList().isEmpty()) << "a copy has no share history";
    // The copy becomes a member of the collection it was duplicated in, not just of the library.
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(mPlainKey), 2);
    ASSERT_FALSE(mProgress.isEmpty());
    // Duplicates report progress as type 2; the exports further down report type 1.
    EXPECT_EQ(mProgress.last().value(KProgressType).toInt(), 2);
    EXPECT_TRUE(mProgress.last().value(kStatus).toBool());

    // A refused insert leaves neither a row nor the copied package, and frees the name.
    ASSERT_EQ(executeAsAnotherProgram(
                  "CREATE TRIGGER refuse BEFORE INSERT ON Documents BEGIN SELECT RAISE(ABORT, 'no'); END"),
              SQLITE_OK);
    mHistory.clear();
    // The name "Shot copy" is taken by the first copy, so this attempt would be called "Shot copy
    // 2". The checks below look for that name.
    mOrganizer->createDuplicateDocumentFromIndexes({0}, mPlainKey);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mHistory.isEmpty(); }));
    // A history update is posted after a failure too, so the wait above ends, but it carries no
    // key because no document was made.
    EXPECT_FALSE(mHistory.last().contains(kDocumentKey));
    EXPECT_FALSE(QFileInfo::exists(mLibrary + QStringLiteral("/Images/Shot copy 2.ravik")));
    EXPECT_FALSE(mProgress.last().value(kStatus).toBool());
    EXPECT_FALSE(mOrganizer->documentNameDictionary().contains(QStringLiteral("Shot copy 2")));
}

// Tries the refused names first and checks that they changed nothing, then performs one good
// rename, then one that the database turns down after the name itself was acceptable.
TEST_F(OrganizerDocumentOperations, RenameCodesAndWhatEachChanges)
{
    const auto shot = picture(QStringLiteral("Shot"));
    picture(QStringLiteral("Other"));
    const QString key = shot->documentKey();
    EXPECT_EQ(mOrganizer->renameDocument(shot, QString()), RKOrganizerHandler::kNameEmpty);
    // Each of these has a character that is refused anywhere in a name: the colon, the slash and
    // both kinds of line break.
    for (const char *bad : {"a:b", "a/b", "a\nb", "a\rb"})
        EXPECT_EQ(mOrganizer->renameDocument(shot, QString::fromLatin1(bad)),
                  RKOrganizerHandler::kNameForbidden);
    // Contains none of the characters above, yet is refused as well: as a path component, two dots
    // mean the parent folder.
    EXPECT_EQ(mOrganizer->renameDocument(shot, QStringLiteral("..")), RKOrganizerHandler::kNameForbidden);
    EXPECT_EQ(mOrganizer->renameDocument(shot, QStringLiteral("Other")), RKOrganizerHandler::kNameExists);
    EXPECT_EQ(rowName(key), QStringLiteral("Shot"));
    EXPECT_TRUE(QFileInfo(shot->documentPath()).isDir());

    mHistory.clear();
    // The trailing space is part of the name and is not trimmed. The row, the document and the
    // folder "Renamed .ravik" all have to keep it, or they would no longer agree.
    ASSERT_EQ(mOrganizer->renameDocument(shot, QStringLiteral("Renamed ")), RKOrganizerHandler::kRenamed);
    EXPECT_EQ(rowName(key), QStringLiteral("Renamed "));
    EXPECT_EQ(shot->documentPath(), mLibrary + QStringLiteral("/Images/Renamed .ravik"));
    EXPECT_TRUE(QFileInfo(shot->documentPath()).isDir());
    EXPECT_FALSE(QFileInfo::exists(mLibrary + QStringLiteral("/Images/Shot.ravik")));
    // A rename is announced with state 4, where a finished duplicate is announced with 1.
    EXPECT_EQ(mHistory.last().value(kDocumentUpdateState).toInt(), 4);
    // The dictionary of used names has to follow the rename: the new name is taken and the old one
    // is free for another document.
    EXPECT_TRUE(mOrganizer->documentNameDictionary().contains(QStringLiteral("Renamed ")));
    EXPECT_FALSE(mOrganizer->documentNameDictionary().contains(QStringLiteral("Shot")));

    // A database that refuses the new name gets the package moved back.
    ASSERT_EQ(
        executeAsAnotherProgram("CREATE TRIGGER refuse BEFORE UPDATE OF DocumentName ON Documents BEGIN "
                                "SELECT RAISE(ABORT, 'no'); END"),
        SQLITE_OK);
    // The trigger reacts to a change of DocumentName, so the new name is valid and free and the
    // rename fails at the row. Row, object and folder must all be back at the old name.
    EXPECT_EQ(mOrganizer->renameDocument(shot, QStringLiteral("Third")), RKOrganizerHandler::kRenameFailed);
    EXPECT_EQ(rowName(key), QStringLiteral("Renamed "));
    EXPECT_EQ(shot->documentName(), QStringLiteral("Renamed "));
    EXPECT_TRUE(QFileInfo(mLibrary + QStringLiteral("/Images/Renamed .ravik")).isDir());
    EXPECT_FALSE(QFileInfo::exists(mLibrary + QStringLiteral("/Images/Third.ravik")));
}

// A rename whose journal cannot be written is not started: nothing could finish it after a crash.
TEST_F(OrganizerDocumentOperations, ARenameWithoutItsJournalIsRefused)
{
    const auto shot = picture(QStringLiteral("Shot"));
    const QString key = shot->documentKey();
    // A folder where the journal goes: the journal's file cannot be made.
    ASSERT_TRUE(
        QDir().mkpath(mLibrary + u'/' + kLibraryDatabaseFolder + QStringLiteral("/RenameInProgress.plist")));
    // Gives the same code as a rename refused by the database, so a caller cannot tell the two
    // apart by the code. Row, object and package keep the old name.
    EXPECT_EQ(mOrganizer->renameDocument(shot, QStringLiteral("Renamed")), RKOrganizerHandler::kRenameFailed);
    EXPECT_EQ(rowName(key), QStringLiteral("Shot"));
    EXPECT_EQ(shot->documentName(), QStringLiteral("Shot"));
    EXPECT_TRUE(QFileInfo(mLibrary + QStringLiteral("/Images/Shot.ravik")).isDir());
    EXPECT_FALSE(QFileInfo::exists(mLibrary + QStringLiteral("/Images/Renamed.ravik")));
}

// Here there is a row but no folder to move. The rename must not fail for that reason, and it
// still changes both the row and the path the document reports.
TEST_F(OrganizerDocumentOperations, AnUnsavedDocumentWithoutPackageIsStillRenamed)
{
    auto document = std::make_shared<RKDocument>();
    document->setDocumentName(QStringLiteral("Fresh"));
    ASSERT_EQ(mOrganizer->addDocument(document), 101);
    // Marks the document as not saved yet, which is the condition this test is about.
    document->setDocumentSaveState(false);
    ASSERT_EQ(mOrganizer->renameDocument(document, QStringLiteral("Named")), RKOrganizerHandler::kRenamed);
    EXPECT_EQ(rowName(document->documentKey()), QStringLiteral("Named"));
    EXPECT_EQ(document->documentPath(), mLibrary + QStringLiteral("/Images/Named.ravik"));
}

TEST_F(OrganizerDocumentOperations, ExportsToEveryFormatAndRefusesWhatIsGone)
{
    const auto shot = picture(QStringLiteral("Shot"));
    // Pairs the type handed to the export with the file extension used for its output. The last
    // entry is no image format: it exports the package itself.
    const struct {
        QString type;
        const char *extension;
    } cases[] = {{platform::kImageTypePNG, "png"},   {platform::kImageTypeJPEG, "jpg"},
                 {platform::kImageTypeTIFF, "tiff"}, {platform::kImageTypeGIF, "gif"},
                 {platform::kImageTypeBMP, "bmp"},   {platform::kImageTypePDF, "pdf"},
                 {kDocumentExtension, "ravik"}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.extension);
        mProgress.clear();
        const QString file =
            mFolder.filePath(QStringLiteral("out.%1").arg(QLatin1String(testCase.extension)));
        mOrganizer->exportDocument(shot, file, testCase.type);
        // The export may finish after the call returns, so its progress report is taken as the
        // sign that the file can be examined.
        ASSERT_TRUE(testsupport::spinUntil([&] { return !mProgress.isEmpty(); }));
        EXPECT_EQ(mProgress.last().value(KProgressType).toInt(), 1);
        EXPECT_TRUE(mProgress.last().value(kStatus).toBool());
        // Three kinds of output need three checks: a package is a folder with a summary inside, a
        // PDF is recognised by its header, and the others are decoded as images.
        if (testCase.type == kDocumentExtension) {
            EXPECT_TRUE(QFileInfo(file + QStringLiteral("/Summary.plist")).exists());
        } else if (testCase.type == platform::kImageTypePDF) {
            QFile pdf(file);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
        } else {
            const QImage image = QImageReader(file).read();
            ASSERT_FALSE(image.isNull());
            // Decoding the file and comparing its size shows more than a valid header: the picture
            // has to arrive at its full 40 by 20 pixels.
            EXPECT_EQ(image.size(), QSize(40, 20));
        }
    }

    // Neither a package nor loaded contents: refused with a progress report for the document.
    auto gone = std::make_shared<RKDocument>();
    // The document has a path but nothing exists there, and it was never loaded, so there is no
    // source to export from.
    gone->setDocumentPath(mLibrary + QStringLiteral("/Images/Gone.ravik"));
    const void *sender = nullptr;
    // Registered for this one document, with the address of a local variable as owner, so that it
    // can be removed without touching the fixture's observers.
    platform::NotificationCenter::defaultCenter().addObserver(
        kProgressNotification, gone.get(), [&](const platform::Notification &n) { sender = n.object; },
        &sender);
    mProgress.clear();
    mOrganizer->exportDocument(gone, mFolder.filePath(QStringLiteral("gone.png")), platform::kImageTypePNG);
    platform::NotificationCenter::defaultCenter().removeObserver(&sender);
    // No waiting here: the refusal has to be reported before the call returns, and exactly once.
    ASSERT_EQ(mProgress.size(), 1);
    EXPECT_EQ(sender, gone.get());
    EXPECT_FALSE(mProgress.last().value(kStatus).toBool());
}

TEST_F(OrganizerDocumentOperations, SaveDataWaitsForWorkersSavesAndCloses)
{
    const auto shot = picture(QStringLiteral("Shot"));
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey), 1);
    // Changes the sort order so that saveData() has a setting to store; the value 25 is looked for
    // in the defaults below.
    mOrganizer->updateOrderInfoForTag(25);
    mOrganizer->createDuplicateDocumentFromIndexes({0}, mLibraryKey);
    // Without waiting: the duplicate is still running when the application quits.
    mOrganizer->saveData();
    EXPECT_TRUE(mOrganizer->isSessionClosed());
    EXPECT_EQ(defaults().objectForKey(kSortOrderKey).toInt(), 25);
    // The session is closed by now, so the database has to be opened and prepared again before the
    // copy's row can be looked up.
    ASSERT_TRUE(mDatabase->openDatabaseAtPath(databasePath()));
    ASSERT_TRUE(mDatabase->prepareDatabaseForReadAndWrite());
    // A key for this name shows that the duplicate was finished before the database closed, not
    // abandoned.
    EXPECT_FALSE(mDatabase->documentKeyForDocumentWithName(QStringLiteral("Shot copy")).isEmpty());
    // Removes the stored order and selects another one, so that 25 is not left behind.
    defaults().removeObjectForKey(kSortOrderKey);
    mOrganizer->updateOrderInfoForTag(26);
}

// A temporary copy has a package, a name and a key but no row. The key and the name must still
// count as used, or a later document could collide with it.
TEST_F(OrganizerDocumentOperations, ATemporaryCopyHasAKeyNoRowUses)
{
    const auto shot = picture(QStringLiteral("Shot"));
    const auto copy = mOrganizer->createTemporaryDuplicateDocumentFromDocument(shot);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->documentName(), QStringLiteral("Shot copy"));
    EXPECT_TRUE(QFileInfo(copy->documentPath()).isDir());
    QVariantMap row;
    EXPECT_FALSE(mDatabase->readDocumentInfo(row, copy->documentKey()));
    EXPECT_NE(copy->documentKey(), shot->documentKey());
    // The key is spent: the next document gets another one.
    auto next = std::make_shared<RKDocument>();
    next->setDocumentName(QStringLiteral("Next"));
    ASSERT_EQ(mOrganizer->addDocument(next), 101);
    EXPECT_NE(next->documentKey(), copy->documentKey());
    // The copy's name is spent too, even without a row. This call puts the number straight after
    // the given name, so the result is "Shot copy2" and not "Shot copy 2".
    EXPECT_EQ(mOrganizer->generateUniqueNameForDocumentGivenName(QStringLiteral("Shot copy")),
              QStringLiteral("Shot copy2"));
}

// A document the grid has from its row holds nothing the package lacks until it is loaded: whichever
// way the organizer comes to save it, the package stays byte for byte as it was, view state included.
// One that is loaded and changed still writes its own view state.
TEST_F(OrganizerDocumentOperations, ARowDocumentNeverLoadedLeavesItsPackageAsItIs)
{
    // Reads zoom and scroll position from the properties file in the package, not from a document
    // object, so it shows what was really written. A missing value reads as 0, which matches none
    // of the expected states.
    const auto viewState = [](const QString &package) {
        const QVariantMap properties =
            platform::PropertyList::readFile(package + u'/' + kDocumentPropertiesFileName).toMap();
        const QVariantMap ratio = properties.value(kScrollPointRatio).toMap();
        return std::tuple(properties.value(kZoomRatioInPercentage).toDouble(),
                          ratio.value(QStringLiteral("x")).toDouble(),
                          ratio.value(QStringLiteral("y")).toDouble());
    };
    // What is remembered of each package from before the restart: its document's key, its path and
    // the digests of its files.
    struct Item {
        QString key;
        QString package;
        QMap<QString, QByteArray> before;
    };
    QList<Item> items;
    for (const QString &name : {QStringLiteral("Shot"), QStringLiteral("Note"), QStringLiteral("Opened")}) {
        const auto document = picture(name);
        // Zoomed and scrolled in an earlier run.
        document->setZoomRatioInPercentage(250);
        document->setScrollPointRatio(QPointF(0.25, 0.75));
        document->saveDocument();
        // Confirms that the view state is on disk before the digests are taken. Equal digests
        // later therefore mean that 250, 0.25 and 0.75 were kept.
        ASSERT_EQ(viewState(document->documentPath()), std::tuple(250.0, 0.25, 0.75));
        items.append({document->documentKey(), document->documentPath(),
                      testsupport::fileDigests(document->documentPath())});
    }
    // The last document, Opened, is set apart to be loaded and changed; the two left in the list
    // must never be loaded.
    const Item opened = items.takeLast();

    // Fresh objects from the rows, as after a restart, held by the organizer as the library's grid has them.
    const QString library = restartWithLibraryGrid();
    ASSERT_FALSE(library.isEmpty());
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), 3);
    const auto documents = mOrganizer->documentAtIndices({0, 1, 2}, library);
    ASSERT_EQ(documents.size(), 3);
    // Asks for thumbnails as the grid does. This must not load a document, which isLoaded()
    // confirms below.
    for (const auto &document : documents)
        document->getThumbnailFromThumbnailManager(false);

    // Nothing was written, so nothing may report a save either.
    int saves = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        KDocumentIsSavedNotification, nullptr, [&saves](const platform::Notification &) { ++saves; }, this);
    QStringList keys;
    QStringList packages;
    for (const Item &item : std::as_const(items)) {
        keys.append(item.key);
        packages.append(item.package);
        const auto document = mOrganizer->documentForKey(item.key);
        ASSERT_TRUE(document);
        EXPECT_FALSE(document->isLoaded());
        // Two of the routes to a save, the direct one and the one on a secondary thread. For a
        // document that is not loaded, both have to do nothing.
        mOrganizer->saveDocument(document);
        mOrganizer->saveDocumentInSecondaryThread(document);
    }
    QStringList paths;
    // Asking for paths is a further route: the same call makes the opened, changed document write
    // its package below.
    mOrganizer->documentPaths(paths, keys);
    EXPECT_EQ(paths, packages);
    EXPECT_EQ(saves, 0);
    // Names the notification so that just this observer goes. The history observer is needed for
    // the next wait, and the opened document may report its save later.
    platform::NotificationCenter::defaultCenter().removeObserver(this, KDocumentIsSavedNotification);
    QList<qsizetype> neverLoaded;
    for (qsizetype index = 0; index < documents.size(); ++index) {
        // The grid's order need not be the order of creation, so the opened document is recognised
        // by its key and the other indices are collected.
        if (documents.at(index)->documentKey() != opened.key)
            neverLoaded.append(index);
    }
    mHistory.clear();
    // Duplicating is another occasion on which the organizer could save the originals first.
    mOrganizer->createDuplicateDocumentFromIndexes(neverLoaded, library);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mHistory.isEmpty(); }));

    // The opened one is loaded, zoomed and changed: its own view state goes into its package.
    const auto image = std::dynamic_pointer_cast<RKImageDocument>(mOrganizer->documentForKey(opened.key));
    ASSERT_TRUE(image);
    mOrganizer->loadDocument(image);
    ASSERT_TRUE(testsupport::spinUntil([&] { return image->isLoaded(); }, 10000));
    // The zoom saved before the restart has come back from the package with the load.
    EXPECT_EQ(image->zoomRatioInPercentage(), 250);
    // The editor showing it answers every save with its current zoom and scroll position.
    platform::NotificationCenter::defaultCenter().addObserver(
        kSaveDocumentPropertiesNotification, image.get(),
        [&image](const platform::Notification &) {
            // These values differ from the stored 250, 0.25 and 0.75, so the file shows whether
            // the editor's answer was written.
            image->setZoomRatioInPercentage(400);
            image->setScrollPointRatio(QPointF(0.5, 0.125));
        },
        this);
    // Marks the document as changed, so the path request that follows has something to save.
    image->setDirty();
    paths.clear();
    mOrganizer->documentPaths(paths, {opened.key});
    EXPECT_EQ(paths, QStringList{opened.package});
    EXPECT_EQ(viewState(opened.package), std::tuple(400.0, 0.5, 0.125));

    // Quitting is the last route to a save. The untouched packages are compared after it, which
    // also covers the duplicates and the secondary-thread saves started above.
    mOrganizer->saveData();
    for (const Item &item : std::as_const(items)) {
        // Already implied by equal digests, but a failure here shows the wrong zoom or scroll
        // values, which digests cannot.
        EXPECT_EQ(viewState(item.package), std::tuple(250.0, 0.25, 0.75)) << item.package.toStdString();
        EXPECT_EQ(testsupport::fileDigests(item.package), item.before)
            << item.package.toStdString() << ": a document never loaded has nothing to write";
    }
    // The final save must not put the old view state back into the opened package.
    EXPECT_EQ(viewState(opened.package), std::tuple(400.0, 0.5, 0.125));
}
