#include "Platform/Text/AttributedString.h"

#include "Platform/Graphics/Color.h"
#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

#include <QFont>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace platform {

namespace {

std::optional<QColor> qColorOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<Color>())
        return std::nullopt;
    return value.value<Color>().toQColor();
}

} // namespace

Qt::Alignment ParagraphStyle::qtAlignment() const
{
    switch (alignment) {
    case TextAlignment::Left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlignment::Right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Justified:
        return Qt::AlignJustify;
    case TextAlignment::Natural:
        break;
    }
    return Qt::AlignLeading;
}

AttributedString::AttributedString(const QString &string, const QVariantMap &attributes) : mString(string)
{
    if (!string.isEmpty())
        mRuns.append({string.size(), attributes});
}

TextRange AttributedString::clipped(TextRange range) const
{
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length());
    const qsizetype end =
        std::clamp<qsizetype>(range.location + std::max<qsizetype>(range.length, 0), start, length());
    return {start, end - start};
}

QVariantMap AttributedString::attributesAtIndex(qsizetype index, TextRange *effectiveRange) const
{
    qsizetype start = 0;
    for (const StoredRun &run : mRuns) {
        if (index >= start && index < start + run.length) {
            if (effectiveRange)
                *effectiveRange = {start, run.length};
            return run.attributes;
        }
        start += run.length;
    }
    if (effectiveRange)
        *effectiveRange = {index, 0};
    return {};
}

QVariant AttributedString::attributeAtIndex(const QString &name, qsizetype index,
                                            TextRange *effectiveRange) const
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < mRuns.size(); ++i) {
        const StoredRun &run = mRuns[i];
        if (index >= start && index < start + run.length) {
            const QVariant value = run.attributes.value(name);
            if (effectiveRange) {
                qsizetype first = start;
                for (qsizetype j = i - 1; j >= 0 && mRuns[j].attributes.value(name) == value; --j)
                    first -= mRuns[j].length;
                qsizetype end = start + run.length;
                for (qsizetype j = i + 1; j < mRuns.size() && mRuns[j].attributes.value(name) == value; ++j)
                    end += mRuns[j].length;
                *effectiveRange = {first, end - first};
            }
            return value;
        }
        start += run.length;
    }
    if (effectiveRange)
        *effectiveRange = {index, 0};
    return {};
}

qsizetype AttributedString::splitAt(qsizetype index)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < mRuns.size(); ++i) {
        if (start == index)
            return i;
        const qsizetype runLength = mRuns[i].length;
        if (index < start + runLength) {
            StoredRun tail{start + runLength - index, mRuns[i].attributes};
            mRuns[i].length = index - start;
            mRuns.insert(i + 1, tail);
            return i + 1;
        }
        start += runLength;
    }
    return mRuns.size();
}

void AttributedString::mergeRuns()
{
    QList<StoredRun> merged;
    merged.reserve(mRuns.size());
    for (StoredRun &run : mRuns) {
        if (run.length <= 0)
            continue;
        if (!merged.isEmpty() && merged.last().attributes == run.attributes)
            merged.last().length += run.length;
        else
            merged.append(std::move(run));
    }
    mRuns = std::move(merged);
}

template <typename Change> void AttributedString::changeRuns(TextRange range, Change change)
{
    range = clipped(range);
    if (range.length == 0)
        return;
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.end());
    for (qsizetype i = first; i < last; ++i)
        change(mRuns[i].attributes);
    mergeRuns();
}

void AttributedString::setAttributes(const QVariantMap &attributes, TextRange range)
{
    changeRuns(range, [&](QVariantMap &current) { current = attributes; });
}

void AttributedString::addAttribute(const QString &name, const QVariant &value, TextRange range)
{
    changeRuns(range, [&](QVariantMap &current) { current.insert(name, value); });
}

void AttributedString::addAttributes(const QVariantMap &attributes, TextRange range)
{
    changeRuns(range, [&](QVariantMap &current) { current.insert(attributes); });
}

void AttributedString::removeAttribute(const QString &name, TextRange range)
{
    changeRuns(range, [&](QVariantMap &current) { current.remove(name); });
}

void AttributedString::replaceCharacters(TextRange range, const QString &string)
{
    range = clipped(range);
    QVariantMap attributes;
    if (range.length > 0)
        attributes = attributesAtIndex(range.location);
    else if (range.location > 0)
        attributes = attributesAtIndex(range.location - 1);
    else
        attributes = attributesAtIndex(0);
    replaceCharacters(range, AttributedString(string, attributes));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString &string)
{
    range = clipped(range);
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.end());
    mRuns.remove(first, last - first);
    for (qsizetype i = 0; i < string.mRuns.size(); ++i)
        mRuns.insert(first + i, string.mRuns[i]);
    mString.replace(range.location, range.length, string.mString);
    mergeRuns();
}

void AttributedString::append(const AttributedString &string)
{
    // Readers build long texts run by run: appending touches only the junction, not every run.
    mString += string.mString;
    for (const StoredRun &run : string.mRuns) {
        if (run.length <= 0)
            continue;
        if (!mRuns.isEmpty() && mRuns.last().attributes == run.attributes)
            mRuns.last().length += run.length;
        else
            mRuns.append(run);
    }
}

void AttributedString::append(const QString &string, const QVariantMap &attributes)
{
    append(AttributedString(string, attributes));
}

AttributedString AttributedString::attributedSubstring(TextRange range) const
{
    range = clipped(range);
    AttributedString result;
    result.mString = mString.mid(range.location, range.length);
    enumerateAttributes(range, [&](const QVariantMap &attributes, TextRange runRange) {
        result.mRuns.append({runRange.length, attributes});
        return true;
    });
    return result;
}

QList<AttributedString::Run> AttributedString::runs() const
{
    QList<Run> result;
    result.reserve(mRuns.size());
    qsizetype start = 0;
    for (const StoredRun &run : mRuns) {
        result.append({{start, run.length}, run.attributes});
        start += run.length;
    }
    return result;
}

void AttributedString::enumerateAttributes(
    TextRange range, const std::function<bool(const QVariantMap &, TextRange)> &visit) const
{
    range = clipped(range);
    qsizetype start = 0;
    for (const StoredRun &run : mRuns) {
        const qsizetype end = start + run.length;
        const qsizetype from = std::max(start, range.location);
        const qsizetype to = std::min(end, range.end());
        if (from < to && !visit(run.attributes, {from, to - from}))
            return;
        if (end >= range.end())
            return;
        start = end;
    }
}

void AttributedString::enumerateAttribute(const QString &name, TextRange range,
                                          const std::function<bool(const QVariant &, TextRange)> &visit) const
{
    // One pass over the runs, joining neighbours that hold the same value.
    std::optional<QVariant> value;
    TextRange stretch;
    bool go = true;
    enumerateAttributes(range, [&](const QVariantMap &attributes, TextRange runRange) {
        const QVariant runValue = attributes.value(name);
        if (value && *value == runValue) {
            stretch.length += runRange.length;
            return true;
        }
        if (value && !(go = visit(*value, stretch)))
            return false;
        value = runValue;
        stretch = runRange;
        return true;
    });
    if (go && value)
        visit(*value, stretch);
}

bool AttributedString::operator==(const AttributedString &other) const
{
    if (mString != other.mString || mRuns.size() != other.mRuns.size())
        return false;
    for (qsizetype i = 0; i < mRuns.size(); ++i) {
        if (mRuns[i].length != other.mRuns[i].length || mRuns[i].attributes != other.mRuns[i].attributes)
            return false;
    }
    return true;
}

QTextCharFormat AttributedString::charFormatForAttributes(const QVariantMap &attributes)
{
    QTextCharFormat format;
    const QVariant font = attributes.value(kFontAttributeName);
    if (font.metaType() == QMetaType::fromType<QFont>())
        format.setFont(font.value<QFont>(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    if (const auto color = qColorOf(attributes.value(kForegroundColorAttributeName)))
        format.setForeground(*color);
    const int underline = attributes.value(kUnderlineStyleAttributeName).toInt();
    if (underline != UnderlineStyleNone) {
        format.setFontUnderline(true);
        if (const auto color = qColorOf(attributes.value(kUnderlineColorAttributeName)))
            format.setUnderlineColor(*color);
    }
    if (attributes.value(kStrikethroughStyleAttributeName).toInt() != UnderlineStyleNone)
        format.setFontStrikeOut(true);
    const double strokeWidth = attributes.value(kStrokeWidthAttributeName).toDouble();
    if (strokeWidth != 0.0) {
        QPen pen(qColorOf(attributes.value(kStrokeColorAttributeName)).value_or(QColor(Qt::black)));
        pen.setWidthF(std::abs(strokeWidth));
        format.setTextOutline(pen);
    }
    const QVariant link = attributes.value(kLinkAttributeName);
    if (link.isValid()) {
        format.setAnchor(true);
        format.setAnchorHref(link.toString());
    }
    return format;
}

QList<QTextLayout::FormatRange> AttributedString::formatRanges() const
{
    QList<QTextLayout::FormatRange> result;
    for (const Run &run : runs()) {
        if (!run.attributes.isEmpty())
            result.append({static_cast<int>(run.range.location), static_cast<int>(run.range.length),
                           charFormatForAttributes(run.attributes)});
    }
    return result;
}

std::unique_ptr<QTextDocument> AttributedString::toTextDocument() const
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    qsizetype paragraphStart = 0;
    // A paragraph takes the style of its first character, as paragraph attributes are meant to be uniform.
    auto applyBlockFormat = [&](qsizetype at) {
        const QVariant style = attributeAtIndex(kParagraphStyleAttributeName, at);
        if (style.metaType() == QMetaType::fromType<ParagraphStyle>()) {
            QTextBlockFormat block;
            block.setAlignment(style.value<ParagraphStyle>().qtAlignment());
            cursor.setBlockFormat(block);
        }
    };
    applyBlockFormat(0);
    for (const Run &run : runs()) {
        const QTextCharFormat format = charFormatForAttributes(run.attributes);
        const QString text = mString.mid(run.range.location, run.range.length);
        qsizetype from = 0;
        while (from <= text.size()) {
            const qsizetype newline = text.indexOf(QLatin1Char('\n'), from);
            const qsizetype to = newline < 0 ? text.size() : newline;
            if (to > from)
                cursor.insertText(text.mid(from, to - from), format);
            if (newline < 0)
                break;
            cursor.insertBlock(QTextBlockFormat(), format);
            paragraphStart = run.range.location + newline + 1;
            applyBlockFormat(paragraphStart);
            from = newline + 1;
        }
    }
    return document;
}

QByteArray AttributedString::rtfFromRange(TextRange range, const QVariantMap &documentAttributes) const
{
    return RtfWriter::rtfFromRange(*this, range, documentAttributes);
}

std::optional<AttributedString> AttributedString::fromRtf(const QByteArray &data,
                                                          QVariantMap *documentAttributes)
{
    return RtfReader::read(data, documentAttributes);
}

} // namespace platform
