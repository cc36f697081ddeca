/*
 * Converts styled text to RTF and back for the annotations built on RKTextCarrying, and announces
 * font size changes. The template calls these helpers from textAsRTF, readTextRTF and
 * changeFontSize, which keeps the RTF and notification code out of the header.
 */
#include "Engine/DrawableObjects/RKTextCarrying.h"

#include "Engine/DrawableObjects/AttributedStringData.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTextCarrying, "ravik.annotation.text")

namespace RKTextCarryingSupport {

QString rtfOfText(const RKTextAttributes &attributes, const QString &text)
{
    const platform::AttributedString attributed = attributes.attributedStringForText(text);
    return QString::fromUtf8(AttributedStringData::alphaSupportRTFFromRange(
        attributed, platform::TextRange{0, attributed.length()}));
}

std::optional<platform::AttributedString> readRTF(const QString &data, const char *kind)
{
    auto attributed = AttributedStringData::initWithAlphaSupportRTF(data.toUtf8());
    if (!attributed)
        qCWarning(lcTextCarrying) << "The stored text of a" << kind << "could not be read as RTF";
    // The empty result is passed on after the warning; readTextRTF then leaves the style as it
    // was, and its caller decides what text to keep.
    return attributed;
}

void postFontSizeChange(const RKDrawableObject *annotation, double fontSize)
{
    platform::NotificationCenter::defaultCenter().post(kAnnotationPropertyChangedFromModalNotification,
                                                       annotation, {{kFontSizeKey, float(fontSize)}});
}

} // namespace RKTextCarryingSupport
