/*
 * Runs the clipboard in both directions within one process: documents copied out of a real
 * library, and clipboard contents offered to the import side. The fixture makes documents by
 * importing generated pictures and movies, and its copy method runs the copy action and waits for
 * the completion handler. The tests then compare the files, picture data and in-app lists on the
 * clipboard with what was copied. Later tests put data on the clipboard themselves, or paste a
 * copied document back, and look at what the library makes of it.
 */
#include "support/Library/OrganizerFixture.h"

#include "Document/RKCopyToClipBoardAction.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKSystemClipboard.h"
#include "Engine/Actions/RKClipboardImportHandler.h"
#include "Engine/RKEngine.h"
#include "Engine/RKPasteboard.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Preferences/RKPreferenceUtility.h"
#include "support/Media/TestMovies.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

namespace {

// A file that cannot be opened gives an empty array, so comparisons with it fail instead of
// stopping the test.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using testsupport::encodedImage;

// Library documents made the way users get them (files imported through the organizer into a real
// library), copied to the clipboard by the browser's copy action and read back from the clipboard.
class ClipboardCopy : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        // A fatal assertion returns only from the function it stands in, so this one has to ask
        // whether the base set-up failed before going on.
        ASSERT_FALSE(HasFatalFailure());
        loadLibraryCollection();
        ASSERT_FALSE(HasFatalFailure());
        mSource = mFolder.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(mSource));
        // A runtime folder of this test's own: tests running at once never empty each other's copies.
        mRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = mFolder.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set for the whole process, which is why the earlier value is kept and put back in
        // TearDown.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", mRuntime);
        // The format test changes this preference; removing it gives the next test the default
        // again.
        defaults().removeObjectForKey(kDefaultClipboardExportFormat);
        OrganizerFixture::TearDown();
    }

    // Uses EXPECT throughout, because a fatal assertion cannot be used in a function that returns
    // a value.
    std::shared_ptr<RKDocument> imageDocument(const QString &name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        const QString path = mSource + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path, "PNG"));
        auto document = mOrganizer->createDocumentWhenDroppedOnDockIcon(path);
        EXPECT_TRUE(document) << name.toStdString();
        return document;
    }
    std::shared_ptr<RKDocument> movieDocument(const QString &name)
    {
        testmovies::MovieRecipe recipe;
        recipe.seconds = 0.4;
        const QString path = mSource + u'/' + name + QStringLiteral(".mp4");
        EXPECT_TRUE(testmovies::makeMovie(path, recipe));
        auto document = mOrganizer->createDocumentWhenDroppedOnDockIcon(path);
        EXPECT_TRUE(document) << name.toStdString();
        return document;
    }

    struct Result {
        bool completed = false;
        bool success = false;
        QList<double> progress;
    };
    // Runs one copy to its end and returns what the handlers reported. The handlers write to the
    // local result by reference, so the method must not return before the completion has come.
    Result copy(const QList<std::shared_ptr<RKDocument>> &documents)
    {
        Result result;
        auto action = std::make_shared<RKCopyToClipBoardAction>(documents);
        action->setProgressHandler([&](double value) { result.progress.append(value); });
        action->setCompletionHandler([&](bool success) {
            result.completed = true;
            result.success = success;
        });
        action->executeAction();
        // Drops the test's own reference while the copy may still be under way: the action has to
        // keep itself alive until it has called back.
        action.reset();
        EXPECT_TRUE(testsupport::spinUntil([&] { return result.completed; }, 60000));
        // Progress is posted to the main thread's queue before the completion: it has arrived by now.
        return result;
    }
    static QStringList clipboardFiles()
    {
        QStringList paths;
        for (const QUrl &url : QGuiApplication::clipboard()->mimeData()->urls())
            paths.append(url.toLocalFile());
        return paths;
    }

    QString mSource;
    QByteArray mRuntime;
};

} // namespace

TEST_F(ClipboardCopy, ImagesAreExportedFirstThenMovieFilesEachBesideItsPackageCopy)
{
    const auto first = imageDocument(QStringLiteral("First"), {20, 10}, Qt::red);
    const auto movie = movieDocument(QStringLiteral("Clip"));
    const auto second = imageDocument(QStringLiteral("Second"), {6, 6}, Qt::blue);
    const Result result = copy({first, movie, second});
    ASSERT_TRUE(result.success);
    // The movie is counted first although it stands second in the list; the two exports then
    // report 1 and 2.
    EXPECT_EQ(result.progress, (QList<double>{1, 1, 2})) << "the movie, then each export as it starts";

    const QStringList files = clipboardFiles();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(QFileInfo(files.at(0)).fileName(), QStringLiteral("First.png"));
    EXPECT_EQ(QFileInfo(files.at(1)).fileName(), QStringLiteral("Second.png"));
    // The movie is not exported: the clipboard names the file inside the library's own package.
    EXPECT_TRUE(files.at(2).startsWith(movie->documentPath())) << "the movie file itself comes last";
    const QString folder = QFileInfo(files.at(0)).absolutePath();
    EXPECT_EQ(QFileInfo(folder).fileName(), kkCopyDirName1);
    // Nobody but the owner may read the copies, as the folder can hold private pictures.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The first file's bytes under the type they are, and under no other.
    EXPECT_EQ(data->data(QStringLiteral("image/png")), contentsOf(files.at(0)));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("image/tiff")));
    EXPECT_TRUE(data->data(kCopiedFilesMimeType).startsWith("copy\nfile://"));

    const QVariantList entries = RKSystemClipboard::inAppList(data, kRavikDocumentType);
    // The list on the system clipboard and the one on the in-app pasteboard must agree. Two
    // missing lists would agree as well, which is why the size is checked next.
    EXPECT_EQ(entries,
              RKPasteboard::pasteboard().propertyListForType(kRavikDocumentType).value_or(QVariantList()));
    ASSERT_EQ(entries.size(), 3);
    // Entries follow the order of the files, pictures before movies, and not the order first,
    // movie, second in which they were passed.
    const int mediaTypes[] = {0, 0, 1};
    const QString names[] = {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Clip")};
    for (int index = 0; index < 3; ++index) {
        const QVariantMap entry = entries.at(index).toMap();
        EXPECT_EQ(entry.value(kkDocumentMediaType).toInt(), mediaTypes[index]);
        const QString package = entry.value(kkDocumentPath).toString();
        // The package copy lies in the same folder as the exported picture and under the same base
        // name; the movie gets one there too, though its file stays in the library.
        EXPECT_EQ(package, folder + u'/' + names[index] + QStringLiteral(".ravik"));
        EXPECT_TRUE(QFileInfo(package + kSummaryPlist).exists()) << package.toStdString();
    }
    EXPECT_EQ(RKSystemClipboard::inAppList(data, kRavikImageAnnotationType).size(), 3);
}

TEST_F(ClipboardCopy, OnlyMoviesAreCountedOneByOneAndNeedNoExport)
{
    const auto one = movieDocument(QStringLiteral("One"));
    const auto two = movieDocument(QStringLiteral("Two"));
    const Result result = copy({one, two});
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.progress, (QList<double>{1, 2}));
    EXPECT_EQ(clipboardFiles().size(), 2);
    // A movie is no picture: no image data is offered for it.
    for (const QString &format : QGuiApplication::clipboard()->mimeData()->formats())
        EXPECT_FALSE(format.startsWith(QStringLiteral("image/"))) << format.toStdString();
}

TEST_F(ClipboardCopy, EveryClipboardFormatExportsFilesOfItsType)
{
    const auto document = imageDocument(QStringLiteral("Shot"), {12, 8}, Qt::green);
    // Indexes 0 to 5 export picture files; 9 stands for a value above them, which gives a package
    // copy.
    for (const int index : {0, 1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(index);
        defaults().setObject(index, kDefaultClipboardExportFormat);
        ASSERT_TRUE(copy({document}).success);
        const QStringList files = clipboardFiles();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(QFileInfo(files.first()).suffix(), RKPreferenceUtility::getFileExtensionForType(index));
        if (index > 5) {
            EXPECT_TRUE(QFileInfo(files.first() + kSummaryPlist).exists()) << "a package copy";
            // A package is a folder without picture bytes of its own, so the checks below do not
            // apply to it.
            continue;
        }
        const QString type = RKPreferenceUtility::getFileFormatForType(index);
        // The type is found from the bytes, so a file with the right suffix but other contents
        // would fail here.
        EXPECT_EQ(platform::imageTypeOfData(contentsOf(files.first())), type);
        EXPECT_EQ(RKSystemClipboard::imageMimeTypeOfFile(files.first()).isEmpty(), false);
        EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(
            RKSystemClipboard::imageMimeTypeOfFile(files.first())));
    }
}

TEST_F(ClipboardCopy, HostileAndEqualNamesStayInsideTheFolderAndNeverOverwriteEachOther)
{
    // In turn: a name that climbs out of the folder, one far too long for a file name, one with
    // control characters, and two that are equal.
    const QString names[] = {QStringLiteral("../x"), QString(4096, u'n'), QStringLiteral("a\nb\tc\x01"),
                             QStringLiteral("Same"), QStringLiteral("Same")};
    QList<std::shared_ptr<RKDocument>> documents;
    int index = 0;
    for (const QString &name : names) {
        // Imported under a plain name, so the import itself meets nothing odd; the difficult name
        // is set afterwards. The width, 4 pixels for the first and 8 for the last, marks which
        // picture is which.
        auto document = imageDocument(QStringLiteral("file%1").arg(index), {4 + index, 4}, Qt::red);
        // A damaged row can carry any name; the copy must cope with what it is given.
        document->setDocumentName(name);
        documents.append(document);
        ++index;
    }
    ASSERT_TRUE(copy(documents).success);
    const QStringList files = clipboardFiles();
    ASSERT_EQ(files.size(), 5);
    const QString folder = QFileInfo(files.first()).absolutePath();
    EXPECT_EQ(QFileInfo(folder).fileName(), kkCopyDirName1);
    QSet<QString> distinct;
    for (int file = 0; file < files.size(); ++file) {
        EXPECT_EQ(QFileInfo(files.at(file)).absolutePath(), folder) << files.at(file).toStdString();
        // Measured after encoding, because the usual limit of 255 for a file name counts bytes,
        // not characters.
        EXPECT_LE(QFile::encodeName(QFileInfo(files.at(file)).fileName()).size(), 255);
        // Each file is its own document's picture: 4 + index pixels wide.
        const QImage read(files.at(file));
        EXPECT_EQ(read.width(), 4 + file) << files.at(file).toStdString();
        distinct.insert(files.at(file));
    }
    EXPECT_EQ(distinct.size(), 5);
    // This is where the name "../x" would have landed, had it been used as a path.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder).absolutePath() + QStringLiteral("/x.png")));
}

TEST_F(ClipboardCopy, AFailedExportLeavesTheClipboardAsItWas)
{
    const auto good = imageDocument(QStringLiteral("Good"), {4, 4}, Qt::red);
    const auto lost = imageDocument(QStringLiteral("Lost"), {4, 4}, Qt::red);
    // The package is removed first and the document unloaded after, so the export finds neither a
    // file nor a loaded document to work from.
    QDir(lost->documentPath()).removeRecursively();
    lost->unloadDocument();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The good document comes first, so one export can succeed before the other fails. The copy as
    // a whole must still report failure and put nothing on the clipboard.
    const Result result = copy({good, lost});
    EXPECT_TRUE(result.completed);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
}

TEST_F(ClipboardCopy, AnEmptyListCallsNeitherHandler)
{
    bool called = false;
    auto action = std::make_shared<RKCopyToClipBoardAction>(QList<std::shared_ptr<RKDocument>>{});
    action->setProgressHandler([&](double) { called = true; });
    action->setCompletionHandler([&](bool) { called = true; });
    action->executeAction();
    // A copy under way holds the action until it has called back: nothing does.
    const std::weak_ptr<RKCopyToClipBoardAction> running = action;
    action.reset();
    EXPECT_TRUE(running.expired());
    // Runs what is waiting in the event queue, so a handler call that had been posted for later
    // would be noticed too.
    ASSERT_TRUE(testsupport::runPostedEvents());
    EXPECT_FALSE(called);
}

// What the import command sees of the clipboard.
TEST_F(ClipboardCopy, TheImportCommandIsEnabledByImportableFilesOrElsePictureData)
{
    QImage picture(3, 2, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    const QString png = mSource + QStringLiteral("/p.png");
    ASSERT_TRUE(picture.save(png, "PNG"));
    const QString text = mSource + QStringLiteral("/notes.txt");
    QFile(text).open(QIODevice::WriteOnly);
    const QString movie = mSource + QStringLiteral("/m.MOV");
    QFile::copy(png, movie);
    const QString oddMovie = mSource + QStringLiteral("/n.Mov");
    QFile(oddMovie).open(QIODevice::WriteOnly);
    struct Case {
        QStringList files;
        bool withPicture;
        bool enabled;
    };
    const Case cases[] = {
        {{text}, true, false},      // a file list decides alone, even with picture data beside it
        {{text, png}, false, true}, // one importable file is enough
        {{movie}, false, true},     // "MOV" as written is a movie
        {{oddMovie}, false, false}, // "Mov" is none, and its content is no picture
        {{}, true, true},           // no files: picture data
        {{}, false, false},
    };
    for (const Case &test : cases) {
        // Not deleted here, because the clipboard takes ownership in setMimeData. Each case needs
        // a new object for the same reason.
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &file : test.files)
            urls.append(QUrl::fromLocalFile(file));
        if (!urls.isEmpty())
            data->setUrls(urls);
        // The cases without a picture carry text, so the clipboard is not empty and the answer
        // rests on the kind of data.
        if (test.withPicture)
            data->setData(QStringLiteral("image/png"), encodedImage(picture, "PNG"));
        else
            data->setText(QStringLiteral("text only"));
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_EQ(RKClipboardImportHandler::shouldImportFromClipboardEnabled(), test.enabled)
            << test.files.join(u',').toStdString();
    }
}

TEST_F(ClipboardCopy, PastedPictureDataBecomesALibraryDocumentTheBitmapBeforeThePng)
{
    // The two pictures differ in size, so the canvas shows which was taken: 3 by 2 for the PNG, 9
    // by 5 for the bitmap. The PNG is added first, so being first is not what makes the bitmap
    // win.
    QImage small(3, 2, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::red);
    QImage large(9, 5, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::blue);
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), encodedImage(small, "PNG"));
    data->setData(QStringLiteral("image/bmp"), encodedImage(large, "BMP"));
    QGuiApplication::clipboard()->setMimeData(data);
    RKClipboardImportHandler handler(RKEngine::sharedEngine());
    handler.executeActionWithInfo({});
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->getCanvasRect().size(), QSizeF(9, 5));
    QVariantMap row;
    ASSERT_TRUE(mDatabase->readDocumentInfo(row, document->documentKey()));
    EXPECT_EQ(row.value(kDocumentType).toInt(), 3);
    mOrganizer->saveData();
}

TEST_F(ClipboardCopy, CopiedDocumentsPasteBackIntoTheLibraryThroughTheBrowser)
{
    const auto shot = imageDocument(QStringLiteral("Shot"), {7, 3}, Qt::red);
    ASSERT_TRUE(copy({shot}).success);
    // The browser's part: it imports the files the handler hands it, as a paste.
    struct Browser : RKClipboardImportDelegate {
        void setData(const QStringList &paths) override { handed = paths; }
        QStringList handed;
    } browser;
    RKClipboardImportHandler handler(RKEngine::sharedEngine());
    // The variant is made with the interface's pointer type on purpose: a variant holds the exact
    // type it was given, and a pointer to Browser would be stored as a different one.
    handler.executeActionWithInfo(
        {{kClipboardDelgateKey, QVariant::fromValue<RKClipboardImportDelegate *>(&browser)}});
    ASSERT_EQ(browser.handed.size(), 1);
    int ends = 0;
    // The import reports its end by notification. The observer refers to the local counter, so it
    // must be removed before this test returns; the fixture pointer is the key for that.
    platform::NotificationCenter::defaultCenter().addObserver(
        kHistoryUpdatedNotificationKey, nullptr, [&](const platform::Notification &) { ++ends; }, this);
    QVariantList entries;
    for (const QString &path : browser.handed)
        entries.append(path);
    mOrganizer->importDocumentsAtPath(entries, RKOrganizerHandler::kPasteBatch);
    // The import goes on after the call returns, so the rows are read only once the notification
    // has come and waitForImports has returned.
    ASSERT_TRUE(testsupport::spinUntil([&] { return ends > 0; }, 60000));
    mOrganizer->waitForImports();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    QList<QVariantMap> records;
    ASSERT_TRUE(mDatabase->readDocumentInfos(records));
    // The original and the pasted copy. The name Shot is taken by the first, so the second becomes
    // Shot2.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.last().value(kDocumentName).toString(), QStringLiteral("Shot2"));
}
