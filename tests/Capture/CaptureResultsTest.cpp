// Capture results as the helper sends them, turned into library documents by the main application.
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/RKCaptureProcessHandlerDelegate.h"
#include "Document/RKDocument.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/Library/OrganizerFixture.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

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
        OrganizerFixture::SetUp();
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
    }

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
