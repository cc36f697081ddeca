#pragma once

#include "Document/GeometryStrings.h"
#include "Platform/Foundation/XmlAttributes.h"
#include "Platform/Graphics/BezierPath.h"

#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QString>
#include <QVariantMap>

inline const QString kElementCount = QStringLiteral("kElementCount");
inline const QString kPathElements = QStringLiteral("kPathElements");
inline const QString kElementType = QStringLiteral("kElementType");
inline const QString kPoint1 = QStringLiteral("kPoint1");
inline const QString kPoint2 = QStringLiteral("kPoint2");
inline const QString kPoint3 = QStringLiteral("kPoint3");

// The dictionary form of a path that annotations store as XML attributes: every value is a string (the
// element count, kinds in their stored numbering, points in their "{x, y}" text form).
namespace RKBezierPathConvertor {

// Empty for an empty path; otherwise kElementCount and kPathElements, one dictionary per element.
QVariantMap getPathInDictionary(const platform::BezierPath &path);
// The entries of one element's dictionary (its kind, then the points it has), each handed to add as a
// key and its text; the XML writer takes them straight from here.
template <class Add> void forEachElementEntry(const platform::PathElement &element, Add &&add)
{
    add(kElementType, QString::number(int(element.type)));
    switch (element.type) {
    case platform::PathElementType::MoveTo:
    case platform::PathElementType::LineTo:
        add(kPoint1, GeometryStrings::stringFromPoint(element.points[0]));
        break;
    case platform::PathElementType::CurveTo:
        add(kPoint1, GeometryStrings::stringFromPoint(element.points[0]));
        add(kPoint2, GeometryStrings::stringFromPoint(element.points[1]));
        add(kPoint3, GeometryStrings::stringFromPoint(element.points[2]));
        break;
    case platform::PathElementType::ClosePath:
        break;
    }
}
// Appends the elements the dictionary describes. Missing keys, short lists and unknown kinds are
// tolerated: missing counts read as 0, missing points as the origin, unknown kinds are skipped.
void loadPathWithDictionary(platform::BezierPath &path, const QVariantMap &dictionary);
// The same, for the count and the elements as the XML holds them (each element's attributes), read
// without building the dictionary first.
void loadPathWithElements(platform::BezierPath &path, const QVariant &elementCount,
                          const QList<platform::XmlAttributes> &elements);
// The drawing form of the path with the same elements.
QPainterPath getCGPath(const platform::BezierPath &path);
// Appends other's elements. When path already holds a move, every move of other becomes a line to the
// same point so that other continues path's last subpath; a null other appends nothing.
void connectCurvedPath(platform::BezierPath &path, const platform::BezierPath *other);

} // namespace RKBezierPathConvertor
