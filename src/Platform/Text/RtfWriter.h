#pragma once

#include "Platform/Text/AttributedString.h"

#include <QByteArray>
#include <QVariantMap>

namespace platform {

// Writes attributed strings as plain RTF 1.x: a font table, a colour table, character formatting in one
// group per run (font, size in half points, bold, italic, underline, strike-through, outline, colours),
// paragraph alignment, and every character outside printable ASCII as a Unicode escape, so the output is
// ASCII whatever the text holds.
class RtfWriter {
public:
    // RTF of the characters of range. No document attributes are written; the parameter mirrors the reader.
    static QByteArray rtfFromRange(const AttributedString &text, TextRange range,
                                   const QVariantMap &documentAttributes = {});
};

} // namespace platform
