#include "Platform/IPC/IpcValue.h"

#include <QBuffer>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QVariantList>
#include <QVariantMap>

#include <limits>

namespace platform::ipcvalue {

namespace {

// Deep enough for any settings dictionary; shallow enough that hostile nesting cannot exhaust the stack.
constexpr int kMaximumDepth = 64;

bool write(QCborStreamWriter &writer, const QVariant &value, int depth, QString *error)
{
    if (depth > kMaximumDepth) {
        if (error)
            *error = QStringLiteral("value nested too deeply");
        return false;
    }
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        writer.appendNull();
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        writer.append(value.toBool());
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        writer.append(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        writer.append(value.toULongLong());
        return true;
    case QMetaType::Float:
        writer.append(value.toFloat());
        return true;
    case QMetaType::Double:
        writer.append(value.toDouble());
        return true;
    case QMetaType::QString:
        writer.append(value.toString());
        return true;
    case QMetaType::QByteArray:
        writer.append(value.toByteArray());
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        writer.startArray(list.size());
        for (const QVariant &item : list) {
            if (!write(writer, item, depth + 1, error))
                return false;
        }
        writer.endArray();
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        writer.startMap(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writer.append(it.key());
            if (!write(writer, it.value(), depth + 1, error))
                return false;
        }
        writer.endMap();
        return true;
    }
    default:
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

bool read(QCborStreamReader &reader, QVariant &value, int depth, QString *error)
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
            if (!read(reader, item, depth + 1, error))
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
            if (!read(reader, item, depth + 1, error))
                return false;
            map.insert(key, item);
        }
        if (reader.lastError() != QCborError::NoError || !reader.leaveContainer())
            return fail(error, QStringLiteral("broken map"));
        value = QVariant(map);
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
    case QMetaType::QByteArray:
        return 9 + value.toByteArray().size();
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

bool encode(const QVariant &value, QByteArray &out, QString *error)
{
    const qsizetype start = out.size();
    out.reserve(start + estimatedSize(value, 0));
    // Appended through a device: the writer's own QByteArray form would write over what out holds.
    QBuffer device(&out);
    device.open(QIODevice::WriteOnly | QIODevice::Append);
    QCborStreamWriter writer(&device);
    if (!write(writer, value, 0, error)) {
        device.close();
        out.truncate(start);
        return false;
    }
    return true;
}

bool decode(const QByteArray &data, QVariant &value, QString *error)
{
    QCborStreamReader reader(data);
    QVariant result;
    if (!read(reader, result, 0, error))
        return false;
    if (reader.lastError() != QCborError::NoError)
        return fail(error, reader.lastError().toString());
    if (reader.currentOffset() != data.size())
        return fail(error, QStringLiteral("trailing bytes after the value"));
    value = std::move(result);
    return true;
}

} // namespace platform::ipcvalue
