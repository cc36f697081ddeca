/*
 * Turns property values into XML attribute text and back, one pair of functions for each form.
 * Writing fetches a value through valueOf by its table key, lets the form make the text and sets
 * it as an attribute; reading goes the other way and returns a map by defaults key. The small
 * helpers at the top do the single conversions, and the forms combine them, so that several forms
 * can share a writer and still read the text back as different types. Neither direction changes
 * the table of entries.
 */
#include "Engine/DrawableObjects/RKStoredProperties.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"

#include <charconv>

namespace {

QString wholeText(const QVariant &value)
{
    return QString::number(value.toLongLong());
}

// The value is narrowed to float before it is formatted, so digits beyond float precision never
// reach the document: 16777217 goes in as 16777216.
QString numberText(const QVariant &value)
{
    return RKDrawableObject::floatString(float(value.toDouble()));
}

QString flagText(const QVariant &value)
{
    return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
}

QString colourText(const QVariant &value)
{
    return RKCommonStyles::colorString(RKCommonStyles::colorFromVariant(value));
}

QString plainText(const QVariant &value)
{
    return value.toString();
}

// The decimal separator is a point whatever the locale, and there are six decimals: 1.5 gives
// 1.500000, while 0.0000001 is lost as 0.000000.
QString fixedText(const QVariant &value)
{
    return QString::asprintf("%f", value.toDouble());
}

QString exactText(const QVariant &value)
{
    return QVariant(value.toDouble()).toString();
}

// Only a string variant passes through untouched; another type, an int included, is taken as a
// number of float precision.
QString numberOrTextText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    return RKDrawableObject::floatString(value.toFloat());
}

// A missing attribute yields one shared empty string, so the readers below need no test for
// presence. A found one is returned by reference into the attributes and must not outlive them.
const QString &textOf(const platform::XmlAttributes &attributes, const QString &attribute)
{
    static const QString none;
    const auto found = attributes.constFind(attribute);
    return found == attributes.constEnd() ? none : *found;
}

qint64 whole(const platform::XmlAttributes &attributes, const QString &attribute)
{
    return RKDrawableObject::integerValue(textOf(attributes, attribute));
}

double numberOf(const platform::XmlAttributes &attributes, const QString &attribute)
{
    return RKDrawableObject::floatValue(textOf(attributes, attribute));
}

bool lenient(const platform::XmlAttributes &attributes, const QString &attribute)
{
    return RKDrawableObject::boolValue(textOf(attributes, attribute));
}

} // namespace

namespace RKStoredForms {

// What QString::toFloat reads. The shadow values are stored as plain decimals ("%f"), which are read
// here without the locale machinery; anything else goes through toFloat.
float storedFloat(const QString &text)
{
    // The size of the stack buffer that from_chars reads, as it takes char and not 16-bit
    // characters. Longer text skips the quick way and goes to toFloat.
    constexpr qsizetype kLongest = 24;
    const qsizetype length = text.size();
    if (length > 0 && length <= kLongest) {
        char ascii[kLongest];
        // Digits, one point and a minus in first place are plain. 3.500000 passes; 1e5 or a
        // leading space ends the loop and leaves the text to toFloat, and digit rules out a lone
        // minus or point.
        bool plain = true, point = false, digit = false;
        for (qsizetype i = 0; i < length && plain; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c >= u'0' && c <= u'9')
                digit = true;
            else if (c == u'.' && !point)
                point = true;
            else if (!(c == u'-' && i == 0))
                plain = false;
            ascii[i] = char(c);
        }
        double value = 0.0;
        if (plain && digit) {
            // The parse has to reach the end of the text, or a number read only in part would pass
            // for the whole one.
            const auto [end, error] = std::from_chars(ascii, ascii + length, value);
            if (error == std::errc() && end == ascii + length)
                return float(value);
        }
    }
    return text.toFloat();
}

// The readers must stay lambdas without captures, because a form holds plain function pointers.
const RKStoredForm integer{
    wholeText, [](const platform::XmlAttributes &a, const QString &n) { return QVariant(whole(a, n)); }};
const RKStoredForm smallInteger{
    wholeText, [](const platform::XmlAttributes &a, const QString &n) { return QVariant(int(whole(a, n))); }};
const RKStoredForm integerReadAsNumber{wholeText, [](const platform::XmlAttributes &a, const QString &n) {
                                           return QVariant(qint64(numberOf(a, n)));
                                       }};
const RKStoredForm number{
    numberText, [](const platform::XmlAttributes &a, const QString &n) { return QVariant(numberOf(a, n)); }};
const RKStoredForm floatNumber{numberText, [](const platform::XmlAttributes &a, const QString &n) {
                                   return QVariant(float(numberOf(a, n)));
                               }};
// The writer keeps a fraction that this reader drops: 2.5 is stored as such and comes back as 2.0.
const RKStoredForm numberReadWhole{numberText, [](const platform::XmlAttributes &a, const QString &n) {
                                       return QVariant(double(whole(a, n)));
                                   }};
const RKStoredForm numberReadWholeAsFloat{numberText, [](const platform::XmlAttributes &a, const QString &n) {
                                              return QVariant(float(whole(a, n)));
                                          }};
const RKStoredForm fixed{fixedText, [](const platform::XmlAttributes &a, const QString &n) {
                             return QVariant(storedFloat(textOf(a, n)));
                         }};
const RKStoredForm fixedReadAsNumber{
    fixedText, [](const platform::XmlAttributes &a, const QString &n) { return QVariant(numberOf(a, n)); }};
const RKStoredForm exactNumber{exactText, [](const platform::XmlAttributes &a, const QString &n) {
                                   return QVariant(textOf(a, n).trimmed().toDouble());
                               }};
const RKStoredForm numberOrText{numberOrTextText, [](const platform::XmlAttributes &a, const QString &n) {
                                    return QVariant(textOf(a, n));
                                }};
// Compares the number with its fraction, so 0.5 is on here, while flagReadWholeAsBool sees only
// the 0 before the point.
const RKStoredForm flag{flagText, [](const platform::XmlAttributes &a, const QString &n) {
                            return QVariant(numberOf(a, n) != 0.0);
                        }};
// toInt needs the entire text to be a whole number and gives 0 otherwise, so 1.0 reads as off.
// False counts as unset, but that matters only for an entry with writeWhenSet; without it a 0 is
// written.
const RKStoredForm flagWhenOn{
    flagText,
    [](const platform::XmlAttributes &a, const QString &n) { return QVariant(textOf(a, n).toInt() != 0); },
    [](const QVariant &value) { return value.toBool(); }};
const RKStoredForm flagReadWhole{
    flagText, [](const platform::XmlAttributes &a, const QString &n) { return QVariant(whole(a, n)); }};
const RKStoredForm flagReadWholeAsBool{
    flagText, [](const platform::XmlAttributes &a, const QString &n) { return QVariant(whole(a, n) != 0); }};
const RKStoredForm flagReadLeniently{
    flagText, [](const platform::XmlAttributes &a, const QString &n) { return QVariant(lenient(a, n)); }};
const RKStoredForm flagReadLenientlyAsNumber{
    flagText,
    [](const platform::XmlAttributes &a, const QString &n) { return QVariant(int(lenient(a, n))); }};
const RKStoredForm colour{
    colourText,
    [](const platform::XmlAttributes &a, const QString &n) {
        return QVariant::fromValue(RKCommonStyles::colorFromAttribute(a, n));
    },
    [](const QVariant &value) { return RKCommonStyles::colorFromVariant(value).has_value(); }};
// Keep this below colour: its read pointer is copied here, and the objects of one source file are
// initialised in the order they are defined.
const RKStoredForm colourOrBlack{
    [](const QVariant &value) {
        return RKCommonStyles::colorString(
            RKCommonStyles::colorFromVariant(value).value_or(platform::Color::blackColor()));
    },
    colour.read};
const RKStoredForm text{
    plainText, [](const platform::XmlAttributes &a, const QString &n) { return QVariant(textOf(a, n)); }};

} // namespace RKStoredForms

void RKStoredProperties::writeAttributes(RKXmlWriter &writer, const ValueOf &valueOf,
                                         const QString &block) const
{
    for (const Stored &stored : mStored) {
        if (stored.block != block)
            continue;
        const QVariant value = valueOf(stored.key);
        // An entry without writeWhenSet is written even when its value is unset, with the text its
        // form makes of an invalid variant; flagText gives 0.
        const bool set = stored.form.isSet ? stored.form.isSet(value) : value.isValid();
        if (!stored.writeWhenSet || set)
            writer.setStringAttribute(stored.attribute, stored.form.write(value));
    }
}

// The attributes have to be set between start and end. The element is written even if none of its
// entries is.
void RKStoredProperties::writeBlock(RKXmlWriter &writer, const ValueOf &valueOf, const QString &block) const
{
    writer.startElement(block);
    writeAttributes(writer, valueOf, block);
    writer.endElement();
}

QVariantMap RKStoredProperties::readAttributes(const platform::XmlAttributes &attributes,
                                               const QString &block) const
{
    QVariantMap values;
    for (const Stored &stored : mStored) {
        // Without readWhenPresent a missing attribute still gets a value, the one its form makes
        // of empty text, and that value goes to the kind like a stored one.
        if (stored.block != block || (stored.readWhenPresent && !attributes.contains(stored.attribute)))
            continue;
        values.insert(stored.defaultsKey, stored.form.read(attributes, stored.attribute));
    }
    return values;
}
