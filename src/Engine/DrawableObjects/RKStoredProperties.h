#pragma once

#include "Platform/Foundation/XmlAttributes.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <vector>

class RKXmlWriter;

// How a stored value becomes the text of its XML attribute, and what reading makes of that text: a value
// in the form the kind's style dictionary takes. Kinds have always written and read the same property in
// different forms (a width read back as a whole number by one kind and as a fraction by another), and
// documents keep those forms, so each stored property names its own.
struct RKStoredForm {
    QString (*write)(const QVariant &value);
    QVariant (*read)(const platform::XmlAttributes &attributes, const QString &attribute);
    // Whether a value is set, for the properties written only then; none: any valid value is.
    bool (*isSet)(const QVariant &value) = nullptr;
};

namespace RKStoredForms {

// What QString::toFloat reads of a stored number; plain decimals are read without the locale machinery.
float storedFloat(const QString &text);

// Decimal whole numbers, read back as 64-bit numbers.
extern const RKStoredForm integer;
// Decimal whole numbers, read back as numbers of int size.
extern const RKStoredForm smallInteger;
// Decimal whole numbers, read back as the number the text begins with, cut to a whole 64-bit number.
extern const RKStoredForm integerReadAsNumber;
// The shortest text a float keeps its value in, read back as a double of float precision.
extern const RKStoredForm number;
// As number, read back as a float.
extern const RKStoredForm floatNumber;
// As number, read back as the whole number that begins the text, as a double.
extern const RKStoredForm numberReadWhole;
// As number, read back as the whole number that begins the text, as a float.
extern const RKStoredForm numberReadWholeAsFloat;
// Six decimals ("%f"), read back as a float.
extern const RKStoredForm fixed;
// As fixed, read back as a double of float precision.
extern const RKStoredForm fixedReadAsNumber;
// Every digit the number has, read back exactly as a double.
extern const RKStoredForm exactNumber;
// A number text kept as it is, or the shortest text a float keeps a number in; read back as the text.
extern const RKStoredForm numberOrText;
// "1" or "0", read back as true when the text is a number other than 0.
extern const RKStoredForm flag;
// "1", written only while on; read back as true when the text is a whole number other than 0.
extern const RKStoredForm flagWhenOn;
// "1" or "0", read back as the whole number that begins the text.
extern const RKStoredForm flagReadWhole;
// "1" or "0", read back as true when the whole number that begins the text is not 0.
extern const RKStoredForm flagReadWholeAsBool;
// "1" or "0", read back as true for a text that starts with Y, T or a digit other than 0.
extern const RKStoredForm flagReadLeniently;
// "1" or "0", read back as 1 or 0 for a text that starts with Y, T or a digit other than 0.
extern const RKStoredForm flagReadLenientlyAsNumber;
// The colour's components; none is written as transparent black, which a missing attribute reads as.
extern const RKStoredForm colour;
// As colour, with none written as opaque black.
extern const RKStoredForm colourOrBlack;
// The text itself.
extern const RKStoredForm text;

} // namespace RKStoredForms

// The properties a kind stores in its documents, each described once: the key of the property in the
// kind's property table (its own or its base's), the XML attribute that holds it, the key of the style
// dictionaries (the stored defaults, the panels' dictionaries and what reading hands to the kind), its
// form, and the element it is an attribute of: the annotation's property element, or a style block
// inside it (the shadow).
class RKStoredProperties {
public:
    struct Stored {
        QString key;
        QString attribute;
        QString defaultsKey;
        RKStoredForm form;
        // The style block element; none for the property element.
        QString block = {};
        // Reading leaves the value out when the attribute is missing, so the kind keeps its own.
        bool readWhenPresent = false;
        // Writing leaves the attribute out while the value is unset (a colour that is none, an entry a
        // dictionary lacks).
        bool writeWhenSet = false;
    };

    // The value of a property by its table key.
    using ValueOf = std::function<QVariant(const QString &key)>;

    RKStoredProperties() = default;
    RKStoredProperties(std::initializer_list<Stored> stored) : mStored(stored) {}

    // Sets the attributes of the element being written, those of the block or of the property element.
    void writeAttributes(RKXmlWriter &writer, const ValueOf &valueOf, const QString &block = {}) const;
    // Writes the block as an element of its own with its attributes.
    void writeBlock(RKXmlWriter &writer, const ValueOf &valueOf, const QString &block) const;
    // The values read from the attributes of the block or of the property element, by defaults key.
    QVariantMap readAttributes(const platform::XmlAttributes &attributes, const QString &block = {}) const;

    const std::vector<Stored> &entries() const { return mStored; }
    bool isEmpty() const { return mStored.empty(); }

private:
    std::vector<Stored> mStored;
};
