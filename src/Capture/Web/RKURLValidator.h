#pragma once

#include <QString>
#include <QUrl>

// Whether typed text is an address to load or words to search for, and the address made of it.
class RKURLValidator {
public:
    // Text that begins with https:// or ftp://, holds "www." or has a dot between two characters.
    static bool isValidURL(const QString &text);
    // Text without a colon gets "http://"; "http:" followed by one slash or none gets the missing ones.
    static QString getRedirectURLString(const QString &text);
};

// The search engines of the address field: 0 Google, 1 Yahoo!, 2 Bing (any other type is Google).
namespace RKSearchEngines {

QString engineName(int type);
// The search address for the words; the whole text is one form-encoded query value, so "&", "#", "%"
// and "+" in it reach the engine as typed.
QUrl searchURL(int type, const QString &text);
// The scheme and host searches go to; a test points them at a server of its own.
QString engineBase(int type);

} // namespace RKSearchEngines
