#pragma once

#include "Platform/Graphics/Color.h"

#include <QString>

// The colour string stored in documents and settings: red, green, blue and alpha separated by single
// blanks, each in printf's "%g" form ("1 0 0 1" is opaque red).
namespace StringConvertor {

// The colour's components after expressing it in RGB.
QString stringValue(const platform::Color &color);
// A calibrated RGB colour of the string's numbers in order. Missing colour components read as 0 and a
// missing alpha as 1, so "1 0 0" is opaque red.
platform::Color colorWithString(const QString &string);

} // namespace StringConvertor
