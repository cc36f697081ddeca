/*
 * Checks how the note service's messages are written and read, byte by byte and without a server.
 * Requests are compared with bytes laid out by hand or read back through readMessage; answers are
 * put together with replyOf and handed to readMessage or resultOfAnswer. readMessage gives a
 * message or refuses the bytes, while resultOfAnswer goes one step further and gives the value the
 * call returned or fills in a platform::Error. The last tests look at what is made from such
 * values: the account record and the note's markup.
 */
#include "Plugins/Evernote/EDAMThrift.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "Platform/Foundation/Localization.h"
#include "Plugins/Evernote/EDAMNoteStore.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace {

using namespace edam;

// Takes ints so that bytes above 127, such as 0x80, can stand in a braced list, where narrowing
// them to a signed char would not compile. Each number gives one byte, so a longer integer has to
// be spelled out, highest byte first.
QByteArray raw(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (const int b : bytes)
        out.append(char(b));
    return out;
}

// A reply of the call: the strict header, then the result struct's bytes as given.
QByteArray replyOf(const QByteArray &name, const QByteArray &result, int type = 2)
{
    // The type is 2 for a reply and 3 for an exception. The name's length goes into the last of
    // its four bytes alone, so a name may have at most 255 bytes. The result has to bring its own
    // stop byte, or the message counts as cut short.
    return raw({0x80, 0x01, 0x00, type, 0, 0, 0, int(name.size())}) + name + raw({0, 0, 0, 0}) + result;
}

TEST(EDAMThriftTest, ACallIsWrittenAsTheBinaryProtocolLaysItOut)
{
    // getUser("tok"): version 1 and CALL, the name, sequence 0, field 1 a string, stop.
    const QByteArray expected = raw({0x80, 0x01, 0x00, 0x01, 0, 0, 0, 7}) + "getUser" + raw({0, 0, 0, 0}) +
                                raw({11, 0, 1, 0, 0, 0, 3}) + "tok" + raw({0});
    // A field is its type, a two-byte number and its value: 11, 0, 1 opens string field 1, and 0,
    // 0, 0, 3 is the length of "tok".
    EXPECT_EQ(getUserCall(QStringLiteral("tok")), expected);
    // createNotebook: the notebook as field 2, its name (2) and its default flag (6) false.
    const QByteArray notebook = raw({0x80, 0x01, 0x00, 0x01, 0, 0, 0, 14}) + "createNotebook" +
                                raw({0, 0, 0, 0}) + raw({11, 0, 1, 0, 0, 0, 1}) + "t" +
                                raw({12, 0, 2, 11, 0, 2, 0, 0, 0, 5}) + "Ravik" + raw({2, 0, 6, 0, 0, 0});
    // Type 12 opens the notebook struct, and 2, 0, 6, 0 is its bool field 6 set to false. The two
    // zeros left at the end are stop bytes, the first for the notebook and the second for the
    // arguments around it.
    EXPECT_EQ(createNotebookCall(QStringLiteral("t"), QStringLiteral("Ravik")), notebook);
}

// The call is written and then read back with readMessage, so the checks go by field number
// instead of byte offset, and a change in the reader can break this test as well.
TEST(EDAMThriftTest, TheNoteCallCarriesTheFileWithItsTypeDigestSizeAndName)
{
    NewNote note;
    note.title = QStringLiteral("Shot");
    note.content = QStringLiteral("<en-note/>");
    note.notebookGuid = QStringLiteral("nb-1");
    // The length is passed along with the bytes: 0x89, "PNG", a space and "body" make 1 + 3 + 1 +
    // 4 = 9, the size expected back further down.
    note.body = QByteArray("\x89PNG body", 9);
    note.bodyHash = QCryptographicHash::hash(note.body, QCryptographicHash::Md5);
    note.mime = QStringLiteral("image/png");
    note.fileName = QStringLiteral("Shot.png");
    const std::optional<ThriftMessage> call = readMessage(createNoteCall(QStringLiteral("t"), note));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "createNote");
    EXPECT_EQ(call->type, MessageType::Call);
    const ThriftValue *written = call->body.field(2);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->text(2), note.title);
    EXPECT_EQ(written->text(3), note.content);
    EXPECT_EQ(written->number(5), note.content.size());
    EXPECT_EQ(written->number(9), 1);
    EXPECT_EQ(written->text(11), note.notebookGuid);
    const ThriftValue *resources = written->field(13);
    ASSERT_TRUE(resources);
    ASSERT_EQ(resources->elementType, TType::Struct);
    ASSERT_EQ(resources->items.size(), 1u);
    const ThriftValue &resource = resources->items.front();
    EXPECT_EQ(resource.text(4), QStringLiteral("image/png"));
    // The file has a struct of its own inside the resource: the digest in field 1, the size in
    // field 2, the bytes in field 3. The digest travels as 16 raw bytes, not as the hex text used
    // in the note's markup.
    const ThriftValue *data = resource.field(3);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->field(1)->bytes, note.bodyHash);
    EXPECT_EQ(data->number(2), 9);
    EXPECT_EQ(data->field(3)->bytes, note.body);
    const ThriftValue *attributes = resource.field(11);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->text(10), QStringLiteral("Shot.png"));
    EXPECT_EQ(attributes->number(11), 1);
}

TEST(EDAMThriftTest, AnswersThatAreNotOneMessageOfTheProtocolAreRefused)
{
    // Field 0 is where a reply carries its return value; here it is a list of structs with a count
    // of 0. It must be readable itself, because several cases below are this answer with one thing
    // spoilt.
    const QByteArray good = replyOf("listNotebooks", raw({15, 0, 0, 12, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(readMessage(good));
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    QByteArray deep = replyOf("x", {});
    // Each round opens another struct in field 1 and no stop byte follows, so 200 structs are
    // still open where the bytes end.
    for (int level = 0; level < 200; ++level)
        deep += raw({12, 0, 1});
    // Where good.mid(4) is used, the version and type word is replaced and everything from the
    // name's length on is kept. The oversized lengths must be refused against the bytes that are
    // left: 0x40000000 announces a string of 1073741824 bytes with two bytes remaining, and
    // 0xffffffff reads as -1 in a signed length.
    const Case cases[] = {
        {"empty", {}},
        {"cut in the header", good.left(6)},
        {"cut in the body", good.left(good.size() - 1)},
        {"trailing bytes", good + raw({0})},
        {"wrong version", raw({0x80, 0x02, 0x00, 0x02}) + good.mid(4)},
        {"unknown message type", raw({0x80, 0x01, 0x00, 0x09}) + good.mid(4)},
        {"name longer than the answer", raw({0x80, 0x01, 0x00, 0x02, 0x7f, 0xff, 0xff, 0xff})},
        {"string longer than the answer", replyOf("getUser", raw({11, 0, 0, 0x40, 0, 0, 0, 'a', 0}))},
        {"negative string length", replyOf("getUser", raw({11, 0, 0, 0xff, 0xff, 0xff, 0xff, 0}))},
        {"list longer than the answer",
         replyOf("listNotebooks", raw({15, 0, 0, 12, 0x7f, 0xff, 0xff, 0xff, 0}))},
        {"list of an unknown type", replyOf("listNotebooks", raw({15, 0, 0, 1, 0, 0, 0, 1, 0, 0}))},
        {"field of an unknown type", replyOf("getUser", raw({7, 0, 0, 0}))},
        {"nesting without end", deep},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(readMessage(c.bytes)) << c.name;
    // The older header (the name's length first, then the type) is read too.
    const QByteArray older = raw({0, 0, 0, 7}) + "getUser" + raw({2, 0, 0, 0, 3}) + raw({0});
    // Here the message starts with the name's length, whose top bit is clear, while the strict
    // header starts with 0x80; that tells the two apart. The type takes one byte, the sequence
    // four, and the final zero is an empty body.
    const std::optional<ThriftMessage> message = readMessage(older);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, MessageType::Reply);
    EXPECT_EQ(message->sequence, 3);
}

TEST(EDAMThriftTest, TheServicesExceptionsBecomeErrorsThePersonCanRead)
{
    struct Case {
        const char *name;
        QByteArray answer;
        QString domain;
        qint64 code;
        QString description;
    };
    const QString expired = platform::localized(QStringLiteral("Authentication Expired error message"));
    const QString internal = platform::localized(QStringLiteral("Internal error for upload"));
    // The exception is a struct in field 1 of the result, with the error code as its int field 1.
    // The two closing zeros stop the exception and the result.
    const auto userException = [](int code) {
        return replyOf("createNote", raw({12, 0, 1, 8, 0, 1, 0, 0, 0, code, 0, 0}));
    };
    // The field that is set tells the exceptions apart: 1 for the user's, 2 for the system's, 3
    // for something not found, which has no number and so gives code 0. Failures of the protocol
    // itself use the Thrift domain, with the code sent in an exception message (6 here) or -1 when
    // the answer belongs to another call or holds nothing.
    const Case cases[] = {
        {"expired authentication", userException(9), kEvernoteErrorDomain, 9, expired},
        {"invalid authentication", userException(8), kEvernoteErrorDomain, 8, expired},
        {"quota reached", userException(7), kEvernoteErrorDomain, 7, kUploadLimitError},
        {"permission denied", userException(3), kEvernoteErrorDomain, 3, kInsufficientPermissionError},
        {"data conflict", userException(10), kEvernoteErrorDomain, 10,
         platform::localized(QStringLiteral("Duplicate note error message"))},
        {"system exception", replyOf("createNote", raw({12, 0, 2, 8, 0, 1, 0, 0, 0, 19, 0, 0})),
         kEvernoteErrorDomain, 19, internal},
        {"not found", replyOf("createNote", raw({12, 0, 3, 11, 0, 1, 0, 0, 0, 1, 'x', 0, 0})),
         kEvernoteErrorDomain, 0, kAlbumNotFoundError},
        {"protocol failure",
         replyOf("createNote", raw({11, 0, 1, 0, 0, 0, 1, 'x', 8, 0, 2, 0, 0, 0, 6, 0}), 3),
         QStringLiteral("Thrift"), 6, internal},
        {"answer of another call", replyOf("shareNote", raw({11, 0, 0, 0, 0, 0, 1, 'k', 0})),
         QStringLiteral("Thrift"), -1, internal},
        {"neither result nor exception", replyOf("createNote", raw({0})), QStringLiteral("Thrift"), -1,
         internal},
    };
    for (const Case &c : cases) {
        platform::Error error;
        EXPECT_FALSE(resultOfAnswer(c.answer, "createNote", &error)) << c.name;
        EXPECT_EQ(error.domain(), c.domain) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_EQ(error.localizedDescription(), c.description) << c.name;
    }
    platform::Error none;
    // A return value in field 0 comes back as it was sent, and the error passed in stays unset.
    const std::optional<ThriftValue> key = resultOfAnswer(
        replyOf("shareNote", raw({11, 0, 0, 0, 0, 0, 3, 'k', 'e', 'y', 0})), "shareNote", &none);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->bytes, "key");
    EXPECT_FALSE(none);
}

TEST(EDAMThriftTest, TheRecordsKeepWhatTheServiceSaid)
{
    // A user without an e-mail address: three entries.
    const QByteArray withoutMail =
        replyOf("getUser", raw({12, 0, 0,   8,   0,  1, 0,  0, 0, 42, 11, 0,   2,   0, 0,
                                0,  2, 'm', 'e', 11, 0, 14, 0, 0, 0,  2,  's', '1', 0, 0}));
    platform::Error error;
    const std::optional<ThriftValue> user = resultOfAnswer(withoutMail, "getUser", &error);
    ASSERT_TRUE(user);
    // The struct in field 0 holds the int 42 in field 1, "me" in field 2 and "s1" in field 14, and
    // each becomes one entry of the record.
    const QVariantMap record = userRecord(*user);
    EXPECT_EQ(record.size(), 3);
    EXPECT_EQ(record.value(QStringLiteral("EvernoteUserName")).toString(), QStringLiteral("me"));
    EXPECT_EQ(record.value(QStringLiteral("EvernoteUserId")).toInt(), 42);
    EXPECT_EQ(record.value(QStringLiteral("EvernoteSharedUserId")).toString(), QStringLiteral("s1"));
}

TEST(EDAMThriftTest, TheNoteContentNamesTheFilesTypeAndDigestAndEscapesTheText)
{
    const QByteArray md5 = QCryptographicHash::hash("abc", QCryptographicHash::Md5);
    // The control character \x01 is dropped, since XML 1.0 does not allow it even when escaped,
    // but the space before it stays. The digest goes in raw and comes out as 32 lower-case hex
    // digits. The whole text is compared, so the space in "type =" counts too.
    EXPECT_EQ(noteContent(QStringLiteral("Tom & Jerry <3> \x01"), QStringLiteral("image/png"), md5),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\">"
                             "<en-note><span>Tom &amp; Jerry &lt;3&gt; </span><br /><br />"
                             "<en-media type =\"image/png\" hash=\"900150983cd24fb0d6963f7d28e17f72\"/>"
                             "<br /><br /><br /></en-note>"));
}

} // namespace
