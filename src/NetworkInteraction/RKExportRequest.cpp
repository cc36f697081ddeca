/*
 * Carries out the export within the performRequest call and reports one outcome, completion or
 * failure, through the base request.
 */
#include "NetworkInteraction/RKExportRequest.h"

#include "Document/RKImageDocument.h"
#include "NetworkInteraction/RKErrorDescriptions.h"

#include <QFileInfo>
#include <QUrl>

void RKExportRequest::performRequest()
{
    RKRequest::performRequest();
    const QVariantMap info = requestInfo();
    const auto document = info.value(kDocumentData).value<std::shared_ptr<RKDocument>>();
    const QUrl url = info.value(kExportPathKey).toUrl();
    auto *image = dynamic_cast<RKImageDocument *>(document.get());
    // The conditions run left to right, so a document of another kind or a non-local URL fails
    // before anything is written. The final check looks for the file itself.
    const bool written = image && url.isLocalFile() &&
                         image->exportImageToURL(url, info.value(kFileTypeKey).toString()) &&
                         QFileInfo(url.toLocalFile()).isFile();
    if (!written) {
        platform::Error error =
            platform::Error::withDescription(kExportRequestErrorDomain, -1, kImageNotFoundError);
        // The details are copied and extended, then a new error is built, so the receiver learns
        // which path and document failed.
        QVariantMap details = error.userInfo();
        details.insert(platform::kFilePathErrorKey, url.toLocalFile());
        details.insert(kDocumentKeyInfo, info.value(kDocumentKeyInfo));
        requestFailedWithError(platform::Error(error.domain(), error.code(), details));
        return;
    }
    requestCompletedWithInfo({{kExportPathKey, url}, {kDocumentKeyInfo, info.value(kDocumentKeyInfo)}});
}
