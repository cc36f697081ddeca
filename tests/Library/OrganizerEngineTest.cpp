// What the editing engine asks of the library, driven through the engine with the real organizer behind it:
// a fresh name for a document, dropped pictures placed into the active document, and an export.
#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKEngine.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

class OrganizerEngine : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        loadLibraryCollection();
        ASSERT_FALSE(HasFatalFailure());
        RKDocumentLibraryServices::setShared(mOrganizer);
        mEngine = RKEngine::sharedEngine();
        defaults().setObject(QStringLiteral("Ravik_Capture "), kPrefixFormatKey);
        defaults().setObject(0, kDocumentNameTypeKey);
    }
    void TearDown() override
    {
        mEngine->setActiveDocument(nullptr);
        // Leaving the document saves it on a worker, and dropped pictures are placed on one: as at a quit,
        // they end before the library goes away.
        mOrganizer->saveData();
        defaults().removeObjectForKey(kPrefixFormatKey);
        defaults().removeObjectForKey(kDocumentNameTypeKey);
        OrganizerFixture::TearDown();
    }

    RKEngine *mEngine = nullptr;
};

} // namespace

TEST_F(OrganizerEngine, RenamingGivesTheDocumentAFreshLibraryNameInItsRowAndPackage)
{
    const auto document = addSavedPicture(QStringLiteral("Dropped file"), {400, 300});
    const QString oldPackage = document->documentPath();
    mEngine->renameDocument(document);
    EXPECT_EQ(document->documentName(), QStringLiteral("Ravik_Capture "));
    QVariantMap row;
    ASSERT_TRUE(mDatabase->readDocumentInfo(row, document->documentKey()));
    EXPECT_EQ(row.value(kDocumentName).toString(), QStringLiteral("Ravik_Capture "));
    EXPECT_FALSE(QFileInfo::exists(oldPackage));
    EXPECT_TRUE(QFileInfo(mLibrary + QStringLiteral("/Images/Ravik_Capture .ravik")).isDir());
    EXPECT_EQ(document->documentPath(), mLibrary + QStringLiteral("/Images/Ravik_Capture .ravik"));
}

TEST_F(OrganizerEngine, DroppedPicturesBecomeAnnotationsOfTheActiveDocument)
{
    const QString first = mFolder.filePath(QStringLiteral("first.png"));
    const QString second = mFolder.filePath(QStringLiteral("second.png"));
    QImage dropped(40, 30, QImage::Format_ARGB32_Premultiplied);
    dropped.fill(Qt::blue);
    ASSERT_TRUE(dropped.save(first));
    ASSERT_TRUE(dropped.save(second));

    // Without an active document nothing is placed anywhere.
    const auto document = addSavedPicture(QStringLiteral("Board"), {400, 300});
    const qsizetype before = document->annotationContainer()->annotations().size();
    mEngine->setActiveDocument(nullptr);
    mEngine->addImagesToActiveDocument({first, second}, {100, 120});

    mEngine->setActiveDocument(document);
    ASSERT_EQ(mEngine->getActiveDocument(), document);
    mEngine->addImagesToActiveDocument({first, second}, {100, 120});
    // Placed on the library's worker; the last one is selected at the end.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return document->annotationContainer()->annotations().size() == before + 2 &&
                   mEngine->selectedObjects().size() == 1;
        },
        15000));
    const RKAnnotationList annotations = document->annotationContainer()->annotations();
    ASSERT_EQ(annotations.size(), before + 2);
    const auto selected = mEngine->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    // The last path goes to the point and each one before it 10 right and 10 down, placed last to first:
    // the first path is placed last and selected.
    const auto placedLast = std::dynamic_pointer_cast<RKImageObject>(selected.first());
    ASSERT_TRUE(placedLast);
    EXPECT_EQ(placedLast, annotations.last());
    EXPECT_TRUE(placedLast->imageName().startsWith(QStringLiteral("first")));
    EXPECT_EQ(placedLast->location(), QPointF(110, 110));
    const auto atThePoint = std::dynamic_pointer_cast<RKImageObject>(annotations.at(annotations.size() - 2));
    ASSERT_TRUE(atThePoint);
    EXPECT_TRUE(atThePoint->imageName().startsWith(QStringLiteral("second")));
    EXPECT_EQ(atThePoint->location(), QPointF(100, 120));
}

TEST_F(OrganizerEngine, AnExportAskedOfTheEngineIsWrittenByTheLibrary)
{
    const auto document = addSavedPicture(QStringLiteral("Shot"), {400, 300});
    QList<QVariantMap> progress;
    platform::NotificationCenter::defaultCenter().addObserver(
        kProgressNotification, nullptr,
        [&](const platform::Notification &notification) { progress.append(notification.userInfo); }, this);
    const QString file = mFolder.filePath(QStringLiteral("out.jpg"));
    mEngine->exportDocument(document, file, platform::kImageTypeJPEG);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !progress.isEmpty(); }, 15000));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_TRUE(progress.last().value(kStatus).toBool());
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.read().size(), QSize(400, 300));
}
