/*
 * Reads Thrift binary messages into trees of ThriftValue and writes messages in the same format.
 * readMessage takes the header and hands the body to Reader::structure, which calls Reader::value
 * for each field; value calls structure or itself for nested types, so the two recurse together
 * under one depth limit. The first short or invalid piece makes a Reader method return false, and
 * that ends the whole parse with no message. ThriftWriter appends to one buffer in call order and
 * checks nothing, so its callers must match begins, ends and list counts. Numbers are big-endian
 * in both directions.
 */
#include "Plugins/Evernote/EDAMThrift.h"

#include <QtEndian>

#include <cstring>

namespace edam {

namespace {

// Deeper nesting than any answer of the service has.
constexpr int kMaximumDepth = 32;
// The upper half of the first word is the version and its lowest byte the message type, so a
// strict Call starts with 0x80010001. The top bit makes that word negative as a signed number,
// which is how readMessage tells the two headers apart.
constexpr quint32 kVersionMask = 0xffff0000u;
constexpr quint32 kVersion1 = 0x80010000u;

// A cursor over the bytes that moves only forward. A failed method may already have consumed part
// of its input, so a parse cannot be resumed or retried after false.
class Reader {
public:
    explicit Reader(const QByteArray &data) : mData(data) {}

    qsizetype left() const { return mData.size() - mAt; }
    bool atEnd() const { return mAt == mData.size(); }

    // The length is tested before anything is copied, so a refused take leaves the cursor where it
    // was. The fixed-size readers rely on this for their bounds.
    bool take(void *into, qsizetype count)
    {
        if (count < 0 || count > left())
            return false;
        std::memcpy(into, mData.constData() + mAt, size_t(count));
        mAt += count;
        return true;
    }
    bool byte(quint8 *value) { return take(value, 1); }
    bool i16(qint16 *value)
    {
        uchar raw[2];
        if (!take(raw, 2))
            return false;
        *value = qFromBigEndian<qint16>(raw);
        return true;
    }
    bool i32(qint32 *value)
    {
        uchar raw[4];
        if (!take(raw, 4))
            return false;
        *value = qFromBigEndian<qint32>(raw);
        return true;
    }
    bool i64(qint64 *value)
    {
        uchar raw[8];
        if (!take(raw, 8))
            return false;
        *value = qFromBigEndian<qint64>(raw);
        return true;
    }
    bool string(QByteArray *value)
    {
        qint32 length = 0;
        // Without the comparison with left(), mid() would quietly return a shorter string and the
        // cursor would move past the end.
        if (!i32(&length) || length < 0 || length > left())
            return false;
        *value = mData.mid(mAt, length);
        mAt += length;
        return true;
    }

    // Stop is refused because it ends a struct and is no value. Numbers that TType does not name,
    // such as 1 or 5, are refused too, since their length would be unknown.
    static bool isValueType(quint8 type)
    {
        switch (TType(type)) {
        case TType::Bool:
        case TType::Byte:
        case TType::Double:
        case TType::I16:
        case TType::I32:
        case TType::I64:
        case TType::String:
        case TType::Struct:
        case TType::Map:
        case TType::Set:
        case TType::List:
            return true;
        default:
            return false;
        }
    }

    // Every value takes at least one byte: no count may exceed what is left.
    bool count(qint32 *value) { return i32(value) && *value >= 0 && *value <= left(); }

    // depth is that of the struct or container the value sits in; whatever nests further is passed
    // depth + 1. Scalars do not check it, as they cannot recurse.
    bool value(TType type, ThriftValue *into, int depth)
    {
        into->type = type;
        switch (type) {
        case TType::Bool:
        case TType::Byte: {
            quint8 raw = 0;
            if (!byte(&raw))
                return false;
            // Any non-zero Bool becomes 1, while a Byte keeps its sign: 0xff is read as -1.
            into->integer = type == TType::Bool ? (raw != 0) : qint8(raw);
            return true;
        }
        case TType::I16: {
            qint16 raw = 0;
            if (!i16(&raw))
                return false;
            into->integer = raw;
            return true;
        }
        case TType::I32: {
            qint32 raw = 0;
            if (!i32(&raw))
                return false;
            into->integer = raw;
            return true;
        }
        case TType::I64:
            return i64(&into->integer);
        case TType::Double: {
            qint64 raw = 0;
            if (!i64(&raw))
                return false;
            // i64 has already put the bytes in the machine's order, so the bits only need to be
            // reinterpreted, not converted as a number.
            std::memcpy(&into->real, &raw, sizeof raw);
            return true;
        }
        case TType::String:
            return string(&into->bytes);
        case TType::Struct:
            return structure(into, depth + 1);
        case TType::List:
        case TType::Set: {
            quint8 element = 0;
            qint32 size = 0;
            // The element type is checked even when the list is empty. The count is checked before
            // the loop: 1000 elements with 10 bytes left fail here, before any item is stored.
            if (depth + 1 > kMaximumDepth || !byte(&element) || !isValueType(element) || !count(&size))
                return false;
            into->elementType = TType(element);
            for (qint32 index = 0; index < size; ++index) {
                ThriftValue item;
                if (!value(TType(element), &item, depth + 1))
                    return false;
                into->items.push_back(std::move(item));
            }
            return true;
        }
        case TType::Map: {
            quint8 key = 0, mapped = 0;
            qint32 size = 0;
            // count() allows for one byte per entry although a pair needs at least two. A count of
            // 6 with 8 bytes left gets past it, and the loop then fails when the bytes run out.
            if (depth + 1 > kMaximumDepth || !byte(&key) || !byte(&mapped) || !isValueType(key) ||
                !isValueType(mapped) || !count(&size))
                return false;
            into->elementType = TType(key);
            into->valueType = TType(mapped);
            for (qint32 index = 0; index < size; ++index) {
                ThriftValue first, second;
                if (!value(TType(key), &first, depth + 1) || !value(TType(mapped), &second, depth + 1))
                    return false;
                // Key and value are stored only once both were read, so the number of items stays
                // even: entry 3, counting from 0, is items 6 and 7.
                into->items.push_back(std::move(first));
                into->items.push_back(std::move(second));
            }
            return true;
        }
        default:
            return false;
        }
    }

    // The message body starts at depth 1. A struct directly in a field adds one level, but a
    // struct in a list adds two, one for the list and one for itself: a list in the body holds its
    // structs at depth 3.
    bool structure(ThriftValue *into, int depth)
    {
        if (depth > kMaximumDepth)
            return false;
        into->type = TType::Struct;
        for (;;) {
            quint8 type = 0;
            if (!byte(&type))
                return false;
            // Must come before the id is read: a stop is a single byte, and the two after it
            // already belong to what follows the struct.
            if (TType(type) == TType::Stop)
                return true;
            qint16 id = 0;
            if (!isValueType(type) || !i16(&id))
                return false;
            ThriftValue field;
            if (!value(TType(type), &field, depth))
                return false;
            field.id = id;
            // Fields keep the order of the bytes and repeated ids are not merged;
            // ThriftValue::field finds the first of them.
            into->items.push_back(std::move(field));
        }
    }

private:
    // A reference, not a copy: the array has to outlive the Reader, as it does in readMessage.
    const QByteArray &mData;
    // Stays between 0 and the size, since each advance is checked against left() first.
    qsizetype mAt = 0;
};

} // namespace

const ThriftValue *ThriftValue::field(qint16 fieldId) const
{
    // Elements of lists and maps keep the id 0, so without this test a search for field 0 in a
    // list would return its first element.
    if (type != TType::Struct)
        return nullptr;
    for (const ThriftValue &item : items)
        if (item.id == fieldId)
            return &item;
    return nullptr;
}

QString ThriftValue::text(qint16 fieldId) const
{
    const ThriftValue *found = field(fieldId);
    return found && found->type == TType::String ? QString::fromUtf8(found->bytes) : QString();
}

// Covers the types that value() stores in integer. A Double is kept in real and gives nothing
// here, and a Bool gives 0 or 1.
std::optional<qint64> ThriftValue::number(qint16 fieldId) const
{
    const ThriftValue *found = field(fieldId);
    if (!found)
        return std::nullopt;
    switch (found->type) {
    case TType::Bool:
    case TType::Byte:
    case TType::I16:
    case TType::I32:
    case TType::I64:
        return found->integer;
    default:
        return std::nullopt;
    }
}

std::optional<ThriftMessage> readMessage(const QByteArray &data)
{
    Reader reader(data);
    ThriftMessage message;
    qint32 first = 0;
    if (!reader.i32(&first))
        return std::nullopt;
    quint8 type = 0;
    // An older header starts with the length of the name, which is never negative: "getUser" gives
    // 7.
    if (first < 0) {
        // The strict header: the version with the type, then the name.
        if ((quint32(first) & kVersionMask) != kVersion1 || !reader.string(&message.name))
            return std::nullopt;
        type = quint8(quint32(first) & 0xff);
    } else {
        // The older header: the name's length, the name, then the type.
        if (first > reader.left())
            return std::nullopt;
        // The length has been compared with the bytes left, so the buffer cannot grow beyond the
        // size of the input.
        message.name.resize(first);
        if (!reader.take(message.name.data(), first) || !reader.byte(&type))
            return std::nullopt;
    }
    // Checked before the cast, so that message.type holds one of the four named values.
    if (type < quint8(MessageType::Call) || type > quint8(MessageType::Oneway))
        return std::nullopt;
    message.type = MessageType(type);
    // The order is that of the bytes. Bytes left over after the body's stop make the whole message
    // invalid.
    if (!reader.i32(&message.sequence) || !reader.structure(&message.body, 1) || !reader.atEnd())
        return std::nullopt;
    return message;
}

void ThriftWriter::put32(qint32 value)
{
    uchar raw[4];
    qToBigEndian(value, raw);
    mData.append(reinterpret_cast<const char *>(raw), 4);
}

void ThriftWriter::header(TType type, qint16 id)
{
    uchar raw[2];
    qToBigEndian(id, raw);
    mData.append(char(type));
    mData.append(reinterpret_cast<const char *>(raw), 2);
}

// Writes the strict header, the one with the version. The argument struct begins right after it
// without a field header, so the caller's fields follow at once and a last end() is still due.
ThriftWriter &ThriftWriter::message(const QByteArray &name, MessageType type, qint32 sequence)
{
    put32(qint32(kVersion1 | quint32(type)));
    put32(qint32(name.size()));
    mData.append(name);
    put32(sequence);
    return *this;
}

ThriftWriter &ThriftWriter::string(qint16 id, const QByteArray &value)
{
    // Type, id, length and bytes follow each other: string(1, "ab") gives 0b 00 01, then 00 00 00
    // 02, then 61 62.
    header(TType::String, id);
    put32(qint32(value.size()));
    mData.append(value);
    return *this;
}

ThriftWriter &ThriftWriter::boolean(qint16 id, bool value)
{
    header(TType::Bool, id);
    // The value has a byte of its own after the header: boolean(9, true) gives 02 00 09 01.
    mData.append(char(value ? 1 : 0));
    return *this;
}

ThriftWriter &ThriftWriter::i16(qint16 id, qint16 value)
{
    header(TType::I16, id);
    uchar raw[2];
    qToBigEndian(value, raw);
    mData.append(reinterpret_cast<const char *>(raw), 2);
    return *this;
}

ThriftWriter &ThriftWriter::i32(qint16 id, qint32 value)
{
    header(TType::I32, id);
    put32(value);
    return *this;
}

ThriftWriter &ThriftWriter::i64(qint16 id, qint64 value)
{
    header(TType::I64, id);
    uchar raw[8];
    qToBigEndian(value, raw);
    mData.append(reinterpret_cast<const char *>(raw), 8);
    return *this;
}

// No length is written, so a reader finds the struct's end only by the stop byte that end() adds.
ThriftWriter &ThriftWriter::beginStruct(qint16 id)
{
    header(TType::Struct, id);
    return *this;
}

// Elements have no field header: a struct element starts directly with its first field. The list
// has no stop either, so an end() too many would close the struct around it.
ThriftWriter &ThriftWriter::beginList(qint16 id, TType element, qint32 count)
{
    header(TType::List, id);
    mData.append(char(element));
    put32(count);
    return *this;
}

ThriftWriter &ThriftWriter::end()
{
    // One zero byte with no id. It closes the innermost open struct, and as the writer does not
    // track nesting, the order of calls alone decides which one that is.
    mData.append(char(TType::Stop));
    return *this;
}

} // namespace edam
