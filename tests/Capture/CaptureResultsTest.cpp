// Capture results as the helper sends them, turned into library documents by the main application.
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/RKCaptureProcessHandlerDelegate.h"
#include "Document/RKDocument.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Imaging/ImagePixels.h"
#include "support/Library/OrganizerFixture.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <sqlite3.h>

namespace {

class FailureShell : public RKCaptureProcessHandlerDelegate {
public:
    void reportCaptureFailure() override { ++failures; }
    int failures = 0;
};

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

class CaptureResults : public OrganizerFixture {
protected:
    void SetUp() override
    {
        // A capture kept outside the library goes to the pictures folder of a home of the test's own.
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        OrganizerFixture::SetUp();
        // As at start-up: the library is loaded, and new documents go into it.
        ASSERT_NO_FATAL_FAILURE(loadLibraryCollection());
        handler = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
        handler->reset();
        handler->setMDelegate(&shell);
        layoutToken = platform::NotificationCenter::defaultCenter().addObserver(
            WindowLayoutChanged, nullptr,
            [this](const platform::Notification &n) {
                layouts.append(n.userInfo.value(WindowLayoutKey).toInt());
            },
            this);
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        handler->setMDelegate(nullptr);
        OrganizerFixture::TearDown();
        qputenv("HOME", savedHome);
    }

    QTemporaryDir home;
    QByteArray savedHome;

    RKCaptureAndRecordProcessHandler *handler = nullptr;
    FailureShell shell;
    platform::ObserverToken layoutToken{};
    QList<int> layouts;
};

} // namespace

TEST_F(CaptureResults, EachPictureBecomesADocumentAndEntriesWithoutOneAreLeftOut)
{
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kStillCaptureStatus);
    const size_t before = mOrganizer->documentCount();
    handler->captureDidEndWithInfo({
        QVariantMap{{QStringLiteral("CapturedImage"), png(40, 30)},
                    {QStringLiteral("ImageScale"), 2.0f},
                    {QStringLiteral("CaptureTitle"), QStringLiteral("Terminal")}},
        QVariantMap{{QStringLiteral("CapturedImage"), QStringLiteral("not data")}},
        QVariantMap{{QStringLiteral("CapturedImage"), QByteArray("no picture at all")}},
        QVariantMap{{QStringLiteral("CapturedImage"), png(8, 8)}},
    });
    EXPECT_EQ(mOrganizer->documentCount(), before + 2);
    // Saved on a worker thread: both packages get their pictures.
    const QDir images(mLibrary + QStringLiteral("/Images"));
    EXPECT_TRUE(testsupport::spinUntil(
        [&images] {
            const QStringList packages = images.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            return packages.size() == 2 &&
                   std::all_of(packages.begin(), packages.end(), [&images](const QString &p) {
                       return QFileInfo::exists(
                           images.filePath(p + QStringLiteral("/Thumbnail/Thumbnail.png")));
                   });
        },
        10000));
    EXPECT_EQ(layouts, QList<int>{45});
    EXPECT_FALSE(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus);
    EXPECT_EQ(shell.failures, 0);
}

TEST_F(CaptureResults, ResultsWithoutAnyPictureReportTheFailure)
{
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kStillCaptureStatus);
    const size_t before = mOrganizer->documentCount();
    handler->captureDidEndWithInfo({QVariantMap{{QStringLiteral("CaptureTitle"), QStringLiteral("x")}}});
    EXPECT_EQ(mOrganizer->documentCount(), before);
    EXPECT_EQ(shell.failures, 1);
    EXPECT_TRUE(layouts.isEmpty());
    EXPECT_FALSE(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus);
}

// The helper sends a capture's PNG with its pixels beside it: the package's picture is that PNG byte for
// byte (neither decoded nor encoded again here), as long as the pixels are the ones the file holds.
TEST_F(CaptureResults, APictureThatCameWithItsPixelsIsStoredAsItCame)
{
    struct Case {
        const char *name;
        QSize pixels;
        bool storedAsItCame;
    };
    const Case cases[] = {
        {"pixels of the file", {40, 30}, true},
        {"pixels of another size", {20, 10}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage shown(c.pixels, QImage::Format_RGB32);
        shown.fill(Qt::red);
        const QByteArray file = png(40, 30);
        const QDir images(mLibrary + QStringLiteral("/Images"));
        const QStringList before = images.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        handler->captureDidEndWithInfo(
            {QVariantMap{{QStringLiteral("CapturedImage"), file},
                         {QStringLiteral("CapturedImagePixels"), platform::pixelsValueOfImage(shown)}}});
        QString picture;
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                for (const QString &package : images.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    if (before.contains(package) ||
                        !QFileInfo::exists(
                            images.filePath(package + QStringLiteral("/Thumbnail/Thumbnail.png"))))
                        continue;
                    QDirIterator originals(images.filePath(package + QStringLiteral("/Original")),
                                           {QStringLiteral("*.png")}, QDir::Files);
                    if (originals.hasNext())
                        picture = originals.next();
                }
                return !picture.isEmpty();
            },
            10000));
        QFile stored(picture);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        EXPECT_EQ(bytes == file, c.storedAsItCame);
        EXPECT_EQ(QImage::fromData(bytes).size(), QSize(40, 30));
    }
    EXPECT_EQ(shell.failures, 0);
}

// The library and the editor both ask for a new capture to be saved, at once: the second save waits for
// the first and then has nothing to write, so the picture is the PNG that came, not an encoding of it.
TEST_F(CaptureResults, TwoSavesAskedForTogetherWriteTheDocumentOnce)
{
    QImage shown(40, 30, QImage::Format_RGB32);
    shown.fill(Qt::red);
    const QByteArray file = png(40, 30);
    const auto document = RKEngine::sharedEngine()->createDocumentFromCIImage(shown, 0, {});
    ASSERT_TRUE(document && document->getbaseImage());
    document->getbaseImage()->setEncodedImage(file);
    const int added = mOrganizer->addDocument(document);
    ASSERT_TRUE(added == RKOrganizerHandler::kResultOK || added == RKOrganizerHandler::kResultDone) << added;
    {
        // Both saves are asked for while the document is busy, so both are waiting when it is free.
        QMutexLocker busy(&document->documentLock());
        mOrganizer->saveDocumentInSecondaryThread(document);
        mOrganizer->saveDocumentInSecondaryThread(document);
    }
    mOrganizer->saveData();
    QDirIterator originals(document->documentPath() + QStringLiteral("/Original"), {QStringLiteral("*.png")},
                           QDir::Files);
    ASSERT_TRUE(originals.hasNext());
    QFile stored(originals.next());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), file);
}

// Without a main window to take them, capture results become documents here; one the library refuses, or
// whose package cannot be written, is kept as a PNG in the pictures folder and the person told where, and
// the library keeps no document of it.
TEST_F(CaptureResults, ACaptureTheLibraryCannotTakeIsKeptInThePicturesFolderAndThePersonToldWhere)
{
    struct Case {
        const char *name;
        std::function<void()> refuse;
        std::function<void()> undo;
    };
    const QString images = mLibrary + QStringLiteral("/Images");
    const Case cases[] = {
        {"the row refused",
         [&] {
             ASSERT_EQ(executeAsAnotherProgram("CREATE TRIGGER refuse BEFORE INSERT ON Documents BEGIN "
                                               "SELECT RAISE(ABORT, 'no'); END"),
                       SQLITE_OK);
         },
         [&] { ASSERT_EQ(executeAsAnotherProgram("DROP TRIGGER refuse"), SQLITE_OK); }},
        {"the package not written",
         [&] {
             QDir(images).removeRecursively();
             QFile file(images);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         [&] { QFile::remove(images); }},
    };
    QList<platform::ErrorReport> reports;
    platform::setErrorPresenter([&reports](const platform::ErrorReport &report) { reports.append(report); });
    const QString told = QStringLiteral("The capture was saved outside the library");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        ASSERT_NO_FATAL_FAILURE(c.refuse());
        const size_t before = mOrganizer->documentCount();
        handler->captureDidEndWithInfo({QVariantMap{{QStringLiteral("CapturedImage"), png(40, 30)}}});
        ASSERT_TRUE(testsupport::spinUntil([&] { return !reports.isEmpty(); }, 10000));
        EXPECT_EQ(reports.first().title, told);
        const QStringList kept = QDir(home.filePath(QStringLiteral("Pictures"))).entryList(QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        const QString file = home.filePath(QStringLiteral("Pictures/") + kept.first());
        EXPECT_EQ(QImage(file).size(), QSize(40, 30));
        EXPECT_TRUE(reports.first().message.contains(file)) << reports.first().message.toStdString();
        EXPECT_TRUE(testsupport::spinUntil([&] { return mOrganizer->documentCount() == before; }, 10000));
        QFile::remove(file);
        ASSERT_NO_FATAL_FAILURE(c.undo());
    }
    platform::setErrorPresenter(nullptr);
    EXPECT_EQ(shell.failures, 0);
}
