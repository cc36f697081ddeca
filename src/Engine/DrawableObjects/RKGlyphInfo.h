#pragma once

#include <QRectF>

#include <cstdint>
#include <memory>

// One laid-out character: its glyph, where the glyph begins on its base path (origin) with the glyph's
// size, the path's direction there, and its line. Every field is zero in a new record.
class RKGlyphInfo {
public:
    static std::shared_ptr<RKGlyphInfo> glyphInfo();
    // A record with every field of info; zero fields for a null info.
    static std::shared_ptr<RKGlyphInfo> glyphInfoFromGlyphInfo(const std::shared_ptr<RKGlyphInfo> &info);

    uint64_t charIndex() const { return mCharIndex; }
    void setCharIndex(uint64_t charIndex) { mCharIndex = charIndex; }
    uint32_t glyph() const { return mGlyph; }
    void setGlyph(uint32_t glyph) { mGlyph = glyph; }
    QRectF glyphRect() const { return mGlyphRect; }
    void setGlyphRect(const QRectF &glyphRect) { mGlyphRect = glyphRect; }
    double angle() const { return mAngle; }
    void setAngle(double angle) { mAngle = angle; }
    uint64_t lineNumber() const { return mLineNumber; }
    void setLineNumber(uint64_t lineNumber) { mLineNumber = lineNumber; }

private:
    uint64_t mCharIndex = 0;
    uint32_t mGlyph = 0;
    QRectF mGlyphRect;
    double mAngle = 0.0;
    uint64_t mLineNumber = 0;
};
