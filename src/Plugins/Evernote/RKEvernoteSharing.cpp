/*
 * Turns one exported file into an Evernote note and, on request, into a shared link. The path,
 * title, notebook and description come from the request's info; the whole file is read into memory
 * and handed to the session's createNote, which must succeed before shareNote can use the new
 * identifier. A request completes with empty info when no link was wanted or none could be had,
 * and with the address otherwise.
 */
#include "Plugins/Evernote/RKEvernoteSharing.h"

#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Plugins/Evernote/RKEvernoteSession.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

QString RKEvernoteSharing::mime(const QString &path)
{
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    // Types other than pictures and movies are declared as plain bytes, so a PDF goes out as
    // application/octet-stream.
    if (type.startsWith(QLatin1String("image/")) || type.startsWith(QLatin1String("video/")))
        return type;
    return QStringLiteral("application/octet-stream");
}

QString RKEvernoteSharing::shareUrl(const QString &host, const QString &shard, const QString &noteGuid,
                                    const QString &key)
{
    return QStringLiteral("http://%1/shard/%2/sh/%3/%4").arg(host, shard, noteGuid, key);
}

void RKEvernoteSharing::performRequest()
{
    RKRequest::performRequest();
    const QVariantMap info = requestInfo();
    const QString path = info.value(QStringLiteral("PublishImageUrl")).toString();
    const QString document = info.value(QStringLiteral("PublishDocument")).toString();
    QFile file(path);
    // isFile turns away a folder, which exists but cannot be uploaded.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        requestFailedWithError(platform::Error::withDescription(
            kEverNoteSiteid, -1, platform::localized(QStringLiteral("File missing error for upload"))));
        return;
    }
    const QString title = info.value(QStringLiteral("PublishImageTitle")).toString();
    edam::NewNote note;
    note.body = file.readAll();
    // Hash and type must be set before noteContent below, which builds the note's text from both.
    note.bodyHash = QCryptographicHash::hash(note.body, QCryptographicHash::Md5);
    note.mime = mime(path);
    note.title = title;
    note.notebookGuid = info.value(QStringLiteral("NotebookGUID")).toString();
    // Title "Sunset" with the path "/tmp/a.jpg" gives "Sunset.jpg"; the file's own base name is
    // dropped.
    note.fileName = QStringLiteral("%1.%2").arg(title, QFileInfo(path).suffix());
    note.content = edam::noteContent(info.value(QStringLiteral("PublishImageDescription")).toString(),
                                     note.mime, note.bodyHash);
    RKEvernoteSession *session = RKEvernoteSession::sharedSession();
    platform::Error error;
    const std::optional<QString> created = session->createNote(std::move(note), &error);
    if (!created) {
        requestFailedWithError(error);
        return;
    }
    // A missing value reads as 0, so the note stays unshared unless sharing was asked for.
    if (info.value(kShareURLAfterUpload).toInt() == 0) {
        requestCompletedWithInfo({});
        return;
    }
    // A note that is there but could not be shared still counts as uploaded, without its address.
    const std::optional<QString> key = session->shareNote(*created, &error);
    if (!key) {
        requestCompletedWithInfo({});
        return;
    }
    const QString address =
        shareUrl(RKEvernoteSession::serviceHost(),
                 info.value(QStringLiteral("EvernoteSharedUserId")).toString(), *created, *key);
    // The address is filed under the document's own value, and that value is also given as
    // PublishDocument, so the receiver can look up one with the other.
    requestCompletedWithInfo({{document, address}, {QStringLiteral("PublishDocument"), document}});
}
