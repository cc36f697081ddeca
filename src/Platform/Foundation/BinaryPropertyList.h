#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

namespace platform {

// A reference to another object of a keyed archive: the index into its object table.
struct PropertyListUid {
    quint64 value = 0;
    bool operator==(const PropertyListUid &other) const = default;
};

// Property lists in the binary form ("bplist00"): QVariantMap <-> dict (string keys only),
// QVariantList/QStringList <-> array (sets read as arrays), QString <-> string (ASCII or UTF-16),
// bool <-> true/false, integers <-> int, double <-> real, QByteArray <-> data, PropertyListUid <-> uid.
// Dates read as QDateTime (UTC).
//
// Reading takes input from outside the program: every offset, length and reference is checked against
// the data, objects that contain themselves are refused, and so is a list whose shared objects would
// unfold into more than a million values. Nothing half-read is ever answered: an invalid QVariant and
// the error instead.
class BinaryPropertyList {
public:
    static bool looksBinary(const QByteArray &data);
    static QVariant fromData(const QByteArray &data, Error *error = nullptr);
    // Empty when the value holds something the binary form cannot carry.
    static QByteArray toData(const QVariant &value, Error *error = nullptr);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PropertyListUid)
