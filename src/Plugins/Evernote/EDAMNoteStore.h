#pragma once

#include "Platform/Foundation/Error.h"
#include "Plugins/Evernote/EDAMThrift.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The calls of the service's user store and note store that the plug-in makes, as the service documents
// them (getUser; listNotebooks, createNotebook, createNote, shareNote), and what their answers mean.
namespace edam {

// A new note with one file attached.
struct NewNote {
    QString title;
    QString content;
    QString notebookGuid;
    QByteArray body;
    QByteArray bodyHash;
    QString mime;
    QString fileName;
};

QByteArray getUserCall(const QString &token);
QByteArray listNotebooksCall(const QString &token);
QByteArray createNotebookCall(const QString &token, const QString &name);
QByteArray createNoteCall(const QString &token, const NewNote &note);
QByteArray shareNoteCall(const QString &token, const QString &noteGuid);

// The service's error codes that the program tells apart.
enum ErrorCode : qint32 {
    kPermissionDenied = 3,
    kLimitReached = 6,
    kQuotaReached = 7,
    kInvalidAuth = 8,
    kAuthExpired = 9,
    kDataConflict = 10,
};

// The result of the answer to the call of that name; otherwise the error it carries (the service's
// exceptions keep the service's code), or an error saying the answer was none of the protocol's.
std::optional<ThriftValue> resultOfAnswer(const QByteArray &answer, const QByteArray &call,
                                          platform::Error *error);

// The records the program keeps: "EvernoteUserName", "EvernoteUserId", "EvernoteSharedUserId" and, when
// the service gives one, "EvernoteUserEmail"; "NotebookName" and "NotebookGUID".
QVariantMap userRecord(const ThriftValue &user);
QVariantMap notebookRecord(const ThriftValue &notebook);

// The note's content in the service's note format: the text, then the attachment of the type and digest.
QString noteContent(const QString &description, const QString &mime, const QByteArray &md5);

// The error domain of the service's own errors.
inline const QString kEvernoteErrorDomain = QStringLiteral("EDAMErrorCode");

} // namespace edam
