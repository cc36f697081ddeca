#pragma once

#include "Platform/Text/AttributedString.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// Annotation text as stored in documents: RTF followed by an alpha trailer, because RTF colour tables hold
// no alpha. The trailer is "alpha{" then one "length:alpha," entry per run of the foreground colour, then
// "}".
namespace AttributedStringData {

inline const QString kRTFAlphaDefinition = QStringLiteral("alpha");

// The RTF of range followed by the trailer, which lists the colour runs of the whole text.
QByteArray alphaSupportRTFFromRange(const platform::AttributedString &text, platform::TextRange range,
                                    const QVariantMap &documentAttributes = {});

// Reads such data; data without a trailer reads as plain RTF. nullopt when the RTF cannot be read.
std::optional<platform::AttributedString> initWithAlphaSupportRTF(const QByteArray &data,
                                                                  QVariantMap *documentAttributes = nullptr);

} // namespace AttributedStringData
