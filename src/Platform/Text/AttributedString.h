#pragma once

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace platform {

// Attribute names of styled text. Values: font a QFont (family, point size, bold, italic), colours
// platform::Color, paragraph style a ParagraphStyle, underline and strike-through styles integers (0 = none),
// stroke width a double (0 = no outline), shadow a platform::Shadow, link a URL string.
inline const QString kFontAttributeName = QStringLiteral("Font");
inline const QString kForegroundColorAttributeName = QStringLiteral("ForegroundColor");
inline const QString kParagraphStyleAttributeName = QStringLiteral("ParagraphStyle");
inline const QString kUnderlineStyleAttributeName = QStringLiteral("UnderlineStyle");
inline const QString kUnderlineColorAttributeName = QStringLiteral("UnderlineColor");
inline const QString kStrikethroughStyleAttributeName = QStringLiteral("StrikethroughStyle");
inline const QString kStrikethroughColorAttributeName = QStringLiteral("StrikethroughColor");
inline const QString kStrokeWidthAttributeName = QStringLiteral("StrokeWidth");
inline const QString kStrokeColorAttributeName = QStringLiteral("StrokeColor");
inline const QString kShadowAttributeName = QStringLiteral("Shadow");
inline const QString kLinkAttributeName = QStringLiteral("Link");

// Underline and strike-through style values.
enum UnderlineStyle : int {
    UnderlineStyleNone = 0,
    UnderlineStyleSingle = 1,
    UnderlineStyleThick = 2,
    UnderlineStyleDouble = 9,
};

// Paragraph alignment values as stored in text styles; any other value means automatic.
enum class TextAlignment : qint64 {
    Left = 0,
    Right = 1,
    Center = 2,
    Justified = 3,
    Natural = 4,
};

enum class LineBreakMode : int {
    WordWrapping = 0,
    CharWrapping = 1,
    Clipping = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

// The paragraph-level attribute value.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;

    bool operator==(const ParagraphStyle &other) const = default;

    // Qt's horizontal alignment for this style (automatic alignments follow the layout direction).
    Qt::Alignment qtAlignment() const;
};

// A range of UTF-16 code units.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool contains(qsizetype index) const { return index >= location && index < end(); }
    bool operator==(const TextRange &other) const = default;
};

// A string with attribute dictionaries over runs of its characters. Runs are kept maximal: two neighbouring
// runs never hold equal dictionaries, so enumerating runs answers each change of attributes once.
class AttributedString {
public:
    struct Run {
        TextRange range;
        QVariantMap attributes;
    };

    AttributedString() = default;
    explicit AttributedString(const QString &string, const QVariantMap &attributes = {});

    const QString &string() const { return mString; }
    qsizetype length() const { return mString.size(); }
    bool isEmpty() const { return mString.isEmpty(); }

    // The attributes of the character at index; effectiveRange receives the whole run holding it.
    // An index outside the string answers an empty dictionary and an empty range at the index.
    QVariantMap attributesAtIndex(qsizetype index, TextRange *effectiveRange = nullptr) const;

    // One attribute of the character at index (invalid when absent); effectiveRange receives the longest
    // range around index over which that attribute has an equal value (or is equally absent).
    QVariant attributeAtIndex(const QString &name, qsizetype index,
                              TextRange *effectiveRange = nullptr) const;

    // The range is clipped to the string; ranges outside it change nothing.
    void setAttributes(const QVariantMap &attributes, TextRange range);
    void addAttribute(const QString &name, const QVariant &value, TextRange range);
    void addAttributes(const QVariantMap &attributes, TextRange range);
    void removeAttribute(const QString &name, TextRange range);

    // Replaces the characters of range with string. The new characters take the attributes of the first
    // replaced character, or, when the range is empty, of the character before it (after it at index 0).
    void replaceCharacters(TextRange range, const QString &string);
    void replaceCharacters(TextRange range, const AttributedString &string);
    void append(const AttributedString &string);
    void append(const QString &string, const QVariantMap &attributes);

    AttributedString attributedSubstring(TextRange range) const;

    QList<Run> runs() const;
    // Calls visit for every run intersecting range, clipped to it, in text order, until it answers false.
    void enumerateAttributes(TextRange range,
                             const std::function<bool(const QVariantMap &, TextRange)> &visit) const;
    // Calls visit for every longest stretch of range with one value of the named attribute.
    void enumerateAttribute(const QString &name, TextRange range,
                            const std::function<bool(const QVariant &, TextRange)> &visit) const;

    bool operator==(const AttributedString &other) const;
    bool operator!=(const AttributedString &other) const { return !(*this == other); }

    // Drawing and measuring with Qt: the character format of an attribute dictionary, the format ranges
    // for a QTextLayout of string(), and a rich-text document with per-paragraph alignment.
    static QTextCharFormat charFormatForAttributes(const QVariantMap &attributes);
    QList<QTextLayout::FormatRange> formatRanges() const;
    std::unique_ptr<QTextDocument> toTextDocument() const;

    // RTF of range (document attributes are accepted for symmetry; none are written), and the reverse:
    // nullopt when the data is not RTF.
    QByteArray rtfFromRange(TextRange range, const QVariantMap &documentAttributes = {}) const;
    static std::optional<AttributedString> fromRtf(const QByteArray &data,
                                                   QVariantMap *documentAttributes = nullptr);

private:
    struct StoredRun {
        qsizetype length = 0;
        QVariantMap attributes;
    };

    TextRange clipped(TextRange range) const;
    // Splits runs so that a run boundary falls at index; answers the index of the run starting there.
    qsizetype splitAt(qsizetype index);
    void mergeRuns();
    template <typename Change> void changeRuns(TextRange range, Change change);

    QString mString;
    QList<StoredRun> mRuns;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::ParagraphStyle)
