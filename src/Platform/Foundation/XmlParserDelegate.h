#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/XmlAttributes.h"

#include <QString>

namespace platform {

class XmlParser;

// Receives the events of an XmlParser. Every hook does nothing unless overridden.
class XmlParserDelegate {
public:
    virtual ~XmlParserDelegate() = default;

    virtual void didStartDocument(XmlParser &) {}
    virtual void didEndDocument(XmlParser &) {}
    virtual void didStartElement(XmlParser &, const QString & /*name*/, const XmlAttributes &) {}
    // Text between tags, possibly in several pieces; blanks between elements included.
    virtual void foundCharacters(XmlParser &, const QString &) {}
    virtual void didEndElement(XmlParser &, const QString & /*name*/) {}
    // Called once when parsing stops on an error or an abort; the parser's error says which.
    virtual void parseErrorOccurred(XmlParser &, const Error &) {}
};

} // namespace platform
