#include "Plugins/Tumblr/RKTumblrPhotoUploader.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Plugins/Tumblr/BFTumblrSession.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>

namespace {

// The error of a post that failed, described in the words the person reads for a Tumblr upload that
// failed so: a lost connection and a refused sign-in by their codes, a missing file, and anything else
// with the code it gave. The item's line in the list of the publish's problems is that description.
platform::Error toldAsFailedPost(const platform::Error &reason)
{
    const auto text = [](const char *key) { return platform::localized(QString::fromLatin1(key)); };
    QString message;
    if (reason.code() == -1004 || reason.code() == -1009)
        message = text("Network_error_message").arg(kTumblr);
    else if (reason.localizedDescription() == kInvalidAuthError)
        message = text("Invalid Upload Auth error message").arg(kTumblr);
    else if (reason.localizedDescription() == kImageNotFoundError)
        message = text("export error message");
    else if (reason.localizedDescription() == kAlbumNotFoundError)
        message = text("Album Not Found error message").arg(kTumblr);
    else
        message = text("Internal error message").arg(reason.code()).arg(kTumblr);
    QVariantMap details = reason.userInfo();
    details.insert(platform::kLocalizedDescriptionKey, message);
    return platform::Error(reason.domain(), reason.code(), details);
}

} // namespace

QString RKTumblrPhotoUploader::itemType(const QString &path)
{
    // A movie is a video whatever the case of its name's extension or its container; a movie posted as a
    // photo would never show as one.
    return QMimeDatabase().mimeTypeForFile(path).name().startsWith(QLatin1String("video/"))
               ? QStringLiteral("video")
               : QStringLiteral("photo");
}

QUrl RKTumblrPhotoUploader::uploadBlogURL(const QString &blogUrl)
{
    QString host = blogUrl;
    host.remove(QStringLiteral("http://"));
    host.remove(QStringLiteral("https://"));
    // Signed posts go over HTTPS only.
    return BFTumblrSession::apiUrl(QStringLiteral("/v2/blog/") + host + QStringLiteral("post"));
}

void RKTumblrPhotoUploader::performRequest()
{
    RKRequest::performRequest();
    const QVariantMap info = requestInfo();
    const QString path = info.value(QStringLiteral("PublishImageUrl")).toString();
    const QString caption = info.value(QStringLiteral("PublishImageDescription")).toString();
    const QString blog = info.value(QStringLiteral("url")).toString();
    const QString document = info.value(QStringLiteral("PublishDocument")).toString();
    auto *file = new QFile(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        requestFailedWithError(
            toldAsFailedPost(platform::Error::withDescription(kTumblrSiteId, -1, kImageNotFoundError)));
        return;
    }
    // A blog the service named, by its web address: nothing is sent anywhere else.
    const QUrl blogAddress(blog, QUrl::StrictMode);
    if (!blogAddress.isValid() || blogAddress.host().isEmpty() ||
        (blogAddress.scheme() != QLatin1String("https") && blogAddress.scheme() != QLatin1String("http"))) {
        delete file;
        requestFailedWithError(
            toldAsFailedPost(platform::Error::withDescription(kTumblrSiteId, -1, kAlbumNotFoundError)));
        return;
    }
    const QString type = itemType(path);
    const QUrl endpoint = uploadBlogURL(blog);
    QMultiMap<QString, QVariant> signedFields;
    signedFields.insert(QStringLiteral("type"), type);
    signedFields.insert(QStringLiteral("caption"), caption);
    QNetworkRequest request = RKPluginHttp::request(endpoint);
    request.setRawHeader("Authorization",
                         RKOAuth1::authorizationHeader("POST", endpoint,
                                                       BFTumblrSession::sharedTumblrSession()->credentials(),
                                                       signedFields));
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto field = [form](const QString &name, const QString &value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        form->append(part);
    };
    field(QStringLiteral("type"), type);
    field(QStringLiteral("caption"), caption);
    QHttpPart data;
    data.setHeader(
        QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"data\"; filename=\"%1\"").arg(QFileInfo(path).fileName()));
    data.setHeader(QNetworkRequest::ContentTypeHeader, QMimeDatabase().mimeTypeForFile(path).name());
    data.setBodyDevice(file);
    file->setParent(form);
    form->append(data);
    const RKHttpReply reply = uploadRequest.send("POST", request, form);
    delete form;
    if (reply.cancelled() && uploadRequest.isAborted())
        return;
    // A post is made only when the service says so in full: an answer cut short is no answer.
    if (reply.status != 201 || !reply.succeeded()) {
        requestFailedWithError(
            toldAsFailedPost(BFTumblrSession::sharedTumblrSession()->failureOfAnswer(reply)));
        return;
    }
    const QJsonObject response =
        QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("response")).toObject();
    const QJsonValue id = response.value(QStringLiteral("id"));
    if (!id.isString() && !id.isDouble()) {
        // A made post always has its number: an answer without one did not come whole.
        RKHttpReply cut = reply;
        cut.error = QNetworkReply::RemoteHostClosedError;
        requestFailedWithError(
            toldAsFailedPost(BFTumblrSession::sharedTumblrSession()->failureOfAnswer(cut)));
        return;
    }
    const QString postId = id.isString() ? id.toString() : QString::number(qint64(id.toDouble()));
    const QString shareUrl =
        type == QLatin1String("video") ? blog : QStringLiteral("%1post/%2").arg(blog, postId);
    requestCompletedWithInfo({{kShareURLAfterUpload, shareUrl},
                              {QStringLiteral("PublishDocument"), document},
                              {document, shareUrl}});
}

void RKTumblrPhotoUploader::cancelRequest()
{
    uploadRequest.abort();
    requestCancelled();
}
