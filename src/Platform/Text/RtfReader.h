#pragma once

#include "Platform/Text/AttributedString.h"

#include <QByteArray>
#include <QVariantMap>

#include <optional>

namespace platform {

// Reads RTF into an attributed string: what RtfWriter writes comes back unchanged, and the simple styled
// text of other writers is read too (fonts, sizes, bold, italic, underline, strike-through, outline,
// colours, alignment, Unicode and code-page characters). Unknown control words and destinations are skipped.
class RtfReader {
public:
    // nullopt when the data is not RTF. RTF that ends early (missing closing braces) gives the text read up
    // to its end. documentAttributes, when given, is cleared: no document attributes are read.
    static std::optional<AttributedString> read(const QByteArray &data,
                                                QVariantMap *documentAttributes = nullptr);
};

} // namespace platform
