#include "Plugins/Tumblr/RKTumblrPhotoUploader.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Plugins/Tumblr/BFTumblrSession.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>

QString RKTumblrPhotoUploader::itemType(const QString &path)
{
    return QFileInfo(path).suffix() == QLatin1String("mov") ? QStringLiteral("video")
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
        requestFailedWithError(platform::Error::withDescription(kTumblrSiteId, -1, kImageNotFoundError));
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
    if (reply.status != 201) {
        requestFailedWithError(reply.transportFailed()
                                   ? transportErrorOfReply(reply)
                                   : platform::Error(QStringLiteral("HTTP"), reply.status));
        return;
    }
    const QJsonObject response =
        QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("response")).toObject();
    const QJsonValue id = response.value(QStringLiteral("id"));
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
