#include "UI/HyperLink.h"

#include "Platform/Graphics/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace Hyperlink {

void addHyperLink(platform::AttributedString &string, const HyperLink &link)
{
    const QColor blue = QGuiApplication::palette().color(QPalette::Link);
    string.addAttributes(
        {{platform::kLinkAttributeName, link.urlString()},
         {platform::kForegroundColorAttributeName, QVariant::fromValue(platform::Color::fromQColor(blue))},
         {platform::kUnderlineStyleAttributeName, int(platform::UnderlineStyleSingle)}},
        link.range());
}

} // namespace Hyperlink
