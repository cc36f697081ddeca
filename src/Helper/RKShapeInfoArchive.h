#pragma once

#include <QByteArray>
#include <QVariantMap>
#include <optional>

// A remembered area's basic property dictionary as stored in the user defaults, and read back; none for
// data that does not decode into a shape with a type and a path.
QByteArray encodedShapeInfo(const QVariantMap &info);
std::optional<QVariantMap> decodedShapeInfo(const QByteArray &data);
