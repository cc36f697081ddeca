/*
 * Holds an annotation's element as text: parsing passes control to the capture, whose callback
 * stores the markup.
 */
#include "Document/RKPreservedAnnotation.h"

RKPreservedAnnotation::RKPreservedAnnotation(const QString &storedClassName)
    : mStoredClassName(storedClassName)
{
}

QString RKPreservedAnnotation::className() const
{
    return QStringLiteral("RKPreservedAnnotation");
}

bool RKPreservedAnnotation::isKindOfClass(const QString &className) const
{
    return className == RKPreservedAnnotation::className();
}

void RKPreservedAnnotation::startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent)
{
    mCapture.begin(parser, parent, [this](const QString &markup) {
        // Markup that isKeepable turns down is stored as an empty string, not in part.
        mMarkup = RKMarkupCapture::isKeepable(markup) ? markup : QString();
    });
}
