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
qint64 integerValue(const QVariant &value)
{
    if (!value.isValid())
        return 0;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        // Blanks, an optional sign and at least one digit, scanned by hand: this runs for every stored
        // path element.
        const QString text = value.toString();
        qsizetype start = 0;
        while (start < text.size() && text.at(start).isSpace())
            ++start;
        qsizetype end = start;
        if (end < text.size() && (text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')))
            ++end;
        const qsizetype digits = end;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        return end > digits ? QStringView(text).sliced(start, end - start).toLongLong() : 0;
    }
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok ? n : 0;
}

QPointF pointValue(const QVariantMap &entry, const QString &key)
{
    return GeometryStrings::pointFromString(entry.value(key).toString());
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
        entry.insert(kElementType, QString::number(int(e.type)));
        switch (e.type) {
        case PathElementType::MoveTo:
        case PathElementType::LineTo:
            entry.insert(kPoint1, GeometryStrings::stringFromPoint(e.points[0]));
            break;
        case PathElementType::CurveTo:
            entry.insert(kPoint1, GeometryStrings::stringFromPoint(e.points[0]));
            entry.insert(kPoint2, GeometryStrings::stringFromPoint(e.points[1]));
            entry.insert(kPoint3, GeometryStrings::stringFromPoint(e.points[2]));
            break;
        case PathElementType::ClosePath:
            break;
        }
        elements.append(entry);
    }
    dictionary.insert(kPathElements, elements);
    return dictionary;
}

void loadPathWithDictionary(BezierPath &path, const QVariantMap &dictionary)
{
    const qint64 count = integerValue(dictionary.value(kElementCount));
    if (count <= 0)
        return;
    const QVariantList elements = dictionary.value(kPathElements).toList();
    const qint64 available = std::min<qint64>(count, elements.size());
    for (qint64 i = 0; i < available; ++i) {
        const QVariantMap entry = elements.at(i).toMap();
        switch (integerValue(entry.value(kElementType))) {
        case 0:
            path.moveToPoint(pointValue(entry, kPoint1));
            break;
        case 1:
            path.lineToPoint(pointValue(entry, kPoint1));
            break;
        case 2:
            path.curveToPoint(pointValue(entry, kPoint3), pointValue(entry, kPoint1),
                              pointValue(entry, kPoint2));
            break;
        case 3:
            path.closePath();
            break;
        default:
            break;
        }
    }
}

QPainterPath getCGPath(const BezierPath &path)
{
    return path.toQPainterPath();
}

void connectCurvedPath(BezierPath &path, const BezierPath *other)
{
    if (!other)
        return;
    bool containsMove = false;
    for (const PathElement &e : path.elements())
        containsMove = containsMove || e.type == PathElementType::MoveTo;
    const QList<PathElement> elements = other->elements(); // a copy: other may be path itself
    for (PathElement e : elements) {
        if (e.type == PathElementType::MoveTo && containsMove)
            e.type = PathElementType::LineTo;
        PathWalker::appendElement(path, e);
    }
}

} // namespace RKBezierPathConvertor
