// New captures on the clipboards: the exported file in the user's format, its bytes under that format's
// type, and the in-app pasteboard's image annotation; driven directly and through the engine's batch.
#include "Capture/RKCaptureClipBoardHandler.h"
#include "Capture/RKCaptureProtocols.h"
#include "Document/RKDocumentCreator.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKPasteboard.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/Library/OrganizerFixture.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kFileFormat = QStringLiteral("FileFormat");

// An opaque picture with unequal sides, so the 24 by 16 checks below would also catch width and
// height being swapped.
QImage picture()
{
    QImage image(24, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 128, 255));
    return image;
}

// Builds a document in memory only. Its name becomes the base name of the exported file, so "Shot"
// ends up as Shot.png. Type 0 has to yield an RKImageDocument, as the result of the cast is used
// straight away.
std::shared_ptr<RKImageDocument> imageDocument(const QString &name)
{
    auto document = std::dynamic_pointer_cast<RKImageDocument>(
        RKDocumentCreator::sharedDocumentCreator().documentForType(0));
    document->setDocumentName(name);
    // This call gives the document something to export; the failed-export test leaves it out on
    // purpose.
    document->initializeDocumentMembersWithImage(picture());
    return document;
}

class CaptureClipBoard : public OrganizerFixture {
protected:
    // The base class goes first because mFolder is used here, and both variables are set before
    // mPrivate is asked for, so that the folder is looked up in the new environment.
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        ASSERT_TRUE(mTemp.isValid());
        // The shared temporary folder, where another user could plant links, and a runtime folder of
        // this test's own for the private copies.
        mSavedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", mTemp.path().toUtf8());
        mSavedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = mFolder.filePath(QStringLiteral("runtime"));
        // Only the owner may enter, which is the mode the XDG rules demand of a runtime folder.
        ASSERT_TRUE(platform::createFolderPath(runtime, 0700, 0700));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        mPrivate = platform::privateTemporaryFolder(QStringLiteral("RavikCapture"));
        ASSERT_FALSE(mPrivate.isEmpty());
        // The clipboard belongs to the application object, which outlives a single test, so what
        // an earlier test copied could still be on it.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        qputenv("TMPDIR", mSavedTemp);
        qputenv("XDG_RUNTIME_DIR", mSavedRuntime);
        // The format loop ends on 5, while the other tests count on .png names with no format set.
        defaults().removeObjectForKey(kFileFormat);
        defaults().removeObjectForKey(kCopyCaptureToClipBoard);
        OrganizerFixture::TearDown();
    }
    QTemporaryDir mTemp;
    QByteArray mSavedTemp;
    QByteArray mSavedRuntime;
    QString mPrivate;
};

} // namespace

TEST_F(CaptureClipBoard, TheExportedFileAndItsBytesUnderTheirOwnTypeAndThePathForTheEditor)
{
    // Each row ties a format number to the extension, the type and the first bytes expected of the
    // export. The bytes come from the file formats themselves, so a PNG merely named .jpg would
    // fail.
    const struct {
        int format;
        const char *extension;
        const char *mimeType;
        QByteArray magic;
    } cases[] = {{0, "png", "image/png", QByteArray("\x89PNG", 4)},
                 {1, "jpg", "image/jpeg", QByteArray("\xff\xd8", 2)},
                 {5, "bmp", "image/bmp", QByteArray("BM")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extension);
        defaults().setObject(c.format, kFileFormat);
        RKCaptureClipBoardHandler handler;
        handler.setCaptureClipBoardForDocument(imageDocument(QStringLiteral("Shot")));
        ASSERT_TRUE(handler.setUpCaptureClipBoard());
        // The document is called Shot in all three rows; only the extension keeps the paths apart,
        // so no number is expected after the name.
        const QString path = mPrivate + QStringLiteral("/Shot.%1").arg(QLatin1String(c.extension));
        // The clipboard owns this object and may replace it when its content changes, so it is
        // fetched again after each export.
        const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        const QByteArray bytes = clip->data(QString::fromLatin1(c.mimeType));
        EXPECT_TRUE(bytes.startsWith(c.magic));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes) << "the clipboard holds the exported file's own bytes";
        // Only the size is compared, not the pixels, because JPEG does not keep colours exactly.
        EXPECT_EQ(QImage::fromData(bytes).size(), QSize(24, 16));
        // An image handed over with QMimeData::setImageData would add application/x-qt-image to
        // this list and fail here.
        for (const QString &format : clip->formats())
            EXPECT_TRUE(format == QLatin1String("text/uri-list") || format == QLatin1String(c.mimeType))
                << "no type is offered that the file is not: " << format.toStdString();
        // The in-app pasteboard carries a list holding one plain path, not a URL.
        EXPECT_EQ(RKPasteboard::pasteboard().propertyListForType(kRavikImageAnnotationType),
                  std::optional<QVariantList>(QVariantList{path}));
    }
}

TEST_F(CaptureClipBoard, AFailedExportNamesNoFileAndLeavesBothClipboardsAsTheyWere)
{
    // One handler serves both exports, so the failure meets the state that a successful export
    // left behind.
    RKCaptureClipBoardHandler handler;
    handler.setCaptureClipBoardForDocument(imageDocument(QStringLiteral("Before")));
    ASSERT_TRUE(handler.setUpCaptureClipBoard());
    // The list is copied out, as the QMimeData it comes from may not outlive the next change of
    // the clipboard.
    const QList<QUrl> before = QGuiApplication::clipboard()->mimeData()->urls();

    // A document with no picture and no package has nothing to export.
    auto empty = std::dynamic_pointer_cast<RKImageDocument>(
        RKDocumentCreator::sharedDocumentCreator().documentForType(0));
    empty->setDocumentName(QStringLiteral("After"));
    handler.setCaptureClipBoardForDocument(empty);
    EXPECT_FALSE(handler.setUpCaptureClipBoard());
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), before);
    EXPECT_EQ(RKPasteboard::pasteboard().propertyListForType(kRavikImageAnnotationType),
              std::optional<QVariantList>(QVariantList{before.at(0).toLocalFile()}));
    EXPECT_TRUE(QFileInfo(before.at(0).toLocalFile()).size() > 0) << "the named file is still there";
    EXPECT_EQ(QDir(mPrivate).entryList(QDir::Files), QStringList{QStringLiteral("Before.png")})
        << "the failed export leaves no empty file behind";
}

TEST_F(CaptureClipBoard, ALinkPlantedAtTheSharedTemporaryNameIsNeverWrittenThrough)
{
    // Another user's links where a fixed name in the shared folder would be: to a file of the victim's,
    // and to a place where a new file would appear.
    const QString victim = mFolder.filePath(QStringLiteral("victim.png"));
    {
        // The inner block closes the file, so its content is on disk before any export runs.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    // Just a name, with no file behind it. Opening a link to it for writing would create the file,
    // which the check for its absence at the end would notice.
    const QString created = mFolder.filePath(QStringLiteral("created.png"));
    ASSERT_TRUE(QFile::link(victim, mTemp.filePath(QStringLiteral("Shot.png"))));
    ASSERT_TRUE(QFile::link(created, mTemp.filePath(QStringLiteral("Second.png"))));
    // A dangling link in the private folder itself takes no write either: the name is passed over.
    ASSERT_TRUE(QFile::link(created, mPrivate + QStringLiteral("/Second.png")));

    RKCaptureClipBoardHandler handler;
    for (const QString &name : {QStringLiteral("Shot"), QStringLiteral("Second")}) {
        SCOPED_TRACE(name.toStdString());
        handler.setCaptureClipBoardForDocument(imageDocument(name));
        ASSERT_TRUE(handler.setUpCaptureClipBoard());
        // With no URL on the clipboard, value(0) gives an empty one, and the checks below fail
        // instead of reading past the end of the list.
        const QString named = QGuiApplication::clipboard()->mimeData()->urls().value(0).toLocalFile();
        EXPECT_EQ(QFileInfo(named).absolutePath(), mPrivate);
        EXPECT_FALSE(QFileInfo(named).isSymLink());
        EXPECT_EQ(QImage(named).size(), QSize(24, 16));
    }
    // Shot finds its name free in the private folder and becomes Shot.png. Second.png is taken
    // there by the link, so the second capture gets a number before its extension.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls().value(0).toLocalFile(),
              mPrivate + QStringLiteral("/Second 2.png"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(created));
    EXPECT_FALSE(QFileInfo::exists(mPrivate + QStringLiteral("/Shot.png")))
        << "the capture before goes once the next one is on the clipboard";
}

TEST_F(CaptureClipBoard, TheEngineCopiesTheLastCaptureOfABatchThroughTheHandler)
{
    // The engine's new documents have to land in this fixture's library, where the wait at the end
    // looks for them.
    RKDocumentLibraryServices::setShared(mOrganizer);
    RKEngine *engine = RKEngine::sharedEngine();
    RKCaptureClipBoardHandler::installInEngine(*engine);
    defaults().setObject(1, kCopyCaptureToClipBoard);
    engine->createDocumentWithInfo(
        {QVariantMap{{kCapturedImage, picture()}, {kWebDocumentName, QStringLiteral("First")}},
         QVariantMap{{kCapturedImage, picture()}, {kWebDocumentName, QStringLiteral("Second")}}},
        0);
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    // One URL for a batch of two: the first capture must not be listed beside the last.
    ASSERT_EQ(clip->urls().size(), 1);
    // The name is taken from the active document, so the check also ties the copied capture to the
    // one the engine made active.
    EXPECT_EQ(QFileInfo(clip->urls().at(0).toLocalFile()).fileName(),
              engine->getActiveDocument()->documentName() + QStringLiteral(".png"));
    // The library's saves of both documents end before the library goes.
    for (const QString &name : {QStringLiteral("First"), QStringLiteral("Second")})
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                return QFileInfo::exists(mLibrary +
                                         QStringLiteral("/Images/%1.ravik/RavikDocument.xml").arg(name));
            },
            15000));
    // The shared engine outlives this test, so the handler is taken out again and later captures
    // in this process do not reach it.
    engine->setCaptureClipBoardHandler({});
}
