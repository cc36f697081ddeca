/*
 * Turns paths into dictionaries of texts, appends stored elements back onto paths, and joins one
 * path to another. Loading from dictionaries and from XML attributes shares appendElements, with
 * the overloads of kindOf and textOf hiding which form an entry has. Loading only appends, so
 * elements already in the path stay in front of the loaded ones.
 */
#include "Document/RKBezierPathConvertor.h"

#include "Document/GeometryStrings.h"
#include "Engine/Tools/PathWalker.h"

#include <QVariantList>

#include <algorithm>

using platform::BezierPath;
using platform::PathElement;
using platform::PathElementType;

namespace RKBezierPathConvertor {

namespace {

// The integer a stored value stands for: a number as it is, a text by its leading integer digits
// ("3", " 12", "2.0" → 2); anything else 0.
qint64 leadingInteger(const QString &text)
{
    // Blanks, an optional sign and at least one digit, scanned by hand: this runs for every stored path
    // element.
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    qsizetype end = start;
    if (end < text.size() && (text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')))
        ++end;
    const qsizetype digits = end;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    // In "2.0" the scan stops at the point with start 0 and end 1, so "2" is converted. A sign
    // alone leaves end equal to digits and gives 0, as does a number too large for 64 bits.
    return end > digits ? QStringView(text).sliced(start, end - start).toLongLong() : 0;
}

qint64 integerValue(const QVariant &value)
{
    if (!value.isValid())
        return 0;
    // Texts take their own way because QVariant's conversion accepts only a whole integer text and
    // would refuse "2.0".
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return leadingInteger(value.toString());
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok ? n : 0;
}

QString textOf(const QVariantMap &entry, const QString &key)
{
    return entry.value(key).toString();
}

QString textOf(const platform::XmlAttributes &entry, const QString &key)
{
    return entry.value(key);
}

// An entry without a kind reads as 0 and is therefore loaded as a move.
qint64 kindOf(const QVariantMap &entry)
{
    return integerValue(entry.value(kElementType));
}

qint64 kindOf(const platform::XmlAttributes &entry)
{
    return leadingInteger(entry.value(kElementType));
}

// Appends the first count entries (as many as there are) by their kind; Entry is an element's
// dictionary or its attributes, whose values read as texts alike.
template <class Entry, class EntryAt>
void appendElements(BezierPath &path, qint64 count, qsizetype available, EntryAt entryAt)
{
    const auto point = [](const Entry &entry, const QString &key) {
        return GeometryStrings::pointFromString(textOf(entry, key));
    };
    // With a count of 5 and 3 entries this is 3, which keeps entryAt within the list; with a count
    // of 2 the third entry is ignored.
    const qint64 last = std::min<qint64>(count, available);
    for (qint64 i = 0; i < last; ++i) {
        const Entry entry = entryAt(i);
        // These numbers must agree with int(element.type), which forEachElementEntry stores;
        // renumbering PathElementType would change how existing documents load.
        switch (kindOf(entry)) {
        case 0:
            path.moveToPoint(point(entry, kPoint1));
            break;
        case 1:
            path.lineToPoint(point(entry, kPoint1));
            break;
        case 2:
            // The end point is stored last, as kPoint3, but passed first.
            path.curveToPoint(point(entry, kPoint3), point(entry, kPoint1), point(entry, kPoint2));
            break;
        case 3:
            path.closePath();
            break;
        default:
            break;
        }
    }
}

} // namespace

QVariantMap getPathInDictionary(const BezierPath &path)
{
    QVariantMap dictionary;
    if (path.isEmpty())
        return dictionary;
    dictionary.insert(kElementCount, QString::number(path.elementCount()));
    QVariantList elements;
    elements.reserve(path.elementCount());
    for (const PathElement &e : path.elements()) {
        QVariantMap entry;
        forEachElementEntry(e,
                            [&entry](const QString &key, const QString &text) { entry.insert(key, text); });
        elements.append(entry);
    }
    dictionary.insert(kPathElements, elements);
    return dictionary;
}

void loadPathWithDictionary(BezierPath &path, const QVariantMap &dictionary)
{
    const qint64 count = integerValue(dictionary.value(kElementCount));
    // Without a positive count nothing is appended, even when the list holds elements.
    if (count <= 0)
        return;
    const QVariantList elements = dictionary.value(kPathElements).toList();
    appendElements<QVariantMap>(path, count, elements.size(),
                                [&](qint64 i) { return elements.at(i).toMap(); });
}

void loadPathWithElements(BezierPath &path, const QVariant &elementCount,
                          const QList<platform::XmlAttributes> &elements)
{
    const qint64 count = integerValue(elementCount);
    if (count <= 0)
        return;
    appendElements<platform::XmlAttributes>(path, count, elements.size(),
                                            [&](qint64 i) { return elements.at(i); });
}

QPainterPath getCGPath(const BezierPath &path)
{
    return path.toQPainterPath();
}

void connectCurvedPath(BezierPath &path, const BezierPath *other)
{
    if (!other)
        return;
    // Settled once, before anything is appended: if path has no move at the start, all moves of
    // other stay moves, including its second and later ones.
    bool containsMove = false;
    for (const PathElement &e : path.elements())
        containsMove = containsMove || e.type == PathElementType::MoveTo;
    const QList<PathElement> elements = other->elements(); // a copy: other may be path itself
    for (PathElement e : elements) {
        // Joining "move C, line D" to "move A, line B" gives "move A, line B, line C, line D".
        if (e.type == PathElementType::MoveTo && containsMove)
            e.type = PathElementType::LineTo;
        PathWalker::appendElement(path, e);
    }
}

} // namespace RKBezierPathConvertor
