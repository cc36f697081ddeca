/*
 * Answers sign-in and note calls from routes set up at construction, with fixed replies and a
 * record of what was sent. Sign-in goes through /oauth without a token, which stores the callback,
 * then /OAuth.action, which redirects to it, then /oauth again with the temporary token. A Thrift
 * call passes readCall and tokenTaken before it is dispatched by name. Handlers run on the
 * server's threads while the test reads the results, so the lists and the callback are changed
 * under one mutex, and the counters and one-time answers are atomic.
 */
#pragma once

// A stand-in for the Evernote service on loopback, speaking what the program uses of its documented
// interface: the OAuth 1.0a endpoint (temporary credentials and the access token, parameters in the query,
// the access token's answer naming the shard and the note store), the authorisation page (which sends
// the browser straight back to the callback with a verifier), and the user store's getUser and the note
// store's listNotebooks, createNotebook, createNote and shareNote in Thrift's binary protocol over HTTP
// POST. It reads the calls with a reader of its own, keeps the notes it was given, and can answer the
// service's error forms: an expired authentication, a full account, a server failure, a cut connection.

#include "support/LoopbackHttpServer.h"
#include "support/OAuth1Signed.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMultiMap>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Reading and writing are separate: Node and Bytes take a call to pieces, while reply, field, i32,
// str and notebook join an answer from byte strings.
class EvernoteStandIn : public LoopbackHttpServer {
public:
    // The hash and size are kept as the caller stated them and are not compared with the body, so
    // a test can check them itself. A size of -1 means that none was sent.
    struct Resource {
        QString mime;
        QString fileName;
        bool attachment = false;
        QByteArray body;
        QByteArray bodyHash;
        int size = -1;
    };
    // The guid is given by createNote here; the other fields come from the call and stay empty
    // where it leaves them out.
    struct Note {
        QString guid;
        QString title;
        QString content;
        QString notebookGuid;
        std::vector<Resource> resources;
    };
    // What the next note (or listing) answers.
    enum class Next { Normal, ExpiredAuthentication, QuotaReached, ServerError, CutConnection };

    // The key and secret are those that signedBy checks both /oauth steps against, so the program
    // under test must be given the same pair.
    EvernoteStandIn(QString consumerKey, QString consumerSecret)
        : mKey(std::move(consumerKey)), mSecret(std::move(consumerSecret))
    {
        routes();
    }
    // Stops the server here and not only in the base's destructor, because the routes use members
    // of this class, which are already destroyed by the time the base's destructor runs.
    ~EvernoteStandIn() override { stop(); }

    // Holds for one createNote call: the handler swaps the value back to Normal as it takes it.
    // Setting it twice before a call leaves only the last.
    void answerNextNoteWith(Next next) { mNext = next; }
    // What the next listing of the notebooks answers.
    void answerNextListWith(Next next) { mNextList = next; }
    // Returned by value, so the caller's list does not change when further notes arrive.
    std::vector<Note> notes() const { return copyOf(mNotes); }
    QStringList createdNotebooks() const { return copyOf(mCreatedNotebooks); }
    QStringList sharedNotes() const { return copyOf(mShared); }
    int accessGrants() const { return mAccessGrants; }
    int badSignatures() const { return mBadSignatures; }
    // Counts wrong tokens and the expired and quota answers. Malformed calls (400), the server
    // error and the cut connection are not counted.
    int refusedCalls() const { return mRefusedCalls; }
    // The one access token: /oauth hands it out and tokenTaken expects it as argument 1. Being
    // fixed, it is also accepted without a sign-in before it.
    static QString token() { return QStringLiteral("S=s1:U=2a:E=1:C=1:P=1cd:A=ravik:H=0f0f"); }

private:
    // A value of a call, read from the bytes as the protocol lays them out.
    struct Node {
        int type = 0;
        int64_t number = 0;
        std::string text;
        std::map<int, Node> fields;
        std::vector<Node> elements;
        // Null when the call did not send the field, which callers must test before going deeper.
        const Node *at(int id) const
        {
            const auto found = fields.find(id);
            return found == fields.end() ? nullptr : &found->second;
        }
        // An absent field and one that is not text both give an empty string.
        QString string(int id) const
        {
            const Node *node = at(id);
            return node ? QString::fromStdString(node->text) : QString();
        }
    };
    // A cursor over the request body, which it refers to and does not own. Once good turns false
    // it stays so; reads go on returning zeros or empty values, and the caller checks good at the
    // end.
    struct Bytes {
        const std::string &data;
        size_t at = 0;
        bool good = true;
        // Reads count bytes, highest first: 01 2c gives 1 * 256 + 44 = 300. When too few are left
        // it takes none.
        uint64_t big(int count)
        {
            uint64_t value = 0;
            if (at + size_t(count) > data.size()) {
                good = false;
                return 0;
            }
            for (int index = 0; index < count; ++index)
                value = (value << 8) | uint8_t(data[at++]);
            return value;
        }
        std::string chunk()
        {
            // The length is signed on the wire. A negative one widens to a huge size_t and fails
            // the next test, as does a length beyond the bytes left. Subtracting from the size,
            // instead of adding to the position, keeps that test from overflowing.
            const auto length = size_t(int32_t(big(4)));
            if (!good || length > data.size() - at) {
                good = false;
                return {};
            }
            std::string text = data.substr(at, length);
            at += length;
            return text;
        }
        // Reads one value of the given wire type and calls itself for struct fields and list
        // elements, so that nested values become a tree of Nodes.
        Node value(int type)
        {
            Node node;
            node.type = type;
            // The casts to a signed type of the wire's width restore the sign: a single byte ff
            // becomes -1, not 255. A double (type 4) is kept as its raw 64 bits, not as a numeric
            // value.
            if (type == 2 || type == 3)
                node.number = int8_t(big(1));
            else if (type == 6)
                node.number = int16_t(big(2));
            else if (type == 8)
                node.number = int32_t(big(4));
            else if (type == 10 || type == 4)
                node.number = int64_t(big(8));
            else if (type == 11)
                node.text = chunk();
            else if (type == 12)
                while (good) {
                    // A zero type byte ends the struct. Running out of bytes also yields 0 here,
                    // but then good is false, which tells a cut struct from a finished one.
                    const int fieldType = int(big(1));
                    if (fieldType == 0)
                        break;
                    // Fields are kept by id, so their order does not matter, and a repeated id
                    // leaves the last value.
                    const int id = int16_t(big(2));
                    node.fields[id] = value(fieldType);
                }
            else if (type == 15 || type == 14) {
                const int element = int(big(1));
                const auto count = int32_t(big(4));
                // A negative count gives no elements, and testing good ends a huge count as soon
                // as the bytes run out.
                for (int32_t index = 0; good && index < count; ++index)
                    node.elements.push_back(value(element));
            } else
                good = false;
            return node;
        }
    };
    // The bytes of a reply: the header, then the result struct's fields as given, then its stop.
    static std::string reply(const std::string &name, const std::string &fields)
    {
        std::string out;
        const auto put = [&out](uint64_t value, int count) {
            for (int index = count - 1; index >= 0; --index)
                out.push_back(char((value >> (8 * index)) & 0xff));
        };
        // The protocol's version with the message type for a reply; a call carries 0x80010001,
        // which readCall demands.
        put(0x80010002u, 4);
        put(name.size(), 4);
        out += name;
        // The sequence id is 0 whatever the caller sent, since readCall does not keep it.
        put(0, 4);
        out += fields;
        out.push_back(0);
        return out;
    }
    // A field header is the type and a two-byte id: field(12, 0) gives 0c 00 00. In a result, id 0
    // is the return value and higher ids are the declared exceptions.
    static std::string field(int type, int id) { return {char(type), char(id >> 8), char(id & 0xff)}; }
    // For example, i32(1, 9) gives 08 00 01 00 00 00 09.
    static std::string i32(int id, int32_t value)
    {
        std::string out = field(8, id);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char((uint32_t(value) >> shift) & 0xff));
        return out;
    }
    // The length counts UTF-8 bytes, not characters: str(1, "s1") gives 0b 00 01 00 00 00 02 73
    // 31.
    static std::string str(int id, const std::string &text)
    {
        std::string out = field(11, id);
        const auto length = uint32_t(text.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char((length >> shift) & 0xff));
        return out + text;
    }
    static std::string notebook(const std::string &guid, const std::string &name)
    {
        // The struct's stop byte is built by count, because a "\0" literal would be taken as an
        // empty C string and add nothing.
        return str(1, guid) + str(2, name) + std::string(1, '\0');
    }
    // EDAMUserException { 1: errorCode, 2: parameter } as the result's first exception.
    static std::string userException(int code)
    {
        return field(12, 1) + i32(1, code) + str(2, "authenticationToken") + std::string(1, '\0');
    }

    static QMultiMap<QString, QVariant> queryOf(const httplib::Request &request)
    {
        // A multimap keeps parameters that are sent more than once, where a plain map would drop
        // all but one.
        QMultiMap<QString, QVariant> parameters;
        for (const auto &[key, value] : request.params)
            parameters.insert(QString::fromStdString(key), QString::fromStdString(value));
        return parameters;
    }
    // Whether the call is signed by the consumer (and the token, whose secret is given).
    bool signedBy(const httplib::Request &request, const QString &token, const QString &tokenSecret)
    {
        // The signature covers the address as well, so it is rebuilt from this server's own
        // address and the path of the request.
        if (!oauth1Signed(queryOf(request), QUrl(address() + QString::fromStdString(request.path)),
                          request.method, mKey, mSecret, token, tokenSecret)) {
            ++mBadSignatures;
            return false;
        }
        return true;
    }
    // The call of the body, or false (and 400) when it is none of the protocol's.
    static bool readCall(const httplib::Request &request, httplib::Response &response, std::string *name,
                         Node *args)
    {
        // The order is fixed by the message layout: version, name, sequence id (read only to pass
        // over it), then the arguments as a struct.
        Bytes bytes{request.body};
        const uint64_t version = bytes.big(4);
        *name = bytes.chunk();
        bytes.big(4);
        *args = bytes.value(12);
        // The arguments must end exactly at the end of the body, so bytes left over are refused
        // like missing ones.
        if (!bytes.good || version != 0x80010001u || bytes.at != request.body.size() ||
            request.get_header_value("Content-Type") != "application/x-thrift") {
            response.status = 400;
            return false;
        }
        return true;
    }
    // Answers a wrong or absent token itself, with error 8; on false the caller must return
    // without touching the response.
    bool tokenTaken(const Node &args, const std::string &name, httplib::Response &response)
    {
        if (args.string(1) == token())
            return true;
        ++mRefusedCalls;
        response.set_content(reply(name, userException(8)), "application/x-thrift");
        return false;
    }

    void noteStore(const httplib::Request &request, httplib::Response &response)
    {
        std::string name;
        Node args;
        // The order matters: a malformed call gets 400 before its token is looked at, and a call
        // with a wrong token does not use up the answer set for the next one.
        if (!readCall(request, response, &name, &args) || !tokenTaken(args, name, response))
            return;
        if (name == "listNotebooks") {
            if (answeredAsTold(mNextList.exchange(Next::Normal), name, response))
                return;
            // A list has one element type and a four-byte count, here two structs, and its
            // elements follow without field headers. The list is fixed: notebooks made by
            // createNotebook do not appear in it.
            std::string list = field(15, 0) + char(12) + std::string{0, 0, 0, 2};
            list += notebook("nb-1", "Screenshots") + notebook("nb-2", "Archive");
            response.set_content(reply(name, list), "application/x-thrift");
        } else if (name == "createNotebook") {
            const Node *created = args.at(2);
            std::lock_guard lock(mKeptMutex);
            mCreatedNotebooks.append(created ? created->string(2) : QString());
            // Taken after the append and under the same lock, so the first notebook is nb-new-1
            // and no two share a guid.
            const std::string guid = "nb-new-" + std::to_string(mCreatedNotebooks.size());
            response.set_content(
                reply(name, field(12, 0) + notebook(guid, mCreatedNotebooks.last().toStdString())),
                "application/x-thrift");
        } else if (name == "createNote") {
            createNote(args, response);
        } else if (name == "shareNote") {
            std::lock_guard lock(mKeptMutex);
            mShared.append(args.string(2));
            response.set_content(reply(name, str(0, "key-" + args.string(2).toStdString())),
                                 "application/x-thrift");
        } else {
            response.status = 400;
        }
    }

    // The answer to the call as told, or false for the normal one.
    bool answeredAsTold(Next next, const std::string &name, httplib::Response &response)
    {
        switch (next) {
        case Next::ExpiredAuthentication:
            ++mRefusedCalls;
            response.set_content(reply(name, userException(9)), "application/x-thrift");
            return true;
        case Next::QuotaReached:
            ++mRefusedCalls;
            response.set_content(reply(name, userException(7)), "application/x-thrift");
            return true;
        case Next::ServerError:
            response.status = 500;
            response.set_content("Internal Server Error", "text/plain");
            return true;
        case Next::CutConnection:
            // Announces 1000 bytes, but the provider fails at its first call, so the client has
            // the headers and then loses the connection before the body is complete.
            response.set_content_provider(1000, "application/x-thrift",
                                          [](size_t, size_t, httplib::DataSink &) { return false; });
            return true;
        case Next::Normal:
            break;
        }
        return false;
    }

    void createNote(const Node &args, httplib::Response &response)
    {
        // Comes before the note is read, so a note that is refused or cut off is not kept in
        // notes().
        if (answeredAsTold(mNext.exchange(Next::Normal), "createNote", response))
            return;
        // Declared at function level because note may refer to it until the end. A call without a
        // note is kept as one with empty fields.
        const Node empty;
        const Node *given = args.at(2);
        const Node &note = given ? *given : empty;
        Note kept;
        kept.title = note.string(2);
        kept.content = note.string(3);
        kept.notebookGuid = note.string(11);
        if (const Node *resources = note.at(13))
            for (const Node &resource : resources->elements) {
                Resource item;
                item.mime = resource.string(4);
                if (const Node *data = resource.at(3)) {
                    item.bodyHash =
                        QByteArray::fromStdString(data->at(1) ? data->at(1)->text : std::string());
                    item.size = data->at(2) ? int(data->at(2)->number) : -1;
                    item.body = QByteArray::fromStdString(data->at(3) ? data->at(3)->text : std::string());
                }
                if (const Node *attributes = resource.at(11)) {
                    item.fileName = attributes->string(10);
                    item.attachment = attributes->at(11) && attributes->at(11)->number != 0;
                }
                kept.resources.push_back(item);
            }
        std::lock_guard lock(mKeptMutex);
        // Numbered under the lock that also covers the push_back, so that two calls at once cannot
        // both become note-1.
        kept.guid = QStringLiteral("note-%1").arg(mNotes.size() + 1);
        mNotes.push_back(kept);
        response.set_content(reply("createNote", field(12, 0) + str(1, kept.guid.toStdString()) +
                                                     str(2, kept.title.toStdString()) + std::string(1, '\0')),
                             "application/x-thrift");
    }

    void routes()
    {
        mServer.Get("/oauth", [this](const httplib::Request &request, httplib::Response &response) {
            // Both steps of the sign-in share this path; the temporary token is present only in
            // the second.
            if (!request.has_param("oauth_token")) {
                const QUrl callback(QString::fromStdString(request.get_param_value("oauth_callback")));
                // The signature is checked first, so a bad one is counted even when the callback
                // is wrong too.
                if (!signedBy(request, {}, {}) || callback.host() != QLatin1String("127.0.0.1")) {
                    response.status = 401;
                    return;
                }
                {
                    std::lock_guard lock(mKeptMutex);
                    mCallback = callback;
                }
                response.set_content("oauth_token=temporary-1&oauth_token_secret=temporary-secret"
                                     "&oauth_callback_confirmed=true",
                                     "application/x-www-form-urlencoded");
                return;
            }
            if (!signedBy(request, QStringLiteral("temporary-1"), QStringLiteral("temporary-secret")) ||
                request.get_param_value("oauth_verifier") != "verifier-7") {
                response.status = 401;
                return;
            }
            ++mAccessGrants;
            QUrlQuery answer;
            const auto add = [&answer](const QString &key, const QString &value) {
                // Encoded beforehand so that separators inside a value cannot be read as the
                // query's own: "/shard/s1/" goes in as "%2Fshard%2Fs1%2F".
                answer.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
            };
            add(QStringLiteral("oauth_token"), token());
            add(QStringLiteral("oauth_token_secret"), {});
            add(QStringLiteral("edam_shard"), QStringLiteral("s1"));
            add(QStringLiteral("edam_userId"), QStringLiteral("42"));
            add(QStringLiteral("edam_expires"), QStringLiteral("1893456000000"));
            add(QStringLiteral("edam_noteStoreUrl"), address() + QStringLiteral("/shard/s1/notestore"));
            add(QStringLiteral("edam_webApiUrlPrefix"), address() + QStringLiteral("/shard/s1/"));
            response.set_content(answer.toString(QUrl::FullyEncoded).toStdString(),
                                 "application/x-www-form-urlencoded");
        });
        mServer.Get("/OAuth.action", [this](const httplib::Request &request, httplib::Response &response) {
            QUrl back;
            {
                std::lock_guard lock(mKeptMutex);
                back = mCallback;
            }
            // The stored callback is empty until the first /oauth step has succeeded, so opening
            // this page too early gives 400.
            if (request.get_param_value("oauth_token") != "temporary-1" || back.isEmpty()) {
                response.status = 400;
                return;
            }
            // Replaces any query the callback had. The token and verifier are the ones the second
            // /oauth step expects, so the three texts must be changed together.
            back.setQuery(
                QStringLiteral("oauth_token=temporary-1&oauth_verifier=verifier-7&sandbox_lnb=false"));
            response.status = 302;
            response.set_header("Location", back.toString(QUrl::FullyEncoded).toStdString());
        });
        mServer.Post("/edam/user", [this](const httplib::Request &request, httplib::Response &response) {
            std::string name;
            Node args;
            if (!readCall(request, response, &name, &args) || !tokenTaken(args, name, response))
                return;
            if (name != "getUser") {
                response.status = 400;
                return;
            }
            // User { 1: id, 2: username, 14: shardId } (no e-mail address given).
            response.set_content(reply(name, field(12, 0) + i32(1, 42) + str(2, "ravik-tester") +
                                                 str(14, "s1") + std::string(1, '\0')),
                                 "application/x-thrift");
        });
        mServer.Post("/shard/s1/notestore",
                     [this](const httplib::Request &request, httplib::Response &response) {
                         noteStore(request, response);
                     });
    }

    QString mKey;
    QString mSecret;
    QUrl mCallback;
    std::vector<Note> mNotes;
    QStringList mCreatedNotebooks;
    QStringList mShared;
    std::atomic<Next> mNext{Next::Normal};
    std::atomic<Next> mNextList{Next::Normal};
    std::atomic<int> mAccessGrants{0};
    std::atomic<int> mBadSignatures{0};
    std::atomic<int> mRefusedCalls{0};
};

} // namespace testsupport
