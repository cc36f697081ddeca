#pragma once

#include "Platform/Text/AttributedString.h"

#include <QString>

// A link: the address and the characters of the text it covers.
class HyperLink {
public:
    HyperLink(const QString &urlString, platform::TextRange urlRange)
        : mUrlString(urlString), mUrlRange(urlRange)
    {
    }

    const QString &urlString() const { return mUrlString; }
    platform::TextRange range() const { return mUrlRange; }

private:
    QString mUrlString;
    platform::TextRange mUrlRange;
};

namespace Hyperlink {

// Makes the link's characters a link: the link attribute, the desktop's link blue and a single underline.
void addHyperLink(platform::AttributedString &string, const HyperLink &link);

} // namespace Hyperlink
