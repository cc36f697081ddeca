#include "Platform/IPC/IpcValue.h"

#include <QCborStreamReader>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <bit>
#include <limits>
#include <vector>

namespace platform::ipcvalue {

namespace {

// Our own CBOR tag for shared memory: the tagged integer is its place among the frame's descriptors.
constexpr quint64 kSharedMemoryTag = 0x52415649;

// Deep enough for any settings dictionary; shallow enough that hostile nesting cannot exhaust the stack.
constexpr int kMaximumDepth = 64;

// CBOR as RFC 8949 gives it, with the shortest heads. Written by hand because large data must go out as a
// piece of its own, which a stream writer (that owns the whole output) cannot leave out.
class PieceWriter {
public:
    PieceWriter(QList<QByteArray> &pieces, IpcSharedMemories *shared) : mPieces(pieces), mShared(shared) {}

    void head(quint8 major, quint64 argument)
    {
        QByteArray &out = mPieces.last();
        const char type = char(major << 5);
        if (argument < 24) {
            out.append(char(type | char(argument)));
        } else if (argument <= 0xff) {
            out.append(char(type | 24));
            out.append(char(argument));
        } else if (argument <= 0xffff) {
            out.append(char(type | 25));
            appendBigEndian(out, quint16(argument));
        } else if (argument <= 0xffffffffu) {
            out.append(char(type | 26));
            appendBigEndian(out, quint32(argument));
        } else {
            out.append(char(type | 27));
            appendBigEndian(out, quint64(argument));
        }
    }
    void simple(quint8 code) { mPieces.last().append(char(0xe0 | code)); }
    void integer(qint64 number)
    {
        if (number >= 0)
            head(0, quint64(number));
        else
            head(1, ~quint64(number)); // -1 - number, without overflow at the minimum
    }
    void floating(float number)
    {
        simple(26);
        appendBigEndian(mPieces.last(), std::bit_cast<quint32>(number));
    }
    void floating(double number)
    {
        simple(27);
        appendBigEndian(mPieces.last(), std::bit_cast<quint64>(number));
    }
    void text(const QString &string)
    {
        const QByteArray utf8 = string.toUtf8();
        head(3, quint64(utf8.size()));
        mPieces.last().append(utf8);
    }
    void bytes(const QByteArray &data)
    {
        head(2, quint64(data.size()));
        if (data.size() >= kSharedDataMinimum) {
            mPieces.append(data);
            mPieces.append(QByteArray());
        } else {
            mPieces.last().append(data);
        }
    }

    // False when the frame carries no shared memory.
    bool sharedMemory(const std::shared_ptr<const IpcSharedMemory> &memory)
    {
        if (!mShared || !memory)
            return false;
        head(6, kSharedMemoryTag);
        head(0, quint64(mShared->size()));
        mShared->append(memory);
        return true;
    }

private:
    template <typename T> static void appendBigEndian(QByteArray &out, T value)
    {
        char bytes[sizeof(T)];
        qToBigEndian(value, bytes);
        out.append(bytes, qsizetype(sizeof(T)));
    }

    QList<QByteArray> &mPieces;
    IpcSharedMemories *mShared = nullptr;
};

bool write(PieceWriter &writer, const QVariant &value, int depth, QString *error)
{
    if (depth > kMaximumDepth) {
        if (error)
            *error = QStringLiteral("value nested too deeply");
        return false;
    }
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        writer.simple(22);
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        writer.simple(value.toBool() ? 21 : 20);
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        writer.integer(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        writer.head(0, value.toULongLong());
        return true;
    case QMetaType::Float:
        writer.floating(value.toFloat());
        return true;
    case QMetaType::Double:
        writer.floating(value.toDouble());
        return true;
    case QMetaType::QString:
        writer.text(value.toString());
        return true;
    case QMetaType::QByteArray:
        writer.bytes(value.toByteArray());
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        writer.head(4, quint64(list.size()));
        for (const QVariant &item : list) {
            if (!write(writer, item, depth + 1, error))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        writer.head(5, quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writer.text(it.key());
            if (!write(writer, it.value(), depth + 1, error))
                return false;
        }
        return true;
    }
    default:
        if (value.userType() == qMetaTypeId<std::shared_ptr<const IpcSharedMemory>>() &&
            writer.sharedMemory(value.value<std::shared_ptr<const IpcSharedMemory>>()))
            return true;
        if (error)
            *error = QStringLiteral("the link carries no value of type %1")
                         .arg(QString::fromLatin1(value.typeName()));
        return false;
    }
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool readString(QCborStreamReader &reader, QString &out)
{
    out.clear();
    auto chunk = reader.readString();
    while (chunk.status == QCborStreamReader::Ok) {
        out += chunk.data;
        chunk = reader.readString();
    }
    return chunk.status == QCborStreamReader::EndOfString;
}

bool readBytes(QCborStreamReader &reader, QByteArray &out)
{
    // A definite-length byte string comes as one chunk: take it whole, a single copy out of the frame.
    auto chunk = reader.readByteArray();
    out = chunk.status == QCborStreamReader::Ok ? std::move(chunk.data) : QByteArray();
    if (chunk.status == QCborStreamReader::Ok)
        chunk = reader.readByteArray();
    while (chunk.status == QCborStreamReader::Ok) {
        out += chunk.data;
        chunk = reader.readByteArray();
    }
    return chunk.status == QCborStreamReader::EndOfString;
}

// What a decode shares: the frame's buffer, when the decode holds its only reference, and the ends of the
// data cut out of it (terminated once the whole value is read).
struct Sharing {
    QByteArray *frame = nullptr;
    std::vector<char *> ends;
    const IpcSharedMemories *shared = nullptr;
};

// Data that shares the frame's buffer: one more reference to it, pointing into the middle.
QByteArray sharedSlice(QByteArray &frame, qsizetype offset, qsizetype length)
{
    QByteArray::DataPointer &whole = frame.data_ptr();
    whole.ref();
    return QByteArray(QByteArray::DataPointer(whole.d_ptr(), whole.data() + offset, length));
}

bool read(QCborStreamReader &reader, QVariant &value, int depth, QString *error, Sharing &sharing)
{
    if (depth > kMaximumDepth)
        return fail(error, QStringLiteral("value nested too deeply"));
    switch (reader.type()) {
    case QCborStreamReader::UnsignedInteger:
        value = QVariant(qulonglong(reader.toUnsignedInteger()));
        if (reader.toUnsignedInteger() <= quint64(std::numeric_limits<qint64>::max()))
            value = QVariant(qlonglong(reader.toUnsignedInteger()));
        reader.next();
        return true;
    case QCborStreamReader::NegativeInteger: {
        const quint64 magnitude = quint64(reader.toNegativeInteger());
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
            return fail(error, QStringLiteral("integer out of range"));
        value = QVariant(qlonglong(-qint64(magnitude - 1) - 1));
        reader.next();
        return true;
    }
    case QCborStreamReader::SimpleType:
        if (reader.isFalse() || reader.isTrue()) {
            value = QVariant(reader.isTrue());
        } else if (reader.isNull() || reader.isUndefined()) {
            value = QVariant();
        } else {
            return fail(error, QStringLiteral("unknown simple value"));
        }
        reader.next();
        return true;
    case QCborStreamReader::Float16:
        value = QVariant(float(reader.toFloat16()));
        reader.next();
        return true;
    case QCborStreamReader::Float:
        value = QVariant(reader.toFloat());
        reader.next();
        return true;
    case QCborStreamReader::Double:
        value = QVariant(reader.toDouble());
        reader.next();
        return true;
    case QCborStreamReader::String: {
        QString text;
        if (!readString(reader, text))
            return fail(error, QStringLiteral("broken text"));
        value = QVariant(text);
        return true;
    }
    case QCborStreamReader::ByteArray: {
        if (sharing.frame && reader.isLengthKnown() && reader.length() >= kSharedDataMinimum) {
            // A definite length: the data is the run of bytes that ends where the next item starts.
            const qsizetype length = qsizetype(reader.length());
            if (!reader.next())
                return fail(error, QStringLiteral("broken data"));
            const qsizetype end = qsizetype(reader.currentOffset());
            if (end < length || end > sharing.frame->size())
                return fail(error, QStringLiteral("broken data"));
            QByteArray bytes = sharedSlice(*sharing.frame, end - length, length);
            sharing.ends.push_back(const_cast<char *>(bytes.constData()) + length);
            value = QVariant(bytes);
            return true;
        }
        QByteArray bytes;
        if (!readBytes(reader, bytes))
            return fail(error, QStringLiteral("broken data"));
        value = QVariant(bytes);
        return true;
    }
    case QCborStreamReader::Array: {
        QVariantList list;
        if (!reader.enterContainer())
            return fail(error, QStringLiteral("broken array"));
        while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
            QVariant item;
            if (!read(reader, item, depth + 1, error, sharing))
                return false;
            list.append(item);
        }
        if (reader.lastError() != QCborError::NoError || !reader.leaveContainer())
            return fail(error, QStringLiteral("broken array"));
        value = QVariant(list);
        return true;
    }
    case QCborStreamReader::Map: {
        QVariantMap map;
        if (!reader.enterContainer())
            return fail(error, QStringLiteral("broken map"));
        while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
            if (!reader.isString())
                return fail(error, QStringLiteral("map key is not text"));
            QString key;
            if (!readString(reader, key))
                return fail(error, QStringLiteral("broken map key"));
            QVariant item;
            if (!read(reader, item, depth + 1, error, sharing))
                return false;
            map.insert(key, item);
        }
        if (reader.lastError() != QCborError::NoError || !reader.leaveContainer())
            return fail(error, QStringLiteral("broken map"));
        value = QVariant(map);
        return true;
    }
    case QCborStreamReader::Tag: {
        if (quint64(reader.toTag()) != kSharedMemoryTag || !reader.next() || !reader.isUnsignedInteger())
            return fail(error, QStringLiteral("a tag the link does not carry"));
        const quint64 index = reader.toUnsignedInteger();
        if (!sharing.shared || index >= quint64(sharing.shared->size()))
            return fail(error, QStringLiteral("shared memory that did not come with the frame"));
        value = QVariant::fromValue(sharing.shared->at(qsizetype(index)));
        reader.next();
        return true;
    }
    default:
        return fail(error,
                    QStringLiteral("the link carries no such value (CBOR type %1)").arg(int(reader.type())));
    }
}

// Roughly the encoded size, so that the output grows once instead of copying itself as it doubles.
qsizetype estimatedSize(const QVariant &value, int depth)
{
    if (depth > kMaximumDepth)
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        return 9 + value.toString().size() * 3;
    case QMetaType::QByteArray: {
        // Large data is a piece of its own.
        const qsizetype size = value.toByteArray().size();
        return 9 + (size >= kSharedDataMinimum ? 0 : size);
    }
    case QMetaType::QVariantList: {
        qsizetype size = 9;
        for (const QVariant &item : value.toList())
            size += estimatedSize(item, depth + 1);
        return size;
    }
    case QMetaType::QVariantMap: {
        qsizetype size = 9;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            size += 9 + it.key().size() * 3 + estimatedSize(it.value(), depth + 1);
        return size;
    }
    default:
        return 9;
    }
}

} // namespace

bool encodePieces(const QVariant &value, QList<QByteArray> &pieces, QString *error, IpcSharedMemories *shared)
{
    Q_ASSERT(!pieces.isEmpty());
    const qsizetype pieceCount = pieces.size();
    const qsizetype start = pieces.last().size();
    const qsizetype sharedCount = shared ? shared->size() : 0;
    pieces.last().reserve(start + estimatedSize(value, 0));
    PieceWriter writer(pieces, shared);
    if (!write(writer, value, 0, error)) {
        pieces.resize(pieceCount);
        pieces.last().truncate(start);
        if (shared)
            shared->resize(sharedCount);
        return false;
    }
    return true;
}

bool encode(const QVariant &value, QByteArray &out, QString *error)
{
    QList<QByteArray> pieces{std::move(out)};
    const bool encoded = encodePieces(value, pieces, error);
    out = std::move(pieces.first());
    if (encoded && pieces.size() > 1) {
        qsizetype size = 0;
        for (const QByteArray &piece : std::as_const(pieces))
            size += piece.size();
        out.reserve(size);
        for (qsizetype index = 1; index < pieces.size(); ++index)
            out.append(pieces.at(index));
    }
    return encoded;
}

bool decode(QByteArray data, QVariant &value, QString *error, const IpcSharedMemories &shared)
{
    // Data is shared only when nobody else holds the frame: the ends of the slices are written to below.
    Sharing sharing;
    sharing.shared = &shared;
    if (data.data_ptr().isMutable() && !data.data_ptr().isShared())
        sharing.frame = &data;
    QCborStreamReader reader(data);
    QVariant result;
    if (!read(reader, result, 0, error, sharing))
        return false;
    if (reader.lastError() != QCborError::NoError)
        return fail(error, reader.lastError().toString());
    if (reader.currentOffset() != data.size())
        return fail(error, QStringLiteral("trailing bytes after the value"));
    // Every item has been read: the byte after each slice (the next item's head) is no longer needed, and
    // becomes the terminator a byte array promises.
    for (char *end : sharing.ends)
        *end = '\0';
    value = std::move(result);
    return true;
}

} // namespace platform::ipcvalue
