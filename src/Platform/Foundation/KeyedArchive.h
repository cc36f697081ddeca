#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace platform {

// Keyed archives: a binary property list whose "$top" names the root among "$objects". Only the two
// roots the program exchanges are read and written: a single data object (what a phone sends as a
// picture) and a list of strings (the remembered peers). Any other class at the root is refused, so a
// hostile archive can never make the program build objects it did not ask for.
class KeyedArchive {
public:
    static QByteArray archivedData(const QByteArray &data);
    static QByteArray archivedStringList(const QStringList &strings);

    static std::optional<QByteArray> dataFromArchive(const QByteArray &archive, Error *error = nullptr);
    static std::optional<QStringList> stringListFromArchive(const QByteArray &archive,
                                                            Error *error = nullptr);
};

inline const QString kKeyedArchiveErrorDomain = QStringLiteral("KeyedArchiveError");

} // namespace platform
