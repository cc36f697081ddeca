#pragma once

#include <QRegularExpression>
#include <QStringView>
#include <QXmlStreamReader>

// What a strict XML reader accepts, for the tests and fuzzing harnesses to hold our reader and writer
// against: Qt's reader with its namespace checks (every prefix declared), and names held to the XML name
// rules, which Qt's reader takes loosely for attributes. Qt's reader holds element names to the rules
// before XML 1.0's fifth edition and this file to the fifth edition's: what the program saves satisfies
// both, so that every reader, old rules or new, reads it.
namespace strictxml {

// The XML name production, written out from the standard's character classes.
inline bool isName(QStringView name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[:A-Z_a-z\\x{C0}-\\x{D6}\\x{D8}-\\x{F6}\\x{F8}-\\x{2FF}\\x{370}-\\x{37D}\\x{37F}-\\x{1FFF}"
        "\\x{200C}-\\x{200D}\\x{2070}-\\x{218F}\\x{2C00}-\\x{2FEF}\\x{3001}-\\x{D7FF}\\x{F900}-\\x{FDCF}"
        "\\x{FDF0}-\\x{FFFD}\\x{10000}-\\x{EFFFF}]"
        "[-.0-9\\x{B7}\\x{300}-\\x{36F}\\x{203F}-\\x{2040}:A-Z_a-z\\x{C0}-\\x{D6}\\x{D8}-\\x{F6}\\x{F8}-\\x{"
        "2FF}"
        "\\x{370}-\\x{37D}\\x{37F}-\\x{1FFF}\\x{200C}-\\x{200D}\\x{2070}-\\x{218F}\\x{2C00}-\\x{2FEF}"
        "\\x{3001}-\\x{D7FF}\\x{F900}-\\x{FDCF}\\x{FDF0}-\\x{FFFD}\\x{10000}-\\x{EFFFF}]*$"));
    return pattern.match(name).hasMatch();
}

// A reader set up to check namespaces; the caller reads it token by token.
inline void configure(QXmlStreamReader &reader)
{
    reader.setNamespaceProcessing(true);
}

// The names of the current start element and its attributes all follow the rules.
inline bool namesAreValid(const QXmlStreamReader &reader)
{
    if (!isName(reader.qualifiedName()))
        return false;
    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
        if (!isName(attribute.qualifiedName()))
            return false;
    }
    return true;
}

// Well-formed and namespace-well-formed, names by the rules.
inline bool isWellFormed(const QByteArray &xml)
{
    if (xml.contains('\0'))
        return false;
    QXmlStreamReader reader(xml);
    configure(reader);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && !namesAreValid(reader))
            return false;
    }
    return !reader.hasError();
}

} // namespace strictxml
