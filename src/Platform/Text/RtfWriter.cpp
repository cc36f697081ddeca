#include "Platform/Text/RtfWriter.h"

#include "Platform/Graphics/Color.h"

#include <QFont>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb &other) const = default;
};

int component(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

std::optional<Rgb> rgbOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<Color>())
        return std::nullopt;
    const Color color = value.value<Color>();
    return Rgb{component(color.redComponent()), component(color.greenComponent()),
               component(color.blueComponent())};
}

// Escapes a string for RTF text: printable ASCII stays, RTF's own characters are escaped and everything else
// becomes \uN with a question mark for readers that do not know Unicode. Surrogate pairs are written as
// their two code units, as RTF's 16-bit \u parameter requires.
void appendEscaped(QByteArray &out, QStringView text, bool inFontTable = false)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (unit == u'\n' && !inFontTable) {
            out += "\\par\n";
        } else if (unit == u'\t' && !inFontTable) {
            out += "\\tab ";
        } else if (unit == 0x2028 && !inFontTable) {
            out += "\\line ";
        } else if (unit >= 0x20 && unit < 0x7f && !(inFontTable && unit == u';')) {
            out += char(unit);
        } else {
            out += "\\u";
            out += QByteArray::number(static_cast<int>(static_cast<int16_t>(unit)));
            out += '?';
        }
    }
}

class Writer {
public:
    explicit Writer(const AttributedString &text) : mText(text) {}

    QByteArray write()
    {
        collectTables();
        QByteArray body;
        writeBody(body);

        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\n";
        if (!mFonts.isEmpty()) {
            out += "{\\fonttbl";
            for (qsizetype i = 0; i < mFonts.size(); ++i) {
                out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
                appendEscaped(out, mFonts[i], true);
                out += ";}";
            }
            out += "}\n";
        }
        if (!mColors.isEmpty()) {
            // Entry 0 is left empty: \cf0 is the reader's default colour.
            out += "{\\colortbl;";
            for (const Rgb &rgb : mColors) {
                out += "\\red" + QByteArray::number(rgb.red) + "\\green" + QByteArray::number(rgb.green) +
                       "\\blue" + QByteArray::number(rgb.blue) + ';';
            }
            out += "}\n";
        }
        out += body;
        out += '}';
        return out;
    }

private:
    int colorIndex(const QVariant &value)
    {
        const auto rgb = rgbOf(value);
        if (!rgb)
            return 0;
        qsizetype index = mColors.indexOf(*rgb);
        if (index < 0) {
            mColors.append(*rgb);
            index = mColors.size() - 1;
        }
        return static_cast<int>(index + 1);
    }

    void collectTables()
    {
        for (const AttributedString::Run &run : mText.runs()) {
            const QVariant font = run.attributes.value(kFontAttributeName);
            if (font.metaType() == QMetaType::fromType<QFont>()) {
                const QString family = font.value<QFont>().family();
                if (!mFonts.contains(family))
                    mFonts.append(family);
            }
            for (const QString &name : {kForegroundColorAttributeName, kUnderlineColorAttributeName,
                                        kStrikethroughColorAttributeName, kStrokeColorAttributeName})
                colorIndex(run.attributes.value(name));
        }
    }

    QByteArray characterFormatting(const QVariantMap &attributes)
    {
        QByteArray out;
        const QVariant fontValue = attributes.value(kFontAttributeName);
        if (fontValue.metaType() == QMetaType::fromType<QFont>()) {
            const QFont font = fontValue.value<QFont>();
            out += "\\f" + QByteArray::number(mFonts.indexOf(font.family()));
            const double pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
            out += "\\fs" + QByteArray::number(std::max<long>(1, std::lround(pointSize * 2.0)));
            if (font.bold())
                out += "\\b";
            if (font.italic())
                out += "\\i";
        }
        if (const int color = colorIndex(attributes.value(kForegroundColorAttributeName)))
            out += "\\cf" + QByteArray::number(color);
        switch (attributes.value(kUnderlineStyleAttributeName).toInt()) {
        case UnderlineStyleNone:
            break;
        case UnderlineStyleThick:
            out += "\\ulth";
            break;
        case UnderlineStyleDouble:
            out += "\\uldb";
            break;
        default:
            out += "\\ul";
            break;
        }
        if (const int color = colorIndex(attributes.value(kUnderlineColorAttributeName)))
            out += "\\ulc" + QByteArray::number(color);
        const int strike = attributes.value(kStrikethroughStyleAttributeName).toInt();
        if (strike == UnderlineStyleDouble)
            out += "\\striked1";
        else if (strike != UnderlineStyleNone)
            out += "\\strike";
        if (const int color = colorIndex(attributes.value(kStrikethroughColorAttributeName)))
            out += "\\strikec" + QByteArray::number(color);
        // Stroke widths in twentieths, so common fractional widths survive.
        const double strokeWidth = attributes.value(kStrokeWidthAttributeName).toDouble();
        if (strokeWidth != 0.0 && std::isfinite(strokeWidth) && std::abs(strokeWidth) < 1e6)
            out += "\\outl\\strokewidth" + QByteArray::number(std::lround(strokeWidth * 20.0));
        if (const int color = colorIndex(attributes.value(kStrokeColorAttributeName)))
            out += "\\strokec" + QByteArray::number(color);
        return out;
    }

    static QByteArray paragraphFormatting(const QVariant &style)
    {
        if (style.metaType() != QMetaType::fromType<ParagraphStyle>())
            return "\\pard ";
        switch (style.value<ParagraphStyle>().alignment) {
        case TextAlignment::Left:
            return "\\pard\\ql ";
        case TextAlignment::Right:
            return "\\pard\\qr ";
        case TextAlignment::Center:
            return "\\pard\\qc ";
        case TextAlignment::Justified:
            return "\\pard\\qj ";
        case TextAlignment::Natural:
            break;
        }
        return "\\pard\\qnatural ";
    }

    // One group per run piece, split after each line break so that the paragraph formatting, written
    // outside the groups, is in force at each \par. A paragraph takes the style of its first character.
    void writeBody(QByteArray &out)
    {
        const QString &string = mText.string();
        QByteArray currentParagraph = "\\pard ";
        bool paragraphStart = true;
        for (const AttributedString::Run &run : mText.runs()) {
            const QByteArray formatting = characterFormatting(run.attributes);
            qsizetype start = run.range.location;
            while (start < run.range.end()) {
                if (paragraphStart) {
                    const QByteArray paragraph =
                        paragraphFormatting(run.attributes.value(kParagraphStyleAttributeName));
                    if (paragraph != currentParagraph) {
                        out += paragraph;
                        currentParagraph = paragraph;
                    }
                }
                const qsizetype newline = string.indexOf(QLatin1Char('\n'), start);
                const qsizetype end =
                    newline >= 0 && newline < run.range.end() ? newline + 1 : run.range.end();
                out += '{';
                if (!formatting.isEmpty())
                    out += formatting + ' ';
                appendEscaped(out, QStringView(string).mid(start, end - start));
                out += '}';
                paragraphStart = string[end - 1] == QLatin1Char('\n');
                start = end;
            }
        }
    }

    const AttributedString &mText;
    QStringList mFonts;
    QList<Rgb> mColors;
};

} // namespace

QByteArray RtfWriter::rtfFromRange(const AttributedString &text, TextRange range, const QVariantMap &)
{
    return Writer(text.attributedSubstring(range)).write();
}

} // namespace platform
