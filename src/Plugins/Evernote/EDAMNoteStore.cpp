/*
 * Builds the bytes of five calls to the note service and turns the answers into values, records or
 * errors. A call function writes one Thrift message, whose name and field ids have to be those of
 * the service's interface. The answer goes to resultOfAnswer together with the same call name, and
 * userRecord and notebookRecord flatten the structs that come out. noteContent prepares the
 * document text for a note's content. Nothing here sends data or keeps state between calls.
 */
#include "Plugins/Evernote/EDAMNoteStore.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "Platform/Foundation/Localization.h"

namespace edam {

namespace {

QByteArray tokenOnlyCall(const char *name, const QString &token)
{
    // message() opens the argument struct without a header of its own, so the single end() closes
    // the arguments.
    return ThriftWriter().message(name, MessageType::Call).text(1, token).end().bytes();
}

// What the person reads for an error of the service's code.
QString descriptionOfCode(qint64 code)
{
    switch (code) {
    case kInvalidAuth:
    case kAuthExpired:
        return platform::localized(QStringLiteral("Authentication Expired error message"));
    case kQuotaReached:
        return kUploadLimitError;
    case kPermissionDenied:
        return kInsufficientPermissionError;
    case kDataConflict:
        return platform::localized(QStringLiteral("Duplicate note error message"));
    default:
        return platform::localized(QStringLiteral("Internal error for upload"));
    }
}

// Shares the "Thrift" domain with the protocol's own exceptions. The code -1 stands for an answer
// that cannot be read or does not fit the call.
platform::Error malformed()
{
    return platform::Error::withDescription(QStringLiteral("Thrift"), -1,
                                            platform::localized(QStringLiteral("Internal error for upload")));
}

} // namespace

QByteArray getUserCall(const QString &token)
{
    return tokenOnlyCall("getUser", token);
}

QByteArray listNotebooksCall(const QString &token)
{
    return tokenOnlyCall("listNotebooks", token);
}

QByteArray createNotebookCall(const QString &token, const QString &name)
{
    // The first end() closes the notebook struct in field 2, the second the arguments. Swapping or
    // dropping one would leave the message without its last stop byte.
    return ThriftWriter()
        .message("createNotebook", MessageType::Call)
        .text(1, token)
        .beginStruct(2)
        .text(2, name)
        .boolean(6, false)
        .end()
        .end()
        .bytes();
}

QByteArray createNoteCall(const QString &token, const NewNote &note)
{
    ThriftWriter call;
    call.message("createNote", MessageType::Call).text(1, token).beginStruct(2);
    // Field 5 counts the string's UTF-16 units, not the bytes written for field 3: "é" counts as 1
    // but takes 2 bytes in UTF-8.
    call.text(2, note.title).text(3, note.content).i32(5, qint32(note.content.size())).boolean(9, true);
    call.text(11, note.notebookGuid);
    // The count promises exactly one struct element. A list has no stop of its own, so another
    // attachment would need a higher count and its own end().
    call.beginList(13, TType::Struct, 1);
    {
        // The file's digest, size and bytes form a nested struct that must be closed before the
        // attachment's type is written, or the type would land inside it.
        call.beginStruct(3)
            .string(1, note.bodyHash)
            .i32(2, qint32(note.body.size()))
            .string(3, note.body)
            .end();
        call.text(4, note.mime);
        call.beginStruct(11).text(10, note.fileName).boolean(11, true).end();
        // Closes the list's one element. The two that follow close the note and then the
        // arguments.
        call.end();
    }
    call.end();
    call.end();
    return call.bytes();
}

QByteArray shareNoteCall(const QString &token, const QString &noteGuid)
{
    return ThriftWriter()
        .message("shareNote", MessageType::Call)
        .text(1, token)
        .text(2, noteGuid)
        .end()
        .bytes();
}

// Checks from the outside in: a readable message, the right name, the message type, then the body.
// *error is written on every path that returns nothing and left alone on success, so it must not
// be null.
std::optional<ThriftValue> resultOfAnswer(const QByteArray &answer, const QByteArray &call,
                                          platform::Error *error)
{
    const std::optional<ThriftMessage> message = readMessage(answer);
    if (!message || message->name != call) {
        *error = malformed();
        return std::nullopt;
    }
    if (message->type == MessageType::Exception) {
        // The protocol's own failure: its message and type.
        *error = platform::Error::withDescription(
            QStringLiteral("Thrift"), message->body.number(2).value_or(0),
            platform::localized(QStringLiteral("Internal error for upload")));
        return std::nullopt;
    }
    if (message->type != MessageType::Reply) {
        *error = malformed();
        return std::nullopt;
    }
    // In a Thrift reply, field 0 holds the return value and the exceptions a call declares have
    // other ids. Finding it therefore settles that the call succeeded.
    if (const ThriftValue *success = message->body.field(0))
        return *success;
    // A struct whose field 1 is a number, say 9, gives code 9 and the expired-login text. One
    // whose field 1 is a string or absent gives code 0 and the not-found text. If no struct turns
    // up, the answer counts as malformed.
    for (const ThriftValue &thrown : message->body.items) {
        if (thrown.type != TType::Struct)
            continue;
        // The user's and the system's exceptions carry a code; the not-found one names what is missing.
        if (const std::optional<qint64> code = thrown.number(1)) {
            *error = platform::Error::withDescription(kEvernoteErrorDomain, *code, descriptionOfCode(*code));
            return std::nullopt;
        }
        *error = platform::Error::withDescription(kEvernoteErrorDomain, 0, kAlbumNotFoundError);
        return std::nullopt;
    }
    *error = malformed();
    return std::nullopt;
}

QVariantMap userRecord(const ThriftValue &user)
{
    // Absent fields do not fail: texts become empty strings and the id becomes 0.
    QVariantMap record{{QStringLiteral("EvernoteUserName"), user.text(2)},
                       {QStringLiteral("EvernoteUserId"), qint32(user.number(1).value_or(0))},
                       {QStringLiteral("EvernoteSharedUserId"), user.text(14)}};
    // Tested on its own so that the key is missing, not empty, when the service gives no address.
    if (user.field(3))
        record.insert(QStringLiteral("EvernoteUserEmail"), user.text(3));
    return record;
}

QVariantMap notebookRecord(const ThriftValue &notebook)
{
    return {{QStringLiteral("NotebookName"), notebook.text(2)},
            {QStringLiteral("NotebookGUID"), notebook.text(1)}};
}

QString noteContent(const QString &description, const QString &mime, const QByteArray &md5)
{
    QString text;
    // The text becomes element content, not an attribute value, so quotes can stay as they are.
    // "R&D" turns into "R&amp;D", and since the input is read once, the new ampersand is not
    // escaped again.
    for (const QChar c : description) {
        if (c == u'&')
            text += QStringLiteral("&amp;");
        else if (c == u'<')
            text += QStringLiteral("&lt;");
        else if (c == u'>')
            text += QStringLiteral("&gt;");
        else if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            text += c;
        // Other control characters are not allowed in XML: left out.
    }
    // The hash ties the en-media element to its attachment, so md5 must be the raw digest of the
    // same bytes that go into NewNote::body. Its 16 bytes become 32 lower-case hex digits.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\">"
                          "<en-note><span>") +
           text + QStringLiteral("</span><br /><br /><en-media type =\"") + mime +
           QStringLiteral("\" hash=\"") + QString::fromLatin1(md5.toHex()) +
           QStringLiteral("\"/><br /><br /><br /></en-note>");
}

} // namespace edam
