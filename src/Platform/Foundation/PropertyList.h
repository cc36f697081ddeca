#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

// Property lists in the XML property-list 1.0 form: QVariantMap <-> dict (keys written sorted),
// QVariantList/QStringList <-> array, QString <-> string, bool <-> true/false, integers <-> integer
// (read back as int when the value fits, else qint64, quint64 beyond that), double/float <-> real
// (written with the shortest text that reads back exactly), QDateTime <-> date (ISO 8601 in UTC, whole
// seconds, "Z"), QByteArray <-> data (base64).
//
// Reading answers an invalid QVariant and fills the error when the text is not a complete, well-formed
// property list; nothing half-read is ever answered. Writing refuses values it cannot represent
// (other types, texts with characters XML cannot carry) rather than writing something unreadable.
class PropertyList {
public:
    static QVariant fromData(const QByteArray &data, Error *error = nullptr);
    static QByteArray toData(const QVariant &value, Error *error = nullptr);

    static QVariant readFile(const QString &path, Error *error = nullptr);
    // Replaces the file atomically: readers see either the old or the new list, never part of one.
    [[nodiscard]] static bool writeFile(const QVariant &value, const QString &path, Error *error = nullptr);
};

inline const QString kPropertyListErrorDomain = QStringLiteral("PropertyListError");

enum PropertyListErrorCode : qint64 {
    kPropertyListMalformed = 1,   // not XML, not a property list, or cut short
    kPropertyListUnsupported = 2, // a value that has no property-list form
    kPropertyListReadFailed = 3,  // the file could not be opened or read
    kPropertyListWriteFailed = 4, // the file could not be written
};

} // namespace platform
