/*
 * Collects the folders of an account page by page and completes with one list. Each round sends
 * the page token of the answer before it, and an answer without one ends the loop. A failure on
 * any page fails the whole request, so a partial list is not handed out.
 */
#include "Plugins/GoogleDrive/RKGoogleDriveFolderFetcher.h"

#include "NetworkInteraction/RKSiteInterface.h"
#include "Plugins/GoogleDrive/RKGoogleDriveCredentials.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

void RKGoogleDriveFolderFetcher::performRequest()
{
    RKRequest::performRequest();
    // Made outside the loop, so a token renewed on one page serves the pages after it.
    RKGoogleDriveCredentials credentials(requestInfo().value(kAccountIdKey).toString());
    credentials.load();
    QVariantList folders;
    QString pageToken;
    do {
        QUrl url = RKGoogleDriveCredentials::url(QStringLiteral("https://www.googleapis.com/drive/v3/files"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"),
                           QStringLiteral("mimeType='%1' and trashed=false").arg(kGoogleDriveFolderMimeType));
        // nextPageToken has to be named here: without it the answer would leave it out and the
        // loop would stop after the first page.
        query.addQueryItem(QStringLiteral("fields"), QStringLiteral("nextPageToken,files(id,name)"));
        // With at most 1000 entries a page, 2300 folders take at least three rounds.
        query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("1000"));
        if (!pageToken.isEmpty())
            query.addQueryItem(QStringLiteral("pageToken"), pageToken);
        url.setQuery(query);
        const RKHttpReply reply = credentials.call(mHttp, [&](const QString &token) {
            return mHttp.send("GET", RKPluginHttp::request(url, token));
        });
        if (!reply.succeeded()) {
            requestFailedWithError(credentials.errorOfReply(reply));
            return;
        }
        const QJsonObject page = QJsonDocument::fromJson(reply.body).object();
        for (const QJsonValue &file : page.value(QStringLiteral("files")).toArray())
            folders.append(QVariantMap{{kGoogleDriveObjectName, file[QStringLiteral("name")].toString()},
                                       {kGoogleDriveObjectId, file[QStringLiteral("id")].toString()}});
        pageToken = page.value(QStringLiteral("nextPageToken")).toString();
    } while (!pageToken.isEmpty());
    requestCompletedWithInfo({{kGoogleDriveFolderList, folders}});
}
