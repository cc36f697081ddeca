#include "Document/RKMovieDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLoadRequest.h"
#include "NetworkInteraction/RKRequestOperation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "UI/Editor/RKMovie.h"
#include "support/Core/DocumentTestSupport.h"
#include "support/Media/TestMovies.h"
#include "support/PulseDaemon.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using testmovies::MovieRecipe;

namespace {

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

class RKMovieDocumentTest : public ::testing::Test {
protected:
    // The players talk to a sound server of the suite's own, never to a desktop session.
    static void SetUpTestSuite() { sSound.start(); }
    static void TearDownTestSuite() { sSound.stop(); }

    void SetUp() override
    {
        center().addObserver(
            kSetActiveDocumentNotification, nullptr,
            [this](const platform::Notification &) { mPosted.append(kSetActiveDocumentNotification); }, this);
        center().addObserver(
            kDocumentIsLoadedNotification, nullptr,
            [this](const platform::Notification &) { mPosted.append(kDocumentIsLoadedNotification); }, this);
        center().addObserver(
            kDocumentLoadError, nullptr,
            [this](const platform::Notification &n) {
                mPosted.append(kDocumentLoadError);
                mLoadError = n.userInfo.value(kDocumentLoadError).value<platform::Error>();
            },
            this);
    }
    void TearDown() override { center().removeObserver(this); }

    QString makeMovie(const QString &path, const MovieRecipe &recipe = {})
    {
        QString error;
        EXPECT_TRUE(testmovies::makeMovie(path, recipe, &error)) << error.toStdString();
        return path;
    }

    // A package as another program wrote it: the summary, the XML (when given) and the Original files.
    QString writePackage(const QString &name, const QVariantMap &summary, const QByteArray &xml,
                         const QStringList &movies, const MovieRecipe &recipe = {})
    {
        const QString package = mFolder.filePath(name + QStringLiteral(".ravik"));
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
        EXPECT_TRUE(platform::PropertyList::writeFile(summary, package + kSummaryPlist));
        if (!xml.isNull()) {
            QFile file(package + kRavikXmlFile);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(xml);
        }
        for (const QString &movie : movies)
            makeMovie(package + QStringLiteral("/Original/") + movie, recipe);
        return package;
    }

    static QByteArray movieXml(const QString &movieName, const QString &version = QStringLiteral("3.0"))
    {
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RavikDocument DocumentVersionKey=\"%1\">"
                   "<Movie MovieName=\"%2\"/></RavikDocument>")
            .arg(version, movieName)
            .toUtf8();
    }

    // Loads the document the way the organizer does: a load request on a queue of its own.
    std::shared_ptr<RKMovieDocument> load(const QString &package, bool fromSummary = true)
    {
        auto document = std::make_shared<RKMovieDocument>();
        if (fromSummary)
            document->readSummary(package);
        else
            document->setDocumentPath(package);
        mPosted.clear();
        auto request = std::make_shared<RKDocumentLoadRequest>();
        request->setDocument(document);
        mQueue.start(new RKRequestOperation(request));
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return document->isLoaded() || mPosted.contains(kDocumentLoadError); }, 10000));
        EXPECT_TRUE(mQueue.waitForDone(5000));
        return document;
    }

    static inline testsupport::SuiteSoundServer sSound;
    QTemporaryDir mFolder;
    QThreadPool mQueue;
    QStringList mPosted;
    platform::Error mLoadError;
    RecordingLibrary mLibrary;
};

TEST_F(RKMovieDocumentTest, ANewDocumentIsAScreenRecordingThatIsNotSaved)
{
    RKMovieDocument document;
    EXPECT_EQ(document.documentMediaType(), kDocumentMediaTypeMovie);
    EXPECT_EQ(document.documentType(), 4);
    EXPECT_FALSE(document.documentSaveState());
    EXPECT_TRUE(document.creationDate().isValid());
    EXPECT_FALSE(document.getMovie());
}

TEST_F(RKMovieDocumentTest, ImportMovesOrCopiesTheFileUnderTheDocumentNameWithItsOwnExtension)
{
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move);
        const QString source =
            makeMovie(mFolder.filePath(move ? QStringLiteral("moved.MP4") : QStringLiteral("copied.mov")));
        auto document = std::make_shared<RKMovieDocument>(source);
        document->setDocumentName(QStringLiteral("Clip %1").arg(move));
        const QString package = mFolder.filePath(QStringLiteral("Clip %1.ravik").arg(move));
        document->setDocumentPath(package);
        const bool result =
            move ? document->initializeDocument() : document->importWithOutPostingNotification(false);
        ASSERT_TRUE(result);
        const QString expected =
            QStringLiteral("Clip %1.%2").arg(move).arg(move ? QStringLiteral("MP4") : QStringLiteral("mov"));
        EXPECT_EQ(document->movieName(), expected);
        EXPECT_TRUE(QFileInfo(package + QStringLiteral("/Original/") + expected).isFile());
        EXPECT_EQ(QFileInfo::exists(source), !move);
        EXPECT_EQ(document->moviePath(), package + QStringLiteral("/Original/") + expected);
        const QVariantMap summary = platform::PropertyList::readFile(package + kSummaryPlist).toMap();
        EXPECT_EQ(summary.value(kMovieName).toString(), expected);
        // A new document is saved in full next time; a plain import counts as saved.
        EXPECT_EQ(document->documentSaveState(), !move);
        EXPECT_TRUE(document->importFilePath().isEmpty() == move);
    }

    auto failing = std::make_shared<RKMovieDocument>(mFolder.filePath(QStringLiteral("absent.mov")));
    failing->setDocumentName(QStringLiteral("Nothing"));
    failing->setDocumentPath(mFolder.filePath(QStringLiteral("Nothing.ravik")));
    EXPECT_FALSE(failing->initializeDocument());
    EXPECT_TRUE(failing->movieName().isEmpty());
}

TEST_F(RKMovieDocumentTest, SaveAndLoadRoundTripWithTheNotificationsInOrder)
{
    MovieRecipe recipe;
    recipe.size = QSize(96, 64);
    recipe.seconds = 3.0;
    const QString source = makeMovie(mFolder.filePath(QStringLiteral("capture.mov")), recipe);
    auto created = std::make_shared<RKMovieDocument>(source);
    created->setDocumentName(QStringLiteral("Clip"));
    const QString package = mFolder.filePath(QStringLiteral("Clip.ravik"));
    created->setDocumentPath(package);
    ASSERT_TRUE(created->initializeDocument());
    EXPECT_DOUBLE_EQ(created->duration(), 3.0) << "a fresh document measures its movie";
    EXPECT_EQ(created->documentInfo().documentDuration(), 3.0) << "and keeps the value";
    EXPECT_EQ(created->documentSize(), QSizeF(96, 64));

    // The import wrote the package whole, its XML too: the first load reads the movie it names.
    EXPECT_TRUE(QFileInfo(package + kRavikXmlFile).isFile());
    auto first = load(package);
    ASSERT_TRUE(first->isLoaded());
    EXPECT_EQ(first->progress(), 100);
    EXPECT_EQ(mPosted, (QStringList{kSetActiveDocumentNotification, kDocumentIsLoadedNotification}));
    ASSERT_TRUE(first->getMovie());
    EXPECT_TRUE(first->getMovie()->player());
    EXPECT_DOUBLE_EQ(first->getMovie()->duration(), 3.0);
    EXPECT_TRUE(first->documentSaveState());
    EXPECT_FALSE(first->getThumbnail().isNull());
    first->saveDocument();
    EXPECT_TRUE(first->documentSaveState());
    EXPECT_TRUE(QFileInfo(package + QStringLiteral("/Thumbnail/Thumbnail.png")).isFile());

    QFile xml(package + kRavikXmlFile);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray written = xml.readAll();
    EXPECT_TRUE(written.contains(
        "<RavikDocument DocumentVersionKey=\"3.0\"><Movie MovieName=\"Clip.mov\"/></RavikDocument>"))
        << written.toStdString();

    auto second = load(package);
    ASSERT_TRUE(second->isLoaded());
    EXPECT_EQ(mPosted, (QStringList{kSetActiveDocumentNotification, kDocumentIsLoadedNotification}));
    EXPECT_TRUE(second->documentSaveState()) << "a package with its XML needs no full save";
    EXPECT_EQ(second->movieName(), QStringLiteral("Clip.mov"));
    EXPECT_EQ(second->getMovie()->moviePath(), package + QStringLiteral("/Original/Clip.mov"));

    // Unloading drops the model, unless the document is the editor's.
    mLibrary.active = second.get();
    second->unloadDocument();
    EXPECT_TRUE(second->isLoaded());
    EXPECT_TRUE(second->getMovie());
    mLibrary.active = nullptr;
    second->unloadDocument();
    EXPECT_FALSE(second->isLoaded());
    EXPECT_FALSE(second->getMovie());
}

TEST_F(RKMovieDocumentTest, TheMovieIsTheFileTheDocumentNamesNotTheFirstOneListed)
{
    struct Case {
        const char *name;
        QByteArray xml;
        QStringList files;
        const char *played;
    };
    const Case cases[] = {
        {"NamedWithXml", movieXml(QStringLiteral("Clip.mov")), {"A first.mov", "Clip.mov"}, "Clip.mov"},
        {"NamedWithoutXml", QByteArray(), {"A first.mov", "Clip.mov"}, "Clip.mov"},
        {"BrokenXml",
         QByteArray("<RavikDocument DocumentVersionKey=\"3.0\"><Movie"),
         {"A first.mov", "Clip.mov"},
         "Clip.mov"},
        // The helper's recordings are named after their document and take precedence.
        {"Recording",
         movieXml(QStringLiteral("Clip.mov")),
         {"Clip.mov", "RecordingVideo.mov"},
         "RecordingVideo.mov"},
        // Nothing named: the first file in name order.
        {"Unnamed", QByteArray(), {"B second.mov", "A first.mov"}, "A first.mov"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        QVariantMap summary{{kDocName, name}, {kDocMediaType, 1}};
        if (QByteArray(c.name) != "Unnamed")
            summary.insert(kMovieName, QStringLiteral("Clip.mov"));
        MovieRecipe recipe;
        recipe.seconds = 1.0;
        const QString package = writePackage(name, summary, c.xml, c.files, recipe);
        auto document = load(package);
        ASSERT_TRUE(document->isLoaded());
        EXPECT_EQ(QFileInfo(document->getMovie()->moviePath()).fileName(), QString::fromLatin1(c.played));
    }
}

TEST_F(RKMovieDocumentTest, DamagedOrMissingMoviesEndInALoadErrorAndTheirPackagesAreNeverWritten)
{
    MovieRecipe recipe;
    const QString good = makeMovie(mFolder.filePath(QStringLiteral("good.mp4")), recipe);
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();
    QByteArray noise(bytes.size(), '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);

    struct Case {
        const char *name;
        QByteArray xml;
        QByteArray content; // the bytes of Original/Clip.mp4; null for no file
        QString movieName;
    };
    const Case cases[] = {
        {"Truncated", movieXml(QStringLiteral("Clip.mp4")), bytes.left(bytes.size() / 3),
         QStringLiteral("Clip.mp4")},
        {"Noise", movieXml(QStringLiteral("Clip.mp4")), noise, QStringLiteral("Clip.mp4")},
        // The XML fallback finds the file and marks the document unsaved before the file fails to play.
        {"DamagedXmlAndMovie", QByteArray("<RavikDocument"), noise, QStringLiteral("Clip.mp4")},
        {"Missing", movieXml(QStringLiteral("Clip.mp4")), QByteArray(), QStringLiteral("Clip.mp4")},
        {"NoMovieElement", QByteArray("<RavikDocument DocumentVersionKey=\"3.0\"></RavikDocument>"), bytes,
         QStringLiteral("Clip.mp4")},
        {"Newer", movieXml(QStringLiteral("Clip.mp4"), QStringLiteral("4.0")), bytes,
         QStringLiteral("Clip.mp4")},
        // A stored name may never lead out of the package.
        {"Escaping", movieXml(QStringLiteral("../../good.mp4")), QByteArray(),
         QStringLiteral("../../good.mp4")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString package =
            writePackage(name, {{kDocName, name}, {kDocMediaType, 1}, {kMovieName, c.movieName}}, c.xml, {});
        if (!c.content.isNull()) {
            QFile file(package + QStringLiteral("/Original/Clip.mp4"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        const auto before = testsupport::fileDigests(mFolder.path());
        mLoadError = {};
        auto document = load(package);
        EXPECT_FALSE(document->isLoaded());
        EXPECT_TRUE(mPosted.contains(kDocumentLoadError)) << mPosted.join(u' ').toStdString();
        EXPECT_FALSE(mLoadError.isNull());
        EXPECT_FALSE(mLoadError.localizedDescription().isEmpty());
        EXPECT_FALSE(mPosted.contains(kDocumentIsLoadedNotification));
        EXPECT_TRUE(document->isPackageRefused());
        // A save asked for anyway reports a failure and writes nothing.
        int saveErrors = 0;
        center().addObserver(
            KErrorWhileSavingDocumentNotification, document.get(),
            [&saveErrors](const platform::Notification &) { ++saveErrors; }, &saveErrors);
        document->saveDocument();
        center().removeObserver(&saveErrors);
        EXPECT_EQ(saveErrors, 1);
        document->unloadDocument();
        EXPECT_TRUE(testsupport::fileDigests(mFolder.path()) == before)
            << "a refused package is never written";
    }
}

TEST_F(RKMovieDocumentTest, ThumbnailIsTheFirstFrameUpright)
{
    MovieRecipe recipe;
    recipe.container = QStringLiteral("mov");
    recipe.size = QSize(80, 48);
    recipe.rotation = 90;
    recipe.seconds = 1.0;
    const QString package =
        writePackage(QStringLiteral("Phone"),
                     {{kDocName, QStringLiteral("Phone")}, {kMovieName, QStringLiteral("Phone.mov")}},
                     movieXml(QStringLiteral("Phone.mov")), {QStringLiteral("Phone.mov")}, recipe);
    RKMovieDocument document;
    document.readSummary(package);
    const QImage thumbnail = document.getThumbnail();
    ASSERT_EQ(thumbnail.size(), QSize(48, 80));
    // The band along the top of the stored frames lies on the right once turned a quarter clockwise.
    EXPECT_GT(thumbnail.pixelColor(46, 40).red(), 150);
    EXPECT_LT(thumbnail.pixelColor(46, 40).green(), 90);
    EXPECT_EQ(testmovies::frameNumberOf(thumbnail.transformed(QTransform().rotate(-90))), 0);
    EXPECT_EQ(document.thumbnail(), thumbnail) << "the frame is cached";
    ASSERT_TRUE(document.writeThumbanilImageInsideDocument(package));
    EXPECT_TRUE(QFileInfo(package + QStringLiteral("/Thumbnail/Thumbnail.png")).isFile());

    // A thumbnail named after the document is left as it is.
    const QString named = package + QStringLiteral("/Thumbnail/Phone.png");
    QFile marker(named);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("mark");
    marker.close();
    QFile::remove(package + QStringLiteral("/Thumbnail/Thumbnail.png"));
    EXPECT_TRUE(document.writeThumbanilImageInsideDocument(package));
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/Thumbnail/Thumbnail.png")));
}

TEST_F(RKMovieDocumentTest, RenameMovesThePackageThenTheMovieAndTellsTheLibrary)
{
    const QString package =
        writePackage(QStringLiteral("Clip"),
                     {{kDocName, QStringLiteral("Clip")}, {kMovieName, QStringLiteral("Clip.mov")}},
                     movieXml(QStringLiteral("Clip.mov")), {QStringLiteral("Clip.mov")});
    auto document = load(package);
    ASSERT_TRUE(document->isLoaded());
    document->setDocumentKey(QStringLiteral("Document7"));
    const QString renamed = mFolder.filePath(QStringLiteral("Demo.ravik"));
    ASSERT_TRUE(document->renameWithName(QStringLiteral("Demo"), renamed));

    EXPECT_EQ(document->movieName(), QStringLiteral("Demo.mov"));
    EXPECT_EQ(document->moviePath(), renamed + QStringLiteral("/Original/Demo.mov"));
    EXPECT_TRUE(QFileInfo(renamed + QStringLiteral("/Original/Demo.mov")).isFile());
    EXPECT_FALSE(QFileInfo::exists(renamed + QStringLiteral("/Original/Clip.mov")));
    EXPECT_EQ(document->getMovie()->movieName(), QStringLiteral("Demo.mov"));
    EXPECT_EQ(document->getMovie()->moviePath(), renamed + QStringLiteral("/Original/Demo.mov"));
    ASSERT_TRUE(mLibrary.calls.contains(QStringLiteral("movieName:Document7")));
    EXPECT_EQ(mLibrary.values.at(mLibrary.calls.indexOf(QStringLiteral("movieName:Document7"))).toString(),
              QStringLiteral("Demo.mov"));
    EXPECT_FALSE(document->documentSaveState());
    EXPECT_EQ(platform::PropertyList::readFile(renamed + kSummaryPlist).toMap().value(kMovieName).toString(),
              QStringLiteral("Demo.mov"));

    // Saved and loaded again under the new name.
    document->saveDocument();
    auto reloaded = load(renamed);
    ASSERT_TRUE(reloaded->isLoaded());
    EXPECT_EQ(reloaded->getMovie()->moviePath(), renamed + QStringLiteral("/Original/Demo.mov"));
}

TEST_F(RKMovieDocumentTest, AMoveThatFailsChangesNoName)
{
    const QString package =
        writePackage(QStringLiteral("Clip"),
                     {{kDocName, QStringLiteral("Clip")}, {kMovieName, QStringLiteral("Clip.mov")}},
                     movieXml(QStringLiteral("Clip.mov")), {QStringLiteral("Clip.mov")});
    // Another file already holds the new name.
    QFile other(package + QStringLiteral("/Original/Demo.mov"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();
    auto document = load(package);
    ASSERT_TRUE(document->isLoaded());
    document->setDocumentKey(QStringLiteral("Document8"));
    mLibrary.calls.clear();

    EXPECT_FALSE(document->moveMovieFile(QStringLiteral("Demo")));
    EXPECT_EQ(document->movieName(), QStringLiteral("Clip.mov"));
    EXPECT_EQ(document->getMovie()->movieName(), QStringLiteral("Clip.mov"));
    EXPECT_EQ(document->moviePath(), package + QStringLiteral("/Original/Clip.mov"));
    EXPECT_TRUE(QFileInfo(document->moviePath()).isFile());
    EXPECT_FALSE(mLibrary.calls.contains(QStringLiteral("movieName:Document8")));
    QFile kept(package + QStringLiteral("/Original/Demo.mov"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("someone else's"));
}

TEST_F(RKMovieDocumentTest, ACopyWithoutAMovieNameRenamesTheMovieItHolds)
{
    // A package copied under a new name, whose record carries no movie name yet.
    const QString package = writePackage(QStringLiteral("Clip 2"), {{kDocName, QStringLiteral("Clip 2")}},
                                         QByteArray(), {QStringLiteral("Clip.MOV")});
    RKMovieDocument copy;
    copy.readSummary(package);
    copy.setDocumentKey(QStringLiteral("Document9"));
    ASSERT_TRUE(copy.movieName().isEmpty());
    ASSERT_TRUE(copy.moveMovieFile(QStringLiteral("Clip 2")));
    EXPECT_EQ(copy.movieName(), QStringLiteral("Clip 2.MOV"));
    EXPECT_TRUE(QFileInfo(package + QStringLiteral("/Original/Clip 2.MOV")).isFile());
    EXPECT_TRUE(mLibrary.calls.contains(QStringLiteral("movieName:Document9")));
}

TEST_F(RKMovieDocumentTest, ExportReplacesTheDestinationWithTheMovie)
{
    const QString package =
        writePackage(QStringLiteral("Clip"),
                     {{kDocName, QStringLiteral("Clip")}, {kMovieName, QStringLiteral("Clip.mov")}},
                     movieXml(QStringLiteral("Clip.mov")), {QStringLiteral("Clip.mov")});
    RKMovieDocument document;
    document.readSummary(package);
    EXPECT_EQ(document.movieExportPath(), document.moviePath());
    const QString destination = mFolder.filePath(QStringLiteral("out.mov"));
    QFile old(destination);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(document.doExport(QUrl::fromLocalFile(destination)));
    QFile a(destination);
    QFile b(document.moviePath());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    RKMovieDocument empty;
    EXPECT_FALSE(empty.doExport(QUrl::fromLocalFile(mFolder.filePath(QStringLiteral("none.mov")))));
    EXPECT_EQ(RKMovieDocument::movieFilepath(package), package + QStringLiteral("/Original/Clip.mov"));
    EXPECT_TRUE(RKMovieDocument::movieFilepath(mFolder.filePath(QStringLiteral("Nowhere.ravik"))).isNull());
}

TEST_F(RKMovieDocumentTest, ASummaryWithoutADurationCountsAsMeasured)
{
    const QString package =
        writePackage(QStringLiteral("Clip"),
                     {{kDocName, QStringLiteral("Clip")}, {kMovieName, QStringLiteral("Clip.mov")}},
                     movieXml(QStringLiteral("Clip.mov")), {QStringLiteral("Clip.mov")});
    RKMovieDocument document;
    document.readSummary(package);
    EXPECT_EQ(document.duration(), 0.0);
}

} // namespace
