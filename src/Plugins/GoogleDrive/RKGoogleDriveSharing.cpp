/*
 * Uploads a local file to Drive in two steps. A first post sends only the metadata and gets back
 * an upload address; a put then sends the bytes there. The file is opened before any network use
 * and stays open until the put has returned. Each failure reports one error and returns, so the
 * completion at the end is reached only with a created file's identifier in hand.
 */
#include "Plugins/GoogleDrive/RKGoogleDriveSharing.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/WDNetworkMonitor.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Plugins/GoogleDrive/MimeType.h"
#include "Plugins/GoogleDrive/RKGoogleDriveCredentials.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kPublishImageTitle = QStringLiteral("PublishImageTitle");
const QString kPublishImageDescription = QStringLiteral("PublishImageDescription");
const QString kUploadAddress = QStringLiteral(
    "https://www.googleapis.com/upload/drive/v3/files?uploadType=resumable&fields=id,name,webViewLink");

bool networkIsActive()
{
    bool active = true;
    // The block writes to a local variable through a reference, so it must have finished before
    // this function returns; the call has to be one that waits.
    platform::onMainThread([&active] { active = WDNetworkMonitor::networkMonitor()->isNetworkActive(); },
                           true);
    return active;
}

// The name the file gets in the Drive: the title the person gave the item, with the exported file's
// extension; the exported file's own name (the document's) when the item has no title of its own, only
// the one every document starts with.
QString fileNameOfItem(const QVariantMap &info, const QString &path)
{
    const QFileInfo file(path);
    const QString title = info.value(kPublishImageTitle).toString().trimmed();
    // The comparison uses the localized default title, so it matches only a title written in the
    // language now in use.
    if (title.isEmpty() || title == platform::localized(QStringLiteral("untitled")))
        return file.fileName();
    const QString extension = file.suffix();
    // For an exported clip.mp4, the title Demo becomes Demo.mp4 and Demo.MP4 stays as it is. The
    // title v1.2 has the suffix 2, which differs, so it becomes v1.2.mp4.
    if (extension.isEmpty() || QFileInfo(title).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return title;
    return title + u'.' + extension;
}

} // namespace

void RKGoogleDriveSharing::performRequest()
{
    RKRequest::performRequest();
    const QVariantMap info = requestInfo();
    const QString path = info.value(kPublishImageUrl).toString();
    const QString document = info.value(kPublishDocumentKey).toString();
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        requestFailedWithError(
            platform::Error::withDescription(kGoogleDriveSiteId, -1, kVideoFileDoesNotExistError));
        return;
    }
    if (!networkIsActive()) {
        requestFailedWithError(platform::Error(kNetworkConnectionError, kNetworkConnectionErrorCode));
        return;
    }
    RKGoogleDriveCredentials credentials(info.value(kAccountIdKey).toString());
    credentials.load();
    const QString mime = MimeType::mimeTypeForFile(path);
    QJsonObject metadata{{QStringLiteral("name"), fileNameOfItem(info, path)},
                         {QStringLiteral("mimeType"), mime}};
    const QString description = info.value(kPublishImageDescription).toString();
    if (!description.isEmpty())
        metadata.insert(QStringLiteral("description"), description);
    // The parent folder comes under the same key that the folder list and the folder creator use
    // for an identifier.
    const QString parent = info.value(kGoogleDriveObjectId).toString();
    if (!parent.isEmpty())
        metadata.insert(QStringLiteral("parents"), QJsonArray{parent});
    const QByteArray body = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    const QUrl start = RKGoogleDriveCredentials::url(kUploadAddress);
    // No file bytes travel in this step, so repeating it after a token refresh costs little and
    // does not move the read position of the file.
    const RKHttpReply session = credentials.call(mHttp, [&](const QString &token) {
        QNetworkRequest request = RKPluginHttp::request(start, token);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/json; charset=UTF-8"));
        request.setRawHeader("X-Upload-Content-Type", mime.toUtf8());
        // Announces the size of the file to come; the put below sends the same size as its content
        // length.
        request.setRawHeader("X-Upload-Content-Length", QByteArray::number(file.size()));
        return mHttp.send("POST", request, body);
    });
    if (!session.succeeded()) {
        requestFailedWithError(credentials.errorOfReply(session));
        return;
    }
    // The file goes only to the upload address of the same service.
    const QUrl target(QString::fromUtf8(session.header("Location")));
    // A missing Location header gives an empty URL, whose scheme differs from that of start, so it
    // ends here too. The 502 is set by this code and is not a status the service sent.
    if (target.scheme() != start.scheme() || target.host() != start.host() || target.port() != start.port()) {
        requestFailedWithError(platform::Error::withDescription(
            kGoogleDriveStatusErrorDomain, 502, QStringLiteral("The service named no upload address")));
        return;
    }
    // Built without an access token, because the address itself stands for the upload session. The
    // put therefore goes past credentials.call and is not repeated on a 401.
    QNetworkRequest put = RKPluginHttp::request(target);
    put.setHeader(QNetworkRequest::ContentTypeHeader, mime);
    put.setHeader(QNetworkRequest::ContentLengthHeader, file.size());
    const RKHttpReply uploaded = mHttp.send("PUT", put, &file);
    // Kept only when the service says so in full: an answer cut short may be of a file it never kept.
    const QVariantMap created = QJsonDocument::fromJson(uploaded.body).object().toVariantMap();
    if (!uploaded.succeeded() || created.value(QStringLiteral("id")).toString().isEmpty()) {
        // A 200 whose body has no identifier becomes an error with code 200 in the domain of HTTP
        // statuses.
        requestFailedWithError(googleDriveErrorOfReply(uploaded));
        return;
    }
    const QString link = created.value(QStringLiteral("webViewLink")).toString();
    // kShareURLAfterUpload changes its meaning here: the value that came in under it moves to
    // kCopyURLToClipboardKey, and the key then carries the link. The link is also filed under the
    // document's own value.
    requestCompletedWithInfo({{kCopyURLToClipboardKey, info.value(kShareURLAfterUpload)},
                              {kShareURLAfterUpload, link},
                              {kPublishDocumentKey, document},
                              {document, link},
                              {kGoogleDriveObject, created}});
}
