#include "Platform/Text/RtfReader.h"

#include "Platform/Graphics/Color.h"

#include <QFont>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>

Q_LOGGING_CATEGORY(lcRtf, "ravik.text.rtf")

namespace platform {

namespace {

// Windows-1252 in the range where it differs from Latin-1; 0 marks the unassigned bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QChar fromWindows1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && kCp1252High[byte - 0x80] != 0)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(byte);
}

// The code page of a font's character set, 0 when the document's code page applies.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

QByteArray codecName(int codePage)
{
    switch (codePage) {
    case 10000:
        return "macintosh";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

// Destinations whose content is never text of the document.
const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> names = {
        "info",
        "stylesheet",
        "pict",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "fldinst",
        "object",
        "objdata",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "filetbl",
        "pn",
        "bkmkstart",
        "bkmkend",
        "annotation",
        "atnid",
        "atnauthor",
        "xe",
        "tc",
        "txe",
        "nonshppict",
        "shp",
        "shpinst",
        "userprops",
        "docvar",
        "template",
        "ftnsep",
        "ftnsepc",
        "aftnsep",
        "aftnsepc",
        "pgdsctbl",
        "protusertbl",
        "listpicture",
        "expandedcolortbl",
        "mmathPr",
        "wgrffmtfilter",
        "falt",
        "panose",
        "title",
        "author",
        "operator",
        "company",
        "comment",
        "subject",
        "keywords",
    };
    return names;
}

const QMap<QByteArray, char16_t> &specialCharacters()
{
    static const QMap<QByteArray, char16_t> characters = {
        {"par", u'\n'},        {"sect", u'\n'},     {"page", u'\n'},     {"row", u'\n'},
        {"line", 0x2028},      {"tab", u'\t'},      {"cell", u'\t'},     {"emdash", 0x2014},
        {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
        {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},    {"ltrmark", 0x200E},
        {"rtlmark", 0x200F},
    };
    return characters;
}

enum class Destination { Text, FontTable, ColorTable, Skip };

struct CharacterState {
    int font = -1;      // -1: the document's default font
    int halfPoints = 0; // 0: not given
    bool bold = false;
    bool italic = false;
    int underline = UnderlineStyleNone;
    int underlineColor = 0;
    int strike = UnderlineStyleNone;
    int strikeColor = 0;
    int color = 0;
    int strokeWidth = 0; // twentieths of a point
    int strokeColor = 0;
    bool operator==(const CharacterState &other) const = default;
};

struct GroupState {
    Destination destination = Destination::Text;
    CharacterState characters;
    std::optional<TextAlignment> alignment;
    int unicodeSkip = 1;
};

class Parser {
public:
    explicit Parser(const QByteArray &data) : mData(data) {}

    std::optional<AttributedString> parse()
    {
        qsizetype start = 0;
        while (start < mData.size() && QChar::isSpace(static_cast<unsigned char>(mData[start])))
            ++start;
        if (!mData.mid(start, 5).startsWith("{\\rtf")) {
            qCWarning(lcRtf) << "not RTF data";
            return std::nullopt;
        }
        mPos = start;
        bool closed = false;
        while (mPos < mData.size() && !closed) {
            const char c = mData[mPos];
            if (c == '{') {
                ++mPos;
                openGroup();
            } else if (c == '}') {
                ++mPos;
                closed = closeGroup();
            } else if (c == '\\') {
                ++mPos;
                readControl();
            } else {
                ++mPos;
                if (c != '\r' && c != '\n' && c != '\0')
                    byteFromData(static_cast<unsigned char>(c), true);
            }
        }
        if (!closed)
            qCWarning(lcRtf) << "RTF ends inside a group; keeping the text read so far";
        finishParagraph(mLastAlignment);
        flush();
        return mResult;
    }

private:
    GroupState &top() { return mStack.last(); }

    // Groups nested deeper than this share the deepest state: enough for any real document, and hostile
    // input cannot grow the stack without bound.
    static constexpr qsizetype kMaximumDepth = 256;

    void openGroup()
    {
        mPendingSkip = 0;
        if (mStack.size() >= kMaximumDepth) {
            ++mExtraDepth;
            return;
        }
        mStack.append(mStack.isEmpty() ? GroupState{} : top());
    }

    // Answers true when the outermost group has closed.
    bool closeGroup()
    {
        mPendingSkip = 0;
        if (mExtraDepth > 0) {
            --mExtraDepth;
            return false;
        }
        if (mStack.isEmpty())
            return true;
        if (top().destination == Destination::FontTable && !mFontName.isEmpty())
            finishFontName();
        mStack.removeLast();
        return mStack.isEmpty();
    }

    void readControl()
    {
        if (mPos >= mData.size())
            return;
        const char c = mData[mPos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++mPos;
            readControlSymbol(c);
            return;
        }
        const qsizetype wordStart = mPos;
        while (mPos < mData.size() && mPos - wordStart < 32 &&
               std::isalpha(static_cast<unsigned char>(mData[mPos])))
            ++mPos;
        const QByteArray word = mData.mid(wordStart, mPos - wordStart);
        std::optional<qint64> parameter;
        bool negative = false;
        if (mPos < mData.size() && mData[mPos] == '-' && mPos + 1 < mData.size() &&
            std::isdigit(static_cast<unsigned char>(mData[mPos + 1]))) {
            negative = true;
            ++mPos;
        }
        qint64 value = 0;
        int digits = 0;
        while (mPos < mData.size() && std::isdigit(static_cast<unsigned char>(mData[mPos]))) {
            if (digits < 10)
                value = value * 10 + (mData[mPos] - '0');
            ++digits;
            ++mPos;
        }
        if (digits > 0)
            parameter = std::clamp<qint64>(negative ? -value : value, INT32_MIN, INT32_MAX);
        if (mPos < mData.size() && mData[mPos] == ' ')
            ++mPos;
        if (mStack.isEmpty())
            return;
        if (word == "bin") {
            // Binary data: skip its bytes, which may hold braces and backslashes.
            mPos += std::clamp<qint64>(parameter.value_or(0), 0, mData.size() - mPos);
            return;
        }
        if (mPendingSkip > 0 && word != "u") {
            --mPendingSkip;
            return;
        }
        controlWord(word, parameter);
    }

    void readControlSymbol(char c)
    {
        if (mStack.isEmpty())
            return;
        switch (c) {
        case '\'': {
            int byte = 0;
            int digits = 0;
            while (digits < 2 && mPos < mData.size() &&
                   std::isxdigit(static_cast<unsigned char>(mData[mPos]))) {
                byte = byte * 16 + QByteArray(1, mData[mPos]).toInt(nullptr, 16);
                ++digits;
                ++mPos;
            }
            if (digits == 2)
                byteFromData(static_cast<unsigned char>(byte), false);
            return;
        }
        case '*':
            top().destination = Destination::Skip;
            return;
        case '\\':
        case '{':
        case '}':
            characterFromData(QLatin1Char(c));
            return;
        case '~':
            characterFromData(QChar(0x00A0));
            return;
        case '-':
            characterFromData(QChar(0x00AD));
            return;
        case '_':
            characterFromData(QChar(0x2011));
            return;
        case '\n':
        case '\r':
            controlWord("par", std::nullopt);
            return;
        default:
            return;
        }
    }

    // A character of the data itself (not from \u): the fallback of a Unicode escape is dropped. Only a
    // semicolon written as itself ends a table entry.
    void characterFromData(QChar character, bool literal = false)
    {
        if (mPendingSkip > 0) {
            --mPendingSkip;
            return;
        }
        addCharacter(character, literal);
    }

    // A byte of text in the code page of the current font (or of the document). Bytes of a double-byte
    // character may arrive one by one; the decoder keeps the first until the second comes.
    void byteFromData(unsigned char byte, bool literal)
    {
        if (mPendingSkip > 0) {
            --mPendingSkip;
            return;
        }
        const int codePage = currentCodePage();
        if (codePage == 1252 || (byte < 0x80 && !mDecoderHoldsByte)) {
            addCharacter(fromWindows1252(byte), literal);
            return;
        }
        if (codePage != mDecoderPage) {
            mDecoder = QStringDecoder(codecName(codePage).constData());
            mDecoderPage = codePage;
        }
        if (!mDecoder.isValid()) {
            addCharacter(fromWindows1252(byte), literal);
            return;
        }
        const char raw = static_cast<char>(byte);
        const QString decoded = mDecoder.decode(QByteArrayView(&raw, 1));
        mDecoderHoldsByte = decoded.isEmpty();
        for (const QChar c : decoded)
            addCharacter(c, literal && decoded.size() == 1);
    }

    int currentCodePage() const
    {
        const GroupState &state = mStack.last();
        int fontCodePage = 0;
        if (state.destination == Destination::FontTable) {
            fontCodePage = mFontEntry.codePage;
        } else {
            const int number = state.characters.font >= 0 ? state.characters.font : mDefaultFont;
            const auto font = mFonts.constFind(number);
            if (font != mFonts.constEnd())
                fontCodePage = font->codePage;
        }
        return fontCodePage > 0 ? fontCodePage : mDocumentCodePage;
    }

    void addCharacter(QChar character, bool literal = false)
    {
        GroupState &state = top();
        switch (state.destination) {
        case Destination::Text:
            appendText(character);
            break;
        case Destination::FontTable:
            if (literal && character == QLatin1Char(';'))
                finishFontName();
            else
                mFontName += character;
            break;
        case Destination::ColorTable:
            if (literal && character == QLatin1Char(';'))
                finishColor();
            break;
        case Destination::Skip:
            break;
        }
    }

    void controlWord(const QByteArray &word, std::optional<qint64> parameter)
    {
        GroupState &state = top();
        const int value = static_cast<int>(parameter.value_or(1));
        const bool on = !parameter || *parameter != 0;

        if (word == "u") {
            if (!parameter)
                return;
            qint64 unit = *parameter;
            if (unit < 0)
                unit += 65536;
            addCharacter(QChar(static_cast<char16_t>(unit & 0xFFFF)));
            mPendingSkip = state.unicodeSkip;
            return;
        }
        if (word == "uc") {
            state.unicodeSkip = std::clamp(value, 0, 16);
            return;
        }
        if (state.destination == Destination::Skip)
            return;
        if (skippedDestinations().contains(word)) {
            state.destination = Destination::Skip;
            return;
        }
        if (word == "fonttbl") {
            state.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            state.destination = Destination::ColorTable;
            mColors.clear();
            return;
        }
        if (word == "deff") {
            mDefaultFont = value;
            return;
        }

        if (word == "ansicpg") {
            if (value > 0)
                mDocumentCodePage = value;
            return;
        }
        if (word == "mac" || word == "pc" || word == "pca") {
            mDocumentCodePage = word == "mac" ? 10000 : word == "pc" ? 437 : 850;
            return;
        }
        if (state.destination == Destination::FontTable) {
            if (word == "f")
                mFontNumber = value;
            else if (word == "fcharset" && mFontEntry.codePage == 0)
                mFontEntry.codePage = codePageOfCharset(value);
            else if (word == "cpg")
                mFontEntry.codePage = std::max(value, 0);
            return;
        }
        if (state.destination == Destination::ColorTable) {
            const int component = std::clamp(value, 0, 255);
            if (word == "red")
                mColorEntry.red = component, mColorEntry.given = true;
            else if (word == "green")
                mColorEntry.green = component, mColorEntry.given = true;
            else if (word == "blue")
                mColorEntry.blue = component, mColorEntry.given = true;
            return;
        }

        const auto special = specialCharacters().constFind(word);
        if (special != specialCharacters().constEnd()) {
            appendText(QChar(*special));
            if (*special == u'\n')
                finishParagraph(state.alignment);
            return;
        }

        CharacterState &chars = state.characters;
        if (word == "plain")
            chars = CharacterState{};
        else if (word == "f")
            chars.font = std::max(value, 0);
        else if (word == "fs") {
            if (value > 0)
                chars.halfPoints = std::min(value, 32767);
        } else if (word == "b")
            chars.bold = on;
        else if (word == "i")
            chars.italic = on;
        else if (word == "ul" || word == "uld" || word == "uldash" || word == "uldashd" ||
                 word == "uldashdd" || word == "ulw" || word == "ulwave" || word == "ulhwave" ||
                 word == "ululdbwave")
            chars.underline = on ? UnderlineStyleSingle : UnderlineStyleNone;
        else if (word == "ulth" || word == "ulthd" || word == "ulthdash" || word == "ulthdashd" ||
                 word == "ulthdashdd" || word == "ulthldash" || word == "ulldash")
            chars.underline = on ? UnderlineStyleThick : UnderlineStyleNone;
        else if (word == "uldb")
            chars.underline = on ? UnderlineStyleDouble : UnderlineStyleNone;
        else if (word == "ulnone")
            chars.underline = UnderlineStyleNone;
        else if (word == "ulc")
            chars.underlineColor = value;
        else if (word == "strike")
            chars.strike = on ? UnderlineStyleSingle : UnderlineStyleNone;
        else if (word == "striked")
            chars.strike = on ? UnderlineStyleDouble : UnderlineStyleNone;
        else if (word == "strikec")
            chars.strikeColor = value;
        else if (word == "outl") {
            if (!on)
                chars.strokeWidth = 0;
            else if (chars.strokeWidth == 0)
                chars.strokeWidth = 20;
        } else if (word == "strokewidth")
            chars.strokeWidth = value;
        else if (word == "strokec")
            chars.strokeColor = value;
        else if (word == "cf")
            chars.color = value;
        else if (word == "pard")
            state.alignment.reset();
        else if (word == "ql")
            state.alignment = TextAlignment::Left;
        else if (word == "qr")
            state.alignment = TextAlignment::Right;
        else if (word == "qc")
            state.alignment = TextAlignment::Center;
        else if (word == "qj" || word == "qd")
            state.alignment = TextAlignment::Justified;
        else if (word == "qnatural")
            state.alignment = TextAlignment::Natural;
    }

    void finishFontName()
    {
        mFontEntry.name = mFontName.trimmed();
        if (mFontNumber >= 0 && !mFontEntry.name.isEmpty() && !mFonts.contains(mFontNumber))
            mFonts.insert(mFontNumber, mFontEntry);
        mFontName.clear();
        mFontNumber = -1;
        mFontEntry = {};
    }

    void finishColor()
    {
        if (mColorEntry.given)
            mColors.append(Color::colorWithCalibratedRed(mColorEntry.red / 255.0, mColorEntry.green / 255.0,
                                                         mColorEntry.blue / 255.0, 1.0));
        else
            mColors.append(std::nullopt); // the reader's default colour
        mColorEntry = {};
    }

    QVariant color(int index) const
    {
        if (index < 0 || index >= mColors.size() || !mColors[index])
            return {};
        return QVariant::fromValue(*mColors[index]);
    }

    QVariantMap attributesFor(const CharacterState &chars) const
    {
        QVariantMap attributes;
        const int fontNumber = chars.font >= 0 ? chars.font : mDefaultFont;
        const auto entry = mFonts.constFind(fontNumber);
        if (entry != mFonts.constEnd() || chars.halfPoints > 0 || chars.bold || chars.italic) {
            QFont font = entry != mFonts.constEnd() ? QFont(entry->name) : QFont();
            font.setPointSizeF(chars.halfPoints > 0 ? chars.halfPoints / 2.0 : 12.0);
            font.setBold(chars.bold);
            font.setItalic(chars.italic);
            attributes.insert(kFontAttributeName, font);
        }
        auto addColor = [&](const QString &name, int index) {
            const QVariant value = color(index);
            if (value.isValid())
                attributes.insert(name, value);
        };
        addColor(kForegroundColorAttributeName, chars.color);
        if (chars.underline != UnderlineStyleNone) {
            attributes.insert(kUnderlineStyleAttributeName, chars.underline);
            addColor(kUnderlineColorAttributeName, chars.underlineColor);
        }
        if (chars.strike != UnderlineStyleNone) {
            attributes.insert(kStrikethroughStyleAttributeName, chars.strike);
            addColor(kStrikethroughColorAttributeName, chars.strikeColor);
        }
        if (chars.strokeWidth != 0) {
            attributes.insert(kStrokeWidthAttributeName, chars.strokeWidth / 20.0);
            addColor(kStrokeColorAttributeName, chars.strokeColor);
        }
        return attributes;
    }

    void appendText(QChar character)
    {
        const CharacterState &chars = top().characters;
        if (!mPendingChars || !(*mPendingChars == chars)) {
            flush();
            mPendingChars = chars;
        }
        mPendingText += character;
        mLastAlignment = top().alignment;
    }

    void flush()
    {
        if (!mPendingText.isEmpty())
            mParagraph.append(AttributedString(mPendingText, attributesFor(*mPendingChars)));
        mPendingText.clear();
    }

    // Paragraph formatting in force at a paragraph's end applies to the whole paragraph. The paragraph is
    // kept apart until then so that styling it costs no pass over the text before it.
    void finishParagraph(std::optional<TextAlignment> alignment)
    {
        flush();
        if (alignment && !mParagraph.isEmpty()) {
            ParagraphStyle style;
            style.alignment = *alignment;
            mParagraph.addAttribute(kParagraphStyleAttributeName, QVariant::fromValue(style),
                                    {0, mParagraph.length()});
        }
        mResult.append(mParagraph);
        mParagraph = AttributedString();
    }

    const QByteArray &mData;
    qsizetype mPos = 0;
    QList<GroupState> mStack;
    qsizetype mExtraDepth = 0;
    int mPendingSkip = 0;

    struct FontEntry {
        QString name;
        int codePage = 0; // 0: the document's
    };
    QMap<int, FontEntry> mFonts;
    FontEntry mFontEntry;
    int mDocumentCodePage = 1252;
    int mDecoderPage = 0;
    QStringDecoder mDecoder;
    bool mDecoderHoldsByte = false;
    int mDefaultFont = -1;
    int mFontNumber = -1;
    QString mFontName;

    struct ColorEntry {
        int red = 0;
        int green = 0;
        int blue = 0;
        bool given = false;
    } mColorEntry;
    QList<std::optional<Color>> mColors;

    AttributedString mResult;
    QString mPendingText;
    std::optional<CharacterState> mPendingChars;
    AttributedString mParagraph;
    std::optional<TextAlignment> mLastAlignment;
};

} // namespace

std::optional<AttributedString> RtfReader::read(const QByteArray &data, QVariantMap *documentAttributes)
{
    if (documentAttributes)
        documentAttributes->clear();
    return Parser(data).parse();
}

} // namespace platform
