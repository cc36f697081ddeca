#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The little of Thrift's binary protocol the Evernote service is spoken to in: calls written field by
// field, and answers read into a tree of values whatever they hold (a reader of outside input: every
// length is checked against what is left, nesting is bounded, nothing is trusted).
namespace edam {

enum class TType : quint8 {
    Stop = 0,
    Bool = 2,
    Byte = 3,
    Double = 4,
    I16 = 6,
    I32 = 8,
    I64 = 10,
    String = 11,
    Struct = 12,
    Map = 13,
    Set = 14,
    List = 15,
};

enum class MessageType : qint8 { Call = 1, Reply = 2, Exception = 3, Oneway = 4 };

// One value of an answer. A struct's fields are its items, each with its field id; a list's or set's
// elements are its items; a map's items are its keys and values, one after the other.
struct ThriftValue {
    TType type = TType::Stop;
    qint16 id = 0;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
    TType elementType = TType::Stop;
    TType valueType = TType::Stop;
    std::vector<ThriftValue> items;

    // The struct's field of that id; null when it has none or is no struct.
    const ThriftValue *field(qint16 fieldId) const;
    // A string field's text (UTF-8), empty when absent or of another type.
    QString text(qint16 fieldId) const;
    std::optional<qint64> number(qint16 fieldId) const;
};

struct ThriftMessage {
    QByteArray name;
    MessageType type = MessageType::Call;
    qint32 sequence = 0;
    ThriftValue body;
};

// The message of the bytes (a call or its answer); none when they are not one message of the protocol.
std::optional<ThriftMessage> readMessage(const QByteArray &data);

// Writes a message: its header, then fields (and structs and lists of them) in the order given.
class ThriftWriter {
public:
    ThriftWriter &message(const QByteArray &name, MessageType type, qint32 sequence = 0);
    ThriftWriter &string(qint16 id, const QByteArray &value);
    ThriftWriter &text(qint16 id, const QString &value) { return string(id, value.toUtf8()); }
    ThriftWriter &boolean(qint16 id, bool value);
    ThriftWriter &i16(qint16 id, qint16 value);
    ThriftWriter &i32(qint16 id, qint32 value);
    ThriftWriter &i64(qint16 id, qint64 value);
    // A struct field; its fields follow, then end().
    ThriftWriter &beginStruct(qint16 id);
    // A list field of `count` elements of the type; each struct element is its fields, then end().
    ThriftWriter &beginList(qint16 id, TType element, qint32 count);
    // The stop of a struct (the message's own argument struct too).
    ThriftWriter &end();
    const QByteArray &bytes() const { return mData; }

private:
    void header(TType type, qint16 id);
    void put32(qint32 value);

    QByteArray mData;
};

} // namespace edam
