#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The text for a localisation key from the main bundle's strings table "Localizable.strings"; the key
// itself when the table has no such entry.
//
// The table is in the strings-file form: lines of "KEY" = "Text"; with /* */ and // comments and the
// escapes \" \\ \n \t \r and \UXXXX inside the quotes.
QString localized(const QString &key);

// The text for the key from another strings table of the main bundle ("<table>.strings").
QString localized(const QString &key, const QString &table);

// Reads a strings table. A syntax error is logged and ends reading; the entries before it are kept.
QHash<QString, QString> readStringsTable(const QString &path);

} // namespace platform
