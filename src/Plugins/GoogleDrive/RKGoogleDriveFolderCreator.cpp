/*
 * Creates a Drive folder with one JSON post and answers the name and identifier that the service
 * gave it. The address and body are built once, and the credentials object sends them, a second
 * time if the token had to be renewed.
 */
#include "Plugins/GoogleDrive/RKGoogleDriveFolderCreator.h"

#include "NetworkInteraction/RKSiteInterface.h"
#include "Plugins/GoogleDrive/RKGoogleDriveCredentials.h"

#include <QJsonDocument>
#include <QJsonObject>

void RKGoogleDriveFolderCreator::performRequest()
{
    RKRequest::performRequest();
    const QVariantMap info = requestInfo();
    RKGoogleDriveCredentials credentials(info.value(kAccountIdKey).toString());
    credentials.load();
    // The fields parameter limits the answer to the two values read at the end.
    const QUrl url = RKGoogleDriveCredentials::url(
        QStringLiteral("https://www.googleapis.com/drive/v3/files?fields=id,name"));
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("name"), info.value(kGoogleDriveObjectName).toString()},
                                  {QStringLiteral("mimeType"), kGoogleDriveFolderMimeType}})
            .toJson(QJsonDocument::Compact);
    // The request is built inside the function because its token differs on a repeat; url and body
    // are only captured by reference and outlive the call.
    const RKHttpReply reply = credentials.call(mHttp, [&](const QString &token) {
        QNetworkRequest request = RKPluginHttp::request(url, token);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/json; charset=UTF-8"));
        return mHttp.send("POST", request, body);
    });
    if (!reply.succeeded()) {
        requestFailedWithError(credentials.errorOfReply(reply));
        return;
    }
    const QJsonObject folder = QJsonDocument::fromJson(reply.body).object();
    requestCompletedWithInfo({{kGoogleDriveObjectName, folder.value(QStringLiteral("name")).toString()},
                              {kGoogleDriveObjectId, folder.value(QStringLiteral("id")).toString()}});
}
