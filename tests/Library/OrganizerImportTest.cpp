#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/Media/TestMovies.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <atomic>

namespace {

// Counts what the progress view of a batch would see, and whether the organizer told it to stop.
class ProgressSheet : public RKImportCallback {
public:
    void stopImporting(RKOrganizerHandler *) override
    {
        ++stops;
        if (seen)
            seenAtStop = seen();
    }
    int stops = 0;
    // What the test had seen of the batch when the sheet was told to stop.
    std::function<QPair<qsizetype, qsizetype>()> seen;
    QPair<qsizetype, qsizetype> seenAtStop{-1, -1};
};

// Outside files brought into a real library on disk through the organizer's batches, the way the library
// browser starts them, and read back as documents from the database and the packages.
class OrganizerImport : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        loadLibraryCollection();
        ASSERT_FALSE(HasFatalFailure());
        mSource = mFolder.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(mSource));
        auto &center = platform::NotificationCenter::defaultCenter();
        center.addObserver(
            kProgressNotification, nullptr,
            [this](const platform::Notification &notification) { mProgress.append(notification.userInfo); },
            this);
        center.addObserver(
            kHistoryUpdatedNotificationKey, nullptr,
            [this](const platform::Notification &notification) { mBatchEnds.append(notification.userInfo); },
            this);
        center.addObserver(
            kRefreshBrowser, nullptr, [this](const platform::Notification &) { ++mRefreshes; }, this);
        center.addObserver(
            kDocumentImportIsCancelled, nullptr, [this](const platform::Notification &) { ++mCancelNotices; },
            this);
        mOrganizer->setAlertPresenter(
            [this](const QString &title, const QString &, const QString &) { mAlerts.append(title); });
        mSheet = std::make_shared<ProgressSheet>();
        mOrganizer->setCallback(mSheet);
    }
    void TearDown() override
    {
        mOrganizer->waitForImports();
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        mOrganizer->setAlertPresenter({});
        mOrganizer->setFreeSpaceSource({});
        mOrganizer->setCallback(nullptr);
        OrganizerFixture::TearDown();
    }

    QString writePng(const QString &name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        const QString path = mSource + u'/' + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString writeJpeg(const QString &name, QSize size, int orientation)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        platform::ImageWriteOptions options;
        options.orientation = orientation;
        const QString path = mSource + u'/' + name;
        EXPECT_TRUE(platform::ImageDestination::writeImage(image, path, platform::kImageTypeJPEG, options));
        return path;
    }
    QString copyPackage(const QString &fixture, const QString &name)
    {
        const QString target = mSource + u'/' + name;
        const QString from = testsupport::fixturePath(QStringLiteral("documents/") + fixture);
        EXPECT_TRUE(copyTree(from, target));
        return target;
    }
    static bool copyTree(const QString &from, const QString &to)
    {
        if (!QDir().mkpath(to))
            return false;
        const QDir source(from);
        for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            const QString target = to + u'/' + entry.fileName();
            if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
                return false;
        }
        return true;
    }

    QVariantList entriesOf(const QString &folder) const
    {
        QVariantList entries;
        for (const QFileInfo &entry :
             QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
            entries.append(entry.filePath());
        return entries;
    }
    QList<QVariantMap> rows()
    {
        QList<QVariantMap> records;
        EXPECT_TRUE(mDatabase->readDocumentInfos(records));
        return records;
    }
    QStringList packagesIn(const QString &folder) const
    {
        return QDir(mLibrary + u'/' + folder)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Waits for the batch end, then for the queue to run dry.
    bool waitForBatchEnd(int ends = 1)
    {
        const bool ended = testsupport::spinUntil([&] { return mBatchEnds.size() >= ends; }, 120000);
        mOrganizer->waitForImports();
        return ended;
    }
    // A package is whole when its summary reads and its picture (or movie) is there and readable.
    static bool isWholePackage(const QString &package, int mediaType)
    {
        const QVariantMap summary = platform::PropertyList::readFile(package + kSummaryPlist).toMap();
        if (summary.isEmpty())
            return false;
        const QStringList originals = QDir(package + u'/' + kOriginalImageFolder).entryList(QDir::Files);
        if (originals.isEmpty())
            return false;
        if (mediaType == kDocumentMediaTypeMovie)
            return QFileInfo(package + u'/' + kOriginalImageFolder + u'/' + originals.first()).size() > 0;
        return platform::ImageSource::imageSourceWithPath(package + u'/' + kOriginalImageFolder + u'/' +
                                                          originals.first()) != nullptr;
    }

    QString mSource;
    QList<QVariantMap> mProgress;
    QList<QVariantMap> mBatchEnds;
    QStringList mAlerts;
    int mRefreshes = 0;
    int mCancelNotices = 0;
    std::shared_ptr<ProgressSheet> mSheet;
};

} // namespace

TEST_F(OrganizerImport, AFolderOfMixedFilesBecomesWholeDocumentsAndTheDamagedOneIsReported)
{
    for (int index = 0; index < 60; ++index)
        writePng(QStringLiteral("shot %1.png").arg(index, 2, 10, QLatin1Char('0')), {12, 8},
                 QColor::fromHsv(index * 6, 200, 200));
    for (int index = 0; index < 35; ++index)
        writeJpeg(QStringLiteral("photo %1.jpg").arg(index, 2, 10, QLatin1Char('0')), {16, 8}, 6);
    // A PNG cut off after its header: the type is known, the pixels are not there.
    QFile damaged(mSource + QStringLiteral("/damaged.png"));
    {
        QFile whole(writePng(QStringLiteral("whole.png"), {32, 32}, Qt::red));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.read(60);
        whole.close();
        whole.remove();
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes);
        damaged.close();
    }
    testmovies::MovieRecipe recipe;
    recipe.seconds = 0.5;
    QString error;
    ASSERT_TRUE(testmovies::makeMovie(mSource + QStringLiteral("/clip.mp4"), recipe, &error))
        << error.toStdString();
    copyPackage(QStringLiteral("HandWritten.ravik"), QStringLiteral("HandWritten.ravik"));
    // A package whose document XML the reader once mishandled (an unpaired surrogate in a tool id).
    const QString hostile = copyPackage(QStringLiteral("HandWritten.ravik"), QStringLiteral("Hostile.ravik"));
    QFile::remove(hostile + kRavikXmlFile);
    ASSERT_TRUE(QFile::copy(
        testsupport::fixturePath(QStringLiteral("hostile-inputs/property-min-utf16-lone-surrogate.xml")),
        hostile + kRavikXmlFile));
    const QVariantList entries = entriesOf(mSource);
    ASSERT_EQ(entries.size(), 99);
    QVariantList asUrls = entries;
    // The browser hands over file URLs as often as paths.
    asUrls.append(QUrl::fromLocalFile(writePng(QStringLiteral("url.png"), {4, 4}, Qt::green)));

    mSheet->seen = [this] { return qMakePair(mProgress.size(), mBatchEnds.size()); };
    mOrganizer->importDocumentsAtPath(asUrls, RKOrganizerHandler::kImportBatch);
    ASSERT_TRUE(waitForBatchEnd());

    ASSERT_EQ(mBatchEnds.size(), 1);
    EXPECT_EQ(mBatchEnds.first().value(kDocumentImportErrorState).toInt(), -3)
        << "the damaged file is reported";
    const QList<QVariantMap> records = rows();
    ASSERT_EQ(records.size(), 99) << "every file but the damaged one";
    int movies = 0;
    QSet<QString> names;
    for (const QVariantMap &record : records) {
        const QString name = record.value(kDocumentName).toString();
        names.insert(name);
        const int mediaType = record.value(kDocumentMediaType).toInt();
        EXPECT_EQ(mediaType, name == QStringLiteral("clip") ? 1 : 0) << name.toStdString();
        EXPECT_EQ(record.value(kDocumentType).toInt(), 3) << name.toStdString();
        movies += mediaType;
        const QString package =
            QStringLiteral("%1/%2/%3.ravik")
                .arg(mLibrary, mediaType ? kLibraryVideosFolder : kLibraryImagesFolder, name);
        EXPECT_TRUE(isWholePackage(package, mediaType)) << name.toStdString();
    }
    EXPECT_EQ(movies, 1);
    EXPECT_TRUE(names.contains(QStringLiteral("HandWritten")));
    EXPECT_TRUE(names.contains(QStringLiteral("Hostile")));
    EXPECT_FALSE(names.contains(QStringLiteral("damaged")));
    // Nothing half-imported: one package per row, none for the damaged file.
    EXPECT_EQ(packagesIn(kLibraryImagesFolder).size(), 98);
    EXPECT_EQ(packagesIn(kLibraryVideosFolder).size(), 1);
    EXPECT_FALSE(mOrganizer->documentNameDictionary().contains(QStringLiteral("damaged")));
    // The damaged file is the one the batch names as not added.
    EXPECT_EQ(mOrganizer->failedImportPaths(), QStringList{damaged.fileName()});
    // The batch's last report names the document of the array's first entry.
    EXPECT_EQ(
        mBatchEnds.first().value(kDocumentKey).toString(),
        mDatabase->documentKeyForDocumentWithName(QFileInfo(entries.first().toString()).completeBaseName()));
    // The sheet is stopped only when the damaged file happens to be the batch's last report (files import
    // side by side, so either order can come): then every good file had reported and the batch's end was
    // still to come.
    EXPECT_LE(mSheet->stops, 1);
    if (mSheet->stops == 1) {
        EXPECT_EQ(mSheet->seenAtStop, (QPair<qsizetype, qsizetype>(99, 0)));
    }
    // Otherwise the damaged file's progress came with the others': the sheet counts every file and ends.
    EXPECT_EQ(mProgress.size() + mSheet->stops, 100);
    EXPECT_TRUE(mAlerts.isEmpty());

    // Read back: a photo stored sideways (orientation 6) opens upright, 8 wide and 16 high.
    const auto photo =
        mOrganizer->documentForKey(mDatabase->documentKeyForDocumentWithName(QStringLiteral("photo 07")));
    ASSERT_TRUE(photo);
    mOrganizer->loadDocument(photo);
    ASSERT_TRUE(testsupport::spinUntil([&] { return photo->isLoaded(); }, 30000));
    EXPECT_EQ(photo->getCanvasRect().size(), QSizeF(8, 16));
    const auto shot =
        mOrganizer->documentForKey(mDatabase->documentKeyForDocumentWithName(QStringLiteral("shot 03")));
    ASSERT_TRUE(shot);
    mOrganizer->loadDocument(shot);
    ASSERT_TRUE(testsupport::spinUntil([&] { return shot->isLoaded(); }, 30000));
    EXPECT_EQ(shot->getCanvasRect().size(), QSizeF(12, 8));
}

TEST_F(OrganizerImport, StoppingMidwayLeavesOnlyWholeDocumentsAndFreesTheNamesOfTheRest)
{
    for (int index = 0; index < 40; ++index)
        writePng(QStringLiteral("big %1.png").arg(index, 2, 10, QLatin1Char('0')), {1200, 900},
                 QColor::fromHsv(index * 9, 255, 255));
    const int first = int(mProgress.size());
    mOrganizer->importDocumentsAtPath(entriesOf(mSource), RKOrganizerHandler::kImportBatch);
    ASSERT_TRUE(testsupport::spinUntil([&] { return mProgress.size() > first; }, 60000));
    mOrganizer->stopImportAction();
    mOrganizer->waitForImports();

    const QList<QVariantMap> records = rows();
    EXPECT_LT(records.size(), 40) << "the stop came before the end";
    EXPECT_FALSE(mOrganizer->cancelledImportDocuments().isEmpty());
    QSet<QString> stored;
    for (const QVariantMap &record : records) {
        const QString name = record.value(kDocumentName).toString();
        stored.insert(name);
        EXPECT_TRUE(isWholePackage(
            mLibrary + u'/' + kLibraryImagesFolder + u'/' + name + QStringLiteral(".ravik"), 0))
            << name.toStdString();
    }
    // No package without its row.
    for (const QString &package : packagesIn(kLibraryImagesFolder))
        EXPECT_TRUE(stored.contains(QFileInfo(package).completeBaseName())) << package.toStdString();

    // The next batch starts clean: its files all come in, under the names the stopped batch had reserved.
    mBatchEnds.clear();
    QDir(mSource).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(mSource));
    writePng(QStringLiteral("big 39.png"), {8, 8}, Qt::red);
    writePng(QStringLiteral("after.png"), {8, 8}, Qt::red);
    mOrganizer->importDocumentsAtPath(entriesOf(mSource), RKOrganizerHandler::kImportBatch);
    ASSERT_TRUE(waitForBatchEnd());
    EXPECT_EQ(rows().size(), records.size() + 2);
    EXPECT_FALSE(mDatabase->documentKeyForDocumentWithName(QStringLiteral("after")).isEmpty());
    if (!stored.contains(QStringLiteral("big 39"))) {
        EXPECT_FALSE(mDatabase->documentKeyForDocumentWithName(QStringLiteral("big 39")).isEmpty())
            << "the name a cancelled import reserved is free again";
    }
}

TEST_F(OrganizerImport, TooLittleFreeSpaceStopsTheBatchBeforeItsFirstFile)
{
    struct Case {
        qint64 free;
        bool imports;
    };
    const Case cases[] = {{63 * 1024 * 1024, false}, {64 * 1024 * 1024, true}};
    writePng(QStringLiteral("a.png"), {4, 4}, Qt::red);
    writePng(QStringLiteral("b.png"), {4, 4}, Qt::red);
    qsizetype before = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.free);
        mAlerts.clear();
        mSheet->stops = 0;
        mOrganizer->setCallback(mSheet);
        const int refreshes = mRefreshes;
        mOrganizer->setFreeSpaceSource([&](const QString &) -> std::optional<qint64> { return test.free; });
        mOrganizer->importDocumentsAtPath(entriesOf(mSource), RKOrganizerHandler::kImportBatch);
        if (test.imports) {
            ASSERT_TRUE(waitForBatchEnd(int(mBatchEnds.size()) + 1));
            EXPECT_EQ(rows().size(), before + 2);
            EXPECT_TRUE(mAlerts.isEmpty());
        } else {
            ASSERT_TRUE(testsupport::spinUntil([&] { return mRefreshes > refreshes; }, 30000));
            mOrganizer->waitForImports();
            EXPECT_EQ(mAlerts, QStringList{platform::localized(QStringLiteral("Import error title"))});
            EXPECT_EQ(mSheet->stops, 1);
            EXPECT_FALSE(mOrganizer->callback());
            EXPECT_EQ(rows().size(), before);
            EXPECT_TRUE(packagesIn(kLibraryImagesFolder).isEmpty());
        }
        before = rows().size();
    }
}

TEST_F(OrganizerImport, ADiskThatFillsMidwayStopsTheBatchAndKeepsWhatCameInWhole)
{
    for (int index = 0; index < 10; ++index)
        writePng(QStringLiteral("shot %1.png").arg(index), {6, 4}, Qt::red);
    // Room for the first four files; the disk is full when the fifth is to start.
    std::atomic<int> asked{0};
    mOrganizer->setFreeSpaceSource(
        [&](const QString &) -> std::optional<qint64> { return ++asked <= 4 ? 64 * 1024 * 1024 : 1024; });
    const int refreshes = mRefreshes;
    mOrganizer->importDocumentsAtPath(entriesOf(mSource), RKOrganizerHandler::kImportBatch);
    ASSERT_TRUE(testsupport::spinUntil([&] { return mRefreshes > refreshes && !mAlerts.isEmpty(); }, 30000));
    mOrganizer->waitForImports();

    EXPECT_EQ(mAlerts, QStringList{platform::localized(QStringLiteral("Import error title"))});
    EXPECT_EQ(mSheet->stops, 1);
    const QList<QVariantMap> records = rows();
    EXPECT_EQ(records.size(), 4) << "the files started before the disk filled come in";
    QSet<QString> stored;
    for (const QVariantMap &record : records)
        stored.insert(record.value(kDocumentName).toString() + QStringLiteral(".ravik"));
    const QStringList packages = packagesIn(kLibraryImagesFolder);
    EXPECT_EQ(QSet<QString>(packages.begin(), packages.end()), stored) << "no package without its row";
    for (const QString &package : packages)
        EXPECT_TRUE(isWholePackage(mLibrary + u'/' + kLibraryImagesFolder + u'/' + package, 0))
            << package.toStdString();
}

TEST_F(OrganizerImport, OneFailedBatchDoesNotKeepTheNextOutOfTheDatabase)
{
    QFile broken(mSource + QStringLiteral("/broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n");
    broken.close();
    mOrganizer->importDocumentsAtPath({broken.fileName()}, RKOrganizerHandler::kImportBatch);
    ASSERT_TRUE(waitForBatchEnd());
    EXPECT_EQ(mBatchEnds.last().value(kDocumentImportErrorState).toInt(), -3);
    EXPECT_EQ(mSheet->stops, 1) << "a batch whose last file failed closes its progress view";
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(packagesIn(kLibraryImagesFolder).isEmpty());
    EXPECT_EQ(mOrganizer->failedImportPaths(), QStringList{broken.fileName()});

    const QString good = writePng(QStringLiteral("good.png"), {4, 4}, Qt::red);
    mOrganizer->importDocumentsAtPath({good}, RKOrganizerHandler::kImportBatch);
    ASSERT_TRUE(waitForBatchEnd(2));
    EXPECT_EQ(mBatchEnds.last().value(kDocumentImportErrorState).toInt(), 0);
    EXPECT_EQ(rows().size(), 1);
    // The next batch names only its own failures.
    EXPECT_TRUE(mOrganizer->failedImportPaths().isEmpty());
}

TEST_F(OrganizerImport, APastedPackageWithATakenNameIsRenamedAndKeepsItsType)
{
    const QString shot = copyPackage(QStringLiteral("HandWritten.ravik"), QStringLiteral("Shot.ravik"));
    mOrganizer->importDocumentsAtPath({shot}, RKOrganizerHandler::kPasteBatch);
    ASSERT_TRUE(waitForBatchEnd());
    mOrganizer->importDocumentsAtPath({shot, mSource}, RKOrganizerHandler::kPasteBatch);
    ASSERT_TRUE(waitForBatchEnd(2));

    ASSERT_EQ(mProgress.size(), 3);
    for (const QVariantMap &progress : mProgress)
        EXPECT_EQ(progress.value(KProgressType).toInt(), 7);
    // The folder (the array's last entry) is processed first and fails without a document.
    EXPECT_FALSE(mProgress.at(1).value(kStatus).toBool());
    EXPECT_FALSE(mProgress.at(1).contains(kDocumentKey));
    const auto pasted = mProgress.at(2).value(kDocumentKey).value<std::shared_ptr<RKDocument>>();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->documentName(), QStringLiteral("Shot2"));
    EXPECT_TRUE(QFileInfo(mLibrary + QStringLiteral("/Images/Shot2.ravik/Summary.plist")).exists());
    QVariantMap row;
    ASSERT_TRUE(mDatabase->readDocumentInfo(row, pasted->documentKey()));
    EXPECT_EQ(row.value(kDocumentType).toInt(), pasted->documentType());
    EXPECT_NE(row.value(kDocumentType).toInt(), 3) << "a paste keeps the package's own type";
    EXPECT_EQ(mBatchEnds.last().value(kDocumentImportErrorState).toInt(), -3);
    EXPECT_EQ(mBatchEnds.last().value(kDocumentUpdateState).toInt(), 1);
}

TEST_F(OrganizerImport, AFileDroppedOnTheIconIsImportedAtOnceOrNotAtAll)
{
    const QString good = writePng(QStringLiteral("dropped.png"), {6, 4}, Qt::red);
    const auto document = mOrganizer->createDocumentWhenDroppedOnDockIcon(good);
    ASSERT_TRUE(document);
    QVariantMap row;
    ASSERT_TRUE(mDatabase->readDocumentInfo(row, document->documentKey()));
    EXPECT_EQ(row.value(kDocumentType).toInt(), 3);

    const QString text = mSource + QStringLiteral("/notes.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_FALSE(mOrganizer->createDocumentWhenDroppedOnDockIcon(text));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(packagesIn(kLibraryImagesFolder), QStringList{QStringLiteral("dropped.ravik")});
}

TEST_F(OrganizerImport, TheSourcesTagsFollowAfterTheDocumentsOwn)
{
    const QString tagged = writePng(QStringLiteral("tagged.png"), {4, 4}, Qt::red);
    // Tags are best effort: a volume without user attributes imports the file without them.
    const bool tagsStored = platform::setFileTags(tagged, {QStringLiteral("work"), QStringLiteral("draft")});
    const QString package = copyPackage(QStringLiteral("HandWritten.ravik"), QStringLiteral("Tagged.ravik"));
    platform::setFileTags(package, {QStringLiteral("draft"), QStringLiteral("old")});
    mOrganizer->importDocumentsAtPath({tagged, package}, RKOrganizerHandler::kImportBatch);
    ASSERT_TRUE(waitForBatchEnd());
    ASSERT_EQ(rows().size(), 2);
    if (!tagsStored)
        return;
    QVariantMap file;
    ASSERT_TRUE(mDatabase->readDocumentInfo(
        file, mDatabase->documentKeyForDocumentWithName(QStringLiteral("tagged"))));
    EXPECT_EQ(file.value(kDocumentTags).toStringList(),
              (QStringList{QStringLiteral("work"), QStringLiteral("draft")}));
    QVariantMap copied;
    ASSERT_TRUE(mDatabase->readDocumentInfo(
        copied, mDatabase->documentKeyForDocumentWithName(QStringLiteral("Tagged"))));
    // The package's own tags first, then the source's tags it did not have.
    EXPECT_EQ(copied.value(kDocumentTags).toStringList(),
              (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("draft"),
                           QStringLiteral("old")}));
}
