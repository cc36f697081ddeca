/*
 * Runs an export request from start to end, once with a loaded document and once with a document
 * whose package does not exist, and checks status, file on disk and callback together. The request
 * gets its document, destination, file type and key through the request info, and reports to a
 * delegate that has to be set before the request is performed. The test then spins the event loop
 * until the delegate has counted one end.
 */
#include "NetworkInteraction/RKExportRequest.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Keeps what the request reported last and counts both kinds of end in one number, so a test can
// wait for an end without knowing which one will come.
class ExportDelegate : public RKRequestDelegate {
public:
    // The mask names the two callbacks overridden below; another override would need its flag here
    // as well.
    unsigned implementedCallbacks() const override { return DidPerform | DidErrorOccurred; }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &) override
    {
        result = callback.successInfo;
        ++ends;
    }
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &) override
    {
        error = callback.error;
        ++ends;
    }
    QVariantMap result;
    platform::Error error;
    int ends = 0;
};

} // namespace

TEST(RKExportRequestTest, WritesTheFileOrFailsWhenNothingWasWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 10));
    struct Case {
        const char *name;
        bool packageOnDisk;
        bool succeeds;
    };
    for (const Case &c :
         {Case{"a loaded document", true, true}, Case{"a package missing on disk", false, false}}) {
        // The case name goes into both paths, which keeps the two cases apart in the shared
        // temporary folder.
        const QString package = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".ravik"));
        std::shared_ptr<RKImageDocument> document;
        if (c.packageOnDisk) {
            document = imagetest::newDocument(package, picture);
        } else {
            // This document only knows a path at which nothing was ever written, so there is no
            // picture to export.
            document = std::make_shared<RKImageDocument>();
            document->setDocumentPath(package);
        }
        const QUrl destination =
            QUrl::fromLocalFile(folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png")));
        auto delegate = std::make_shared<ExportDelegate>();
        auto request = std::make_shared<RKExportRequest>();
        request->setDelegate(delegate);
        request->setRequestInfo({{kDocumentData, QVariant::fromValue(std::shared_ptr<RKDocument>(document))},
                                 {kExportPathKey, destination},
                                 {kFileTypeKey, platform::kImageTypePNG},
                                 {kDocumentKeyInfo, QStringLiteral("k1")}});
        request->performRequest();
        // The end may arrive after performRequest has returned, so nothing below may be checked
        // before this wait.
        ASSERT_TRUE(testsupport::spinUntil([&] { return delegate->ends == 1; })) << c.name;
        EXPECT_EQ(request->status(), c.succeeds ? quint64(RKRequest::Completed) : quint64(RKRequest::Failed))
            << c.name;
        // The file has to exist exactly when the request succeeded; a failed export must leave
        // nothing at the destination.
        EXPECT_EQ(QFileInfo(destination.toLocalFile()).isFile(), c.succeeds) << c.name;
        if (c.succeeds) {
            EXPECT_EQ(delegate->result.value(kExportPathKey).toUrl(), destination);
            EXPECT_EQ(delegate->result.value(kDocumentKeyInfo).toString(), QStringLiteral("k1"));
            // Reads the written file back: it must decode as an image and still measure 40 by 30.
            EXPECT_EQ(QImage(destination.toLocalFile()).size(), picture.size());
        } else {
            EXPECT_EQ(delegate->error.localizedDescription(), QStringLiteral("ImageNotFoundError"));
        }
    }
}
