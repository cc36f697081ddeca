/*
 * Converts between QVariant trees and the binary property-list format, in which a flat run of
 * objects is followed by a table of their offsets and a 32-byte trailer. Reading starts at the
 * trailer, checks the whole offset table, then builds the tree recursively from the top object,
 * following references by table index. Writing goes the other way: the tree is flattened into
 * numbered objects, these are encoded while their offsets are noted, and the table and trailer
 * come last. An invalid QVariant or an empty byte array signals failure, with the reason kept in
 * the reader or writer until the caller's Error is filled in.
 */
#include "Platform/Foundation/BinaryPropertyList.h"

#include "Platform/Foundation/PropertyList.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {

namespace {

const QByteArray kMagic = QByteArrayLiteral("bplist00");
constexpr qsizetype kTrailerSize = 32;
// Bounds the recursion, and so the stack, in both directions; the top value has depth 0, so depth
// 512 is still accepted.
constexpr int kMaxDepth = 512;
// Shared objects may be referenced many times; this bounds what such a list unfolds into.
constexpr qint64 kMaxValues = 1000000;
// Seconds between 1970-01-01 and 2001-01-01, the epoch of binary dates.
constexpr double kDateEpochOffset = 978307200.0;

Error malformed(const QString &why)
{
    return Error::withDescription(kPropertyListErrorDomain, kPropertyListMalformed, why);
}

// Takes any width from 1 to 8 bytes, including odd ones such as 3; the bytes 01 2C give 300. The
// caller checks the bounds.
quint64 readBigEndian(const uchar *bytes, int size)
{
    quint64 value = 0;
    for (int index = 0; index < size; ++index)
        value = (value << 8) | bytes[index];
    return value;
}

// Decodes one property list. It keeps a reference to the caller's bytes and a pointer into them,
// so the data must outlive the reader and stay unchanged.
class Reader {
public:
    explicit Reader(const QByteArray &data)
        : mData(data), mBytes(reinterpret_cast<const uchar *>(data.constData()))
    {
    }

    // Validity of the result is the only success signal, and *error is left untouched on success.
    QVariant read(Error *error)
    {
        QVariant value = readAll();
        if (!value.isValid() && error)
            *error =
                mError.isNull() ? malformed(QStringLiteral("The binary property list is damaged.")) : mError;
        return value;
    }

private:
    QVariant readAll()
    {
        const qsizetype size = mData.size();
        if (size < kMagic.size() + kTrailerSize || !mData.startsWith(kMagic))
            return fail(QStringLiteral("The data is not a binary property list."));
        // Bytes 0 to 5 of the trailer are ignored; after the two width bytes come three 8-byte
        // numbers: object count, top object's index and table offset.
        const uchar *trailer = mBytes + size - kTrailerSize;
        mOffsetSize = trailer[6];
        mRefSize = trailer[7];
        const quint64 count = readBigEndian(trailer + 8, 8);
        const quint64 top = readBigEndian(trailer + 16, 8);
        const quint64 tableOffset = readBigEndian(trailer + 24, 8);
        const auto end = quint64(size - kTrailerSize);
        if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8)
            return fail(QStringLiteral("The sizes of offsets or references are out of range."));
        // Dividing the room instead of multiplying the count keeps a huge count from overflowing:
        // 10 bytes of table with 2-byte offsets hold at most 5 entries. This also bounds the
        // allocation below by the size of the data.
        if (count == 0 || top >= count || tableOffset < quint64(kMagic.size()) || tableOffset > end ||
            count > (end - tableOffset) / mOffsetSize)
            return fail(QStringLiteral("The object table lies outside the data."));
        mOffsets.resize(count);
        for (quint64 index = 0; index < count; ++index) {
            const quint64 offset = readBigEndian(mBytes + tableOffset + index * mOffsetSize, mOffsetSize);
            // Objects must start after the magic and before the table, which lets parse() read a
            // marker byte without a bounds check of its own.
            if (offset < quint64(kMagic.size()) || offset >= tableOffset)
                return fail(QStringLiteral("An object lies outside the data."));
            mOffsets[index] = offset;
        }
        // From here on fits() measures against the start of the table, so no object's contents can
        // run into the table or trailer.
        mObjectsEnd = tableOffset;
        mActive.assign(count, false);
        return object(top, 0);
    }

    QVariant fail(const QString &why)
    {
        // The first failure wins, so the innermost cause is kept while the recursion unwinds.
        if (mError.isNull())
            mError = malformed(why);
        return {};
    }

    // The bytes [offset, offset + length) lie among the objects.
    bool fits(quint64 offset, quint64 length) const
    {
        // Comparing with the remaining room avoids offset + length, which could wrap around for
        // lengths read from the data.
        return offset <= mObjectsEnd && length <= mObjectsEnd - offset;
    }

    // The count of a marker's low nibble, or the integer that follows when the nibble is 0xF; at moves past
    // it.
    bool count(quint64 &at, uchar marker, quint64 &value)
    {
        // Marker 0x53 means a count of 3 with at unchanged; 0x5F followed by 11 01 2C means 300,
        // and at advances by 3. The value is not checked against the data here, so callers must do
        // that before using it.
        value = marker & 0x0F;
        if (value != 0x0F)
            return true;
        if (!fits(at, 1))
            return false;
        const uchar intMarker = mBytes[at];
        // The count must be an integer object of 1, 2, 4 or 8 bytes; the low nibble is the power
        // of two.
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3)
            return false;
        const int width = 1 << (intMarker & 0x0F);
        if (!fits(at + 1, quint64(width)))
            return false;
        value = readBigEndian(mBytes + at + 1, width);
        at += 1 + quint64(width);
        return true;
    }

    // Reads entry index of the reference list starting at at. Success means target is a valid
    // index into mOffsets and mActive, as object() requires.
    bool reference(quint64 at, quint64 index, quint64 &target)
    {
        if (!fits(at, (index + 1) * mRefSize))
            return false;
        target = readBigEndian(mBytes + at + index * mRefSize, mRefSize);
        return target < mOffsets.size();
    }

    // Builds the value of one table entry. Depth, total count and cycles are checked here because
    // the top object, array elements, dictionary keys and dictionary values all come through this
    // method.
    QVariant object(quint64 index, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("The property list is nested too deeply."));
        // Counts visits, not distinct objects: twenty nested arrays that each name the next object
        // twice already ask for 2^20 = 1048576 values at the innermost level.
        if (++mValues > kMaxValues)
            return fail(QStringLiteral("The property list unfolds into too many values."));
        // The flags mark only the objects on the current path from the top. They are cleared on
        // the way out, so two siblings may share an object while a loop back to an ancestor is
        // refused.
        if (mActive[index])
            return fail(QStringLiteral("An object contains itself."));
        mActive[index] = true;
        QVariant value = parse(mOffsets[index], depth);
        mActive[index] = false;
        return value;
    }

    // Decodes the object whose marker is at at. The high nibble selects the kind and the low
    // nibble carries a width or count; containers recurse through object() with depth + 1.
    QVariant parse(quint64 at, int depth)
    {
        const uchar marker = mBytes[at++];
        const uchar low = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return QVariant(marker == 0x09);
            // Null cannot be passed on as an empty QVariant, since an invalid value means failure
            // to the callers.
            return fail(QStringLiteral("A null or fill object has no value here."));
        case 0x1: {
            if (low > 4)
                return fail(QStringLiteral("An integer is too wide."));
            const int width = 1 << low;
            if (!fits(at, quint64(width)))
                return fail(QStringLiteral("An integer is cut short."));
            if (width == 16) {
                // The high half must only carry the sign of the low half.
                const quint64 high = readBigEndian(mBytes + at, 8);
                const quint64 lowHalf = readBigEndian(mBytes + at + 8, 8);
                // Values from 2^63 upwards come back as quint64, smaller ones as qint64; this is
                // the form encode() uses for large unsigned numbers.
                if (high == 0)
                    return lowHalf <= quint64(std::numeric_limits<qint64>::max()) ? QVariant(qint64(lowHalf))
                                                                                  : QVariant(lowHalf);
                // The low half must have its top bit set, otherwise the 128-bit value lies below
                // the qint64 range.
                if (high == ~quint64(0) && (lowHalf >> 63))
                    return QVariant(qint64(lowHalf));
                return fail(QStringLiteral("An integer does not fit 64 bits."));
            }
            const quint64 raw = readBigEndian(mBytes + at, width);
            // Widths below 8 are unsigned; 8 bytes are signed.
            if (width == 8) {
                // The one-byte integer FF is 255, while eight bytes of FF are -1. Results that fit
                // are returned as int, others as qint64, so the type depends on the value and not
                // on the stored width.
                const auto value = qint64(raw);
                if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                    return QVariant(int(value));
                return QVariant(value);
            }
            return raw <= quint64(std::numeric_limits<int>::max()) ? QVariant(int(raw))
                                                                   : QVariant(qint64(raw));
        }
        case 0x2: {
            if (low != 2 && low != 3)
                return fail(QStringLiteral("A real has an unknown width."));
            return real(at, low == 2 ? 4 : 8);
        }
        case 0x3: {
            if (marker != 0x33)
                return fail(QStringLiteral("A date has an unknown width."));
            const QVariant seconds = real(at, 8);
            if (!seconds.isValid())
                return {};
            const double since1970 = seconds.toDouble() + kDateEpochOffset;
            // The limit of 1e14 seconds keeps the milliseconds near 1e17, well inside qint64; NaN
            // and infinities are caught before llround().
            if (!std::isfinite(since1970) || std::fabs(since1970) > 1e14)
                return fail(QStringLiteral("A date is out of range."));
            // A stored 0.0 gives midnight UTC on 2001-01-01; fractions are rounded to whole
            // milliseconds.
            return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(since1970 * 1000.0)), Qt::UTC);
        }
        case 0x4: {
            quint64 length = 0;
            if (!count(at, marker, length) || !fits(at, length))
                return fail(QStringLiteral("A data object is cut short."));
            return QByteArray(reinterpret_cast<const char *>(mBytes + at), qsizetype(length));
        }
        case 0x5: {
            quint64 length = 0;
            if (!count(at, marker, length) || !fits(at, length))
                return fail(QStringLiteral("A string is cut short."));
            for (quint64 index = 0; index < length; ++index)
                if (mBytes[at + index] >= 0x80)
                    return fail(QStringLiteral("An ASCII string holds a byte beyond ASCII."));
            return QString::fromLatin1(reinterpret_cast<const char *>(mBytes + at), qsizetype(length));
        }
        case 0x6: {
            quint64 length = 0;
            // The length counts 16-bit units. Testing it against half the object area first keeps
            // length * 2 from wrapping.
            if (!count(at, marker, length) || length > mObjectsEnd / 2 || !fits(at, length * 2))
                return fail(QStringLiteral("A string is cut short."));
            QString text(qsizetype(length), Qt::Uninitialized);
            for (quint64 index = 0; index < length; ++index)
                text[qsizetype(index)] = QChar(char16_t(readBigEndian(mBytes + at + index * 2, 2)));
            return text;
        }
        case 0x8: {
            // Unlike integers, the nibble holds the width minus one, so 0x81 is followed by two
            // bytes.
            const int width = low + 1;
            if (width > 8 || !fits(at, quint64(width)))
                return fail(QStringLiteral("A reference is cut short."));
            return QVariant::fromValue(PropertyListUid{readBigEndian(mBytes + at, width)});
        }
        // Both container kinds are read alike into a list that keeps the stored order and any
        // duplicates.
        case 0xA:
        case 0xC: {
            quint64 length = 0;
            // Once length is at most mObjectsEnd, multiplying by a reference width of at most 8
            // cannot overflow.
            if (!count(at, marker, length) || length > mObjectsEnd || !fits(at, length * mRefSize))
                return fail(QStringLiteral("An array is cut short."));
            QVariantList list;
            // Reserves for at most 4096 elements up front; a longer list grows as its elements
            // prove readable.
            list.reserve(qsizetype(std::min<quint64>(length, 4096)));
            for (quint64 index = 0; index < length; ++index) {
                quint64 target = 0;
                if (!reference(at, index, target))
                    return fail(QStringLiteral("An array names an object that does not exist."));
                QVariant element = object(target, depth + 1);
                // The reason was already recorded by the nested call, so only the failure is
                // passed up.
                if (!element.isValid())
                    return {};
                list.append(std::move(element));
            }
            return list;
        }
        case 0xD: {
            quint64 length = 0;
            if (!count(at, marker, length) || length > mObjectsEnd || !fits(at, length * 2 * mRefSize))
                return fail(QStringLiteral("A dictionary is cut short."));
            QVariantMap map;
            for (quint64 index = 0; index < length; ++index) {
                quint64 keyIndex = 0;
                quint64 valueIndex = 0;
                // All key references come before all value references: with two entries the order
                // is k0 k1 v0 v1, so the value of entry 0 is at index 2.
                if (!reference(at, index, keyIndex) || !reference(at, length + index, valueIndex))
                    return fail(QStringLiteral("A dictionary names an object that does not exist."));
                const QVariant key = object(keyIndex, depth + 1);
                if (!key.isValid())
                    return {};
                if (key.typeId() != QMetaType::QString)
                    return fail(QStringLiteral("A dictionary key is not a string."));
                QVariant element = object(valueIndex, depth + 1);
                if (!element.isValid())
                    return {};
                // A repeated key replaces the earlier value, and the map sorts by key, so the
                // stored order of entries is not kept.
                map.insert(key.toString(), std::move(element));
            }
            return map;
        }
        default:
            return fail(QStringLiteral("An object has an unknown kind."));
        }
    }

    // Shared by reals and dates. The bits are copied with memcpy since the value is already in
    // host order after readBigEndian(); 4-byte reals are widened to double.
    QVariant real(quint64 at, int width)
    {
        if (!fits(at, quint64(width)))
            return fail(QStringLiteral("A real is cut short."));
        const quint64 raw = readBigEndian(mBytes + at, width);
        if (width == 4) {
            const auto bits = quint32(raw);
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return QVariant(double(value));
        }
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return QVariant(value);
    }

    const QByteArray &mData;
    const uchar *mBytes;
    int mOffsetSize = 0;
    int mRefSize = 0;
    // Offset where the table starts, the exclusive end of object data.
    quint64 mObjectsEnd = 0;
    std::vector<quint64> mOffsets;
    std::vector<bool> mActive;
    qint64 mValues = 0;
    Error mError;
};

// Returns only powers of two, since integer markers can express no other width; the reader accepts
// offset and reference widths of 1 to 8.
int widthFor(quint64 largest)
{
    if (largest <= 0xFF)
        return 1;
    if (largest <= 0xFFFF)
        return 2;
    if (largest <= 0xFFFFFFFFull)
        return 4;
    return 8;
}

void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Objects are flattened into a table first (each value once, in the order met), then written with
// references as wide as the table needs.
class Writer {
public:
    Error error;

    // Writes {"a": 1} as D1 01 02, 51 61 and 10 01 at offsets 8, 11 and 13, so the table starts at
    // 15. A writer serves one call, because mObjects is not cleared.
    QByteArray write(const QVariant &value)
    {
        // Nothing is written until the whole tree has been accepted, so an unsupported value gives
        // no partial output.
        if (flatten(value, 0) < 0)
            return {};
        // Must be known before encode() runs. It is taken from the count, not the last index, so
        // 256 objects already use two bytes.
        mRefSize = widthFor(mObjects.size());
        QByteArray out = kMagic;
        std::vector<quint64> offsets;
        offsets.reserve(mObjects.size());
        for (const Object &object : mObjects) {
            offsets.push_back(quint64(out.size()));
            encode(out, object);
        }
        const auto tableOffset = quint64(out.size());
        // Every object offset is smaller than the table offset, so a width that holds the latter
        // holds them all.
        const int offsetSize = widthFor(tableOffset);
        for (const quint64 offset : offsets)
            appendBigEndian(out, offset, offsetSize);
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(mRefSize));
        appendBigEndian(out, mObjects.size(), 8);
        // The top object is number 0 because flatten() gives the root its slot before its
        // children.
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    struct Object {
        QVariant value;
        std::vector<quint64> references; // arrays: elements; dictionaries: keys then values
    };

    // Adds value and everything below it to mObjects and returns its index, or -1 with error set.
    // Equal values are not merged; each occurrence gets an entry of its own.
    qint64 flatten(const QVariant &value, int depth)
    {
        if (depth > kMaxDepth) {
            error = Error::withDescription(kPropertyListErrorDomain, kPropertyListUnsupported,
                                           QStringLiteral("The value is nested too deeply."));
            return -1;
        }
        const auto index = qint64(mObjects.size());
        // The slot is taken before recursing, so a container's number precedes those of its
        // children. Its references are filled in afterwards by index, since a reference into the
        // vector could dangle once nested calls add to it.
        mObjects.push_back({value, {}});
        const int type = value.typeId();
        if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            const QVariantList list = value.toList();
            std::vector<quint64> references;
            for (const QVariant &element : list) {
                const qint64 at = flatten(element, depth + 1);
                if (at < 0)
                    return -1;
                references.push_back(quint64(at));
            }
            mObjects[size_t(index)].references = std::move(references);
        } else if (type == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            std::vector<quint64> keys;
            std::vector<quint64> values;
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                // The key's result needs no check: a string can fail only by depth, and the value
                // at the same depth then fails as well.
                keys.push_back(quint64(flatten(it.key(), depth + 1)));
                const qint64 at = flatten(it.value(), depth + 1);
                if (at < 0)
                    return -1;
                values.push_back(quint64(at));
            }
            keys.insert(keys.end(), values.begin(), values.end());
            // Keys followed by values is the order parse() expects for dictionaries.
            mObjects[size_t(index)].references = std::move(keys);
        } else if (type != QMetaType::QString && type != QMetaType::QByteArray && type != QMetaType::Bool &&
                   type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
                   type != QMetaType::ULongLong && type != QMetaType::Double &&
                   type != QMetaType::QDateTime && type != qMetaTypeId<PropertyListUid>()) {
            error = Error::withDescription(kPropertyListErrorDomain, kPropertyListUnsupported,
                                           QStringLiteral("A value has no binary property-list form."));
            return -1;
        }
        return index;
    }

    static void appendMarker(QByteArray &out, uchar kind, quint64 count)
    {
        // A count of 15 already needs the long form, because nibble F announces an integer: 14
        // bytes of data start with 4E, 15 with 4F 10 0F.
        if (count < 0x0F) {
            out.append(char(kind | uchar(count)));
            return;
        }
        out.append(char(kind | 0x0F));
        const int width = widthFor(count);
        out.append(char(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        appendBigEndian(out, count, width);
    }

    // Appends one object. It relies on flatten() having refused unsupported types, so the last
    // branch is reached by lists only.
    void encode(QByteArray &out, const Object &object) const
    {
        const QVariant &value = object.value;
        const int type = value.typeId();
        if (type == QMetaType::Bool) {
            out.append(char(value.toBool() ? 0x09 : 0x08));
        } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt) {
            const qint64 number = value.toLongLong();
            if (number >= 0 && number <= 0xFF) {
                out.append(char(0x10));
                appendBigEndian(out, quint64(number), 1);
            } else if (number >= 0 && number <= 0xFFFF) {
                out.append(char(0x11));
                appendBigEndian(out, quint64(number), 2);
            } else if (number >= 0 && number <= 0xFFFFFFFFll) {
                out.append(char(0x12));
                appendBigEndian(out, quint64(number), 4);
            } else {
                // Negative numbers take all 8 bytes whatever their size, because narrower integers
                // are read as unsigned.
                out.append(char(0x13));
                appendBigEndian(out, quint64(number), 8);
            }
        } else if (type == QMetaType::ULongLong) {
            const quint64 number = value.toULongLong();
            if (number <= quint64(std::numeric_limits<qint64>::max())) {
                out.append(char(0x13));
                appendBigEndian(out, number, 8);
            } else {
                // Eight bytes would be read as signed, so values from 2^63 upwards are written as
                // 16 bytes with a zero high half.
                out.append(char(0x14));
                appendBigEndian(out, 0, 8);
                appendBigEndian(out, number, 8);
            }
        } else if (type == QMetaType::Double) {
            const double number = value.toDouble();
            quint64 raw = 0;
            std::memcpy(&raw, &number, sizeof raw);
            out.append(char(0x23));
            appendBigEndian(out, raw, 8);
        } else if (type == QMetaType::QDateTime) {
            const double seconds = double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0 - kDateEpochOffset;
            quint64 raw = 0;
            std::memcpy(&raw, &seconds, sizeof raw);
            out.append(char(0x33));
            appendBigEndian(out, raw, 8);
        } else if (type == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            appendMarker(out, 0x40, quint64(bytes.size()));
            out.append(bytes);
        } else if (type == QMetaType::QString) {
            const QString text = value.toString();
            bool ascii = true;
            // One unit beyond ASCII moves the whole string to 16-bit form: "é" becomes 61 00 E9.
            // The count is in UTF-16 units, so a character stored as a surrogate pair counts
            // twice.
            for (const QChar c : text)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii) {
                appendMarker(out, 0x50, quint64(text.size()));
                out.append(text.toLatin1());
            } else {
                appendMarker(out, 0x60, quint64(text.size()));
                for (const QChar c : text)
                    appendBigEndian(out, c.unicode(), 2);
            }
        } else if (type == qMetaTypeId<PropertyListUid>()) {
            const quint64 uid = value.value<PropertyListUid>().value;
            const int width = widthFor(uid);
            // A value of 300 needs two bytes and is written as 81 01 2C.
            out.append(char(0x80 | (width - 1)));
            appendBigEndian(out, uid, width);
        } else if (type == QMetaType::QVariantMap) {
            // The list holds keys and values together, so the number of entries is half its
            // length.
            appendMarker(out, 0xD0, object.references.size() / 2);
            for (const quint64 reference : object.references)
                appendBigEndian(out, reference, mRefSize);
        } else {
            appendMarker(out, 0xA0, object.references.size());
            for (const quint64 reference : object.references)
                appendBigEndian(out, reference, mRefSize);
        }
    }

    std::vector<Object> mObjects;
    int mRefSize = 1;
};

} // namespace

// Compares only the leading magic; data that passes can still be refused by fromData().
bool BinaryPropertyList::looksBinary(const QByteArray &data)
{
    return data.startsWith(kMagic);
}

QVariant BinaryPropertyList::fromData(const QByteArray &data, Error *error)
{
    return Reader(data).read(error);
}

QByteArray BinaryPropertyList::toData(const QVariant &value, Error *error)
{
    Writer writer;
    QByteArray out = writer.write(value);
    // Successful output begins with the magic and is never empty, so emptiness alone identifies a
    // failure.
    if (out.isEmpty() && error)
        *error = writer.error;
    return out;
}

} // namespace platform
