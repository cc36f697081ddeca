#include "Library/RKQueryColumns.h"

#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartRulesQuery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Q = RKSmartRulesQuery;

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// One character of the text at index (a surrogate pair counts as one), as LIKE's '_' sees it.
qsizetype characterLength(QStringView text, qsizetype index)
{
    return text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()
               ? 2
               : 1;
}

enum NumberColumn { kType, kInTrash, kAnnotated, kTagged, kMediaType };

// Calls found(at) for each place in the buffer where the items stand, in order; it answers where to look
// on from (past at; the buffer's end stops). Text is looked at eight characters at a time, a place
// passing when its first and last characters match, and only then compared whole.
template <typename T, typename Found>
void findEvery(const T *buffer, size_t total, std::basic_string_view<T> items, Found found)
{
    const size_t count = items.size();
    const T first = items.front();
    const T last = items.back();
    const auto holds = [&](size_t at) { return std::equal(items.begin() + 1, items.end(), buffer + at + 1); };
    size_t at = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 2) {
        const __m128i firsts = _mm_set1_epi16(short(first));
        const __m128i lasts = _mm_set1_epi16(short(last));
        while (at + count - 1 + 8 <= total) {
            const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buffer + at));
            const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buffer + at + count - 1));
            unsigned mask = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi16(starts, firsts), _mm_cmpeq_epi16(ends, lasts))));
            size_t next = at + 8;
            while (mask != 0) {
                const size_t place = at + size_t(__builtin_ctz(mask)) / 2;
                if (holds(place)) {
                    next = found(place);
                    if (next >= total)
                        return;
                    break;
                }
                // Two bits a character.
                mask &= mask - 1;
                mask &= mask - 1;
            }
            at = next;
        }
    }
#endif
    while (at + count <= total) {
        if (buffer[at] == first && buffer[at + count - 1] == last && holds(at)) {
            at = found(at);
            continue;
        }
        ++at;
    }
}

double numberOrNull(const std::optional<double> &value)
{
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

const std::array<const char *, 11> &RKQueryColumns::sortColumns()
{
    static const std::array<const char *, 11> columns{
        "DocumentName",        "DocumentCreationDate", "DocumentType",     "DocumentMediaType",
        "DocumentTitle",       "DocumentSize",         "DocumentDuration", "DocumentIsAnnotated",
        "DocumentDescription", "DocumentURL",          "DocumentKey"};
    return columns;
}

template <typename T> void RKQueryColumns::Runs<T>::clear()
{
    mItems.clear();
    mStarts.clear();
    mLengths.clear();
    mUnused = 0;
    mOrdered = true;
}

template <typename T> void RKQueryColumns::Runs<T>::reserve(size_t documents, size_t items)
{
    mStarts.reserve(documents);
    mLengths.reserve(documents);
    mItems.reserve(items);
}

template <typename T>
void RKQueryColumns::Runs<T>::set(size_t position, const T *items, size_t count, bool null)
{
    const quint32 old = mLengths[position];
    const size_t oldCount = old == kNone ? 0 : old;
    if (count <= oldCount) {
        std::copy(items, items + count, mItems.begin() + mStarts[position]);
        mUnused += oldCount - count;
    } else {
        mUnused += oldCount;
        mStarts[position] = quint32(mItems.size());
        mItems.insert(mItems.end(), items, items + count);
        mOrdered = mOrdered && position + 1 == mStarts.size();
    }
    mLengths[position] = null ? kNone : quint32(count);
    if (mUnused > 4096 && mUnused > mItems.size() / 2)
        pack();
}

template <typename T> void RKQueryColumns::Runs<T>::append(const T *items, size_t count, bool null)
{
    mStarts.push_back(quint32(mItems.size()));
    mItems.insert(mItems.end(), items, items + count);
    mLengths.push_back(null ? kNone : quint32(count));
}

template <typename T> void RKQueryColumns::Runs<T>::moveLastTo(size_t position)
{
    mUnused += at(position).size();
    mOrdered = mOrdered && position + 1 == mStarts.size();
    mStarts[position] = mStarts.back();
    mLengths[position] = mLengths.back();
    mStarts.pop_back();
    mLengths.pop_back();
    if (mUnused > 4096 && mUnused > mItems.size() / 2)
        pack();
}

template <typename T>
template <typename Item>
void RKQueryColumns::Runs<T>::appendRuns(const Runs &other, Item item)
{
    const auto offset = quint32(mItems.size());
    mItems.reserve(mItems.size() + other.mItems.size());
    std::transform(other.mItems.begin(), other.mItems.end(), std::back_inserter(mItems), item);
    mStarts.reserve(mStarts.size() + other.mStarts.size());
    std::transform(other.mStarts.begin(), other.mStarts.end(), std::back_inserter(mStarts),
                   [offset](quint32 start) { return start + offset; });
    mLengths.insert(mLengths.end(), other.mLengths.begin(), other.mLengths.end());
    mUnused += other.mUnused;
    mOrdered = mOrdered && other.mOrdered;
}

template <typename T> void RKQueryColumns::Runs<T>::pack()
{
    std::vector<T> packed;
    packed.reserve(mItems.size() - mUnused);
    for (size_t position = 0; position < mStarts.size(); ++position) {
        const auto run = at(position);
        mStarts[position] = quint32(packed.size());
        packed.insert(packed.end(), run.begin(), run.end());
    }
    mItems = std::move(packed);
    mUnused = 0;
    mOrdered = true;
}

template <typename T>
RKQueryColumns::Rows RKQueryColumns::Runs<T>::positionsHolding(std::basic_string_view<T> items) const
{
    Rows found;
    if (items.empty()) {
        found.resize(mStarts.size());
        std::iota(found.begin(), found.end(), quint32(0));
        return found;
    }
    const auto end = [&](size_t position) {
        return size_t(mStarts[position]) + (mLengths[position] == kNone ? 0 : size_t(mLengths[position]));
    };
    size_t position = 0;
    findEvery(mItems.data(), mItems.size(), items, [&](size_t at) -> size_t {
        // The first run that reaches past the match holds it if it starts before it; otherwise the match
        // lies in what runs left behind, or across two runs.
        while (position < mStarts.size() && end(position) < at + items.size())
            ++position;
        if (position == mStarts.size())
            return mItems.size();
        if (mStarts[position] > at)
            return mStarts[position];
        found.push_back(quint32(position));
        return end(position++);
    });
    return found;
}

void RKQueryColumns::clear()
{
    mKeys.clear();
    mRowIds.clear();
    for (auto &numbers : mNumbers)
        numbers.clear();
    for (Runs<char16_t> *texts : {&mName, &mUrl, &mNotes, &mTitle, &mCreationDay})
        texts->clear();
    mTags.clear();
    mShareCodes.clear();
    for (SortColumn &column : mSortColumns) {
        column.kinds.clear();
        column.numbers.clear();
        column.texts.clear();
        column.ranks.clear();
        column.ranked = false;
        column.unranked = 0;
    }
    mTagIds.clear();
    mPositions.clear();
    mPositionsMade = true;
    mLoaded = false;
    ++mGeneration;
    mLastSearch.reset();
}

void RKQueryColumns::reserve(qsizetype documents)
{
    const size_t count = size_t(documents);
    mKeys.reserve(count);
    mRowIds.reserve(count);
    for (auto &numbers : mNumbers)
        numbers.reserve(count);
    for (Runs<char16_t> *texts : {&mName, &mUrl, &mNotes, &mTitle})
        texts->reserve(count, count * 24);
    mCreationDay.reserve(count, count * 10);
    mTags.reserve(count, 0);
    mShareCodes.reserve(count, 0);
    for (SortColumn &column : mSortColumns) {
        column.kinds.reserve(count);
        column.numbers.reserve(count);
        column.texts.reserve(count, count * 8);
    }
}

void RKQueryColumns::putText(Runs<char16_t> &column, size_t position, QByteArrayView utf8, bool lower,
                             bool null, bool appended)
{
    // Most texts are ASCII: widened (and lowered) straight into the scratch buffer, no string made.
    thread_local std::vector<char16_t> scratch;
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii) {
        scratch.resize(size_t(utf8.size()));
        std::transform(utf8.begin(), utf8.end(), scratch.begin(), [lower](char c) {
            return lower ? foldAscii(char16_t(uchar(c))) : char16_t(uchar(c));
        });
    } else {
        const QString text = QString::fromUtf8(utf8);
        scratch.assign(text.utf16(), text.utf16() + text.size());
        if (lower)
            std::transform(scratch.begin(), scratch.end(), scratch.begin(), foldAscii);
    }
    if (appended)
        column.append(scratch.data(), scratch.size(), null);
    else
        column.set(position, scratch.data(), scratch.size(), null);
}

int RKQueryColumns::tagId(const QString &lowered)
{
    const auto found = mTagIds.constFind(lowered);
    if (found != mTagIds.constEnd())
        return found.value();
    const int id = int(mTagIds.size());
    mTagIds.insert(lowered, id);
    return id;
}

void RKQueryColumns::setRow(size_t position, const Row &row, bool appended)
{
    const bool moved = !appended && mRowIds[position] != row.rowid;
    if (appended) {
        mKeys.push_back(row.key);
        mRowIds.push_back(row.rowid);
    } else {
        mRowIds[position] = row.rowid;
    }
    const std::array<double, 5> numbers{numberOrNull(row.type), numberOrNull(row.inTrash),
                                        numberOrNull(row.annotated), numberOrNull(row.tagged),
                                        numberOrNull(row.mediaType)};
    for (size_t column = 0; column < numbers.size(); ++column) {
        if (appended)
            mNumbers[column].push_back(numbers[column]);
        else
            mNumbers[column][position] = numbers[column];
    }
    putText(mName, position, row.name, true, false, appended);
    putText(mUrl, position, row.url, true, false, appended);
    putText(mNotes, position, row.notes, true, false, appended);
    putText(mTitle, position, row.title, true, false, appended);
    putText(mCreationDay, position, row.creationDay.value_or(QByteArrayView()), false, !row.creationDay,
            appended);

    std::vector<int> tags;
    for (const QString &tag : row.tags)
        tags.push_back(tagId(tag));
    const std::vector<int> codes(row.shareCodes.begin(), row.shareCodes.end());
    if (appended) {
        mTags.append(tags.data(), tags.size());
        mShareCodes.append(codes.data(), codes.size());
    } else {
        mTags.set(position, tags.data(), tags.size());
        mShareCodes.set(position, codes.data(), codes.size());
    }

    for (size_t index = 0; index < mSortColumns.size(); ++index) {
        SortColumn &column = mSortColumns[index];
        const Value &value = row.sortValues[index];
        const quint8 kind = quint8(value.kind);
        const double number = value.kind == Value::Number ? value.number : 0;
        const QByteArrayView text = value.kind == Value::Text ? value.text : QByteArrayView();
        if (appended) {
            column.kinds.push_back(kind);
            column.numbers.push_back(number);
            column.texts.append(text.data(), size_t(text.size()));
            if (column.ranked) {
                column.ranks.push_back(kNone);
                ++column.unranked;
            }
            continue;
        }
        const bool same = column.kinds[position] == kind && column.numbers[position] == number &&
                          column.texts.at(position) == std::string_view(text.data(), size_t(text.size()));
        if (same && !moved)
            continue;
        column.kinds[position] = kind;
        column.numbers[position] = number;
        column.texts.set(position, text.data(), size_t(text.size()));
        // Its old rank no longer says where it goes; it is compared by value until the next ranking.
        if (column.ranked && column.ranks[position] != kNone) {
            column.ranks[position] = kNone;
            ++column.unranked;
        }
    }
}

void RKQueryColumns::makePositions() const
{
    if (!mPositionsMade) {
        mPositions.clear();
        mPositions.reserve(qsizetype(mKeys.size()));
        for (size_t position = 0; position < mKeys.size(); ++position)
            mPositions.insert(mKeys[position], position);
        mPositionsMade = true;
    }
}

void RKQueryColumns::put(const Row &row)
{
    ++mGeneration;
    makePositions();
    if (const auto found = mPositions.constFind(row.key); found != mPositions.constEnd()) {
        setRow(found.value(), row, false);
        return;
    }
    mPositions.insert(row.key, mKeys.size());
    setRow(mKeys.size(), row, true);
}

void RKQueryColumns::append(const Row &row)
{
    ++mGeneration;
    mPositionsMade = false;
    setRow(mKeys.size(), row, true);
}

void RKQueryColumns::appendAll(const RKQueryColumns &other)
{
    ++mGeneration;
    mPositionsMade = false;
    const auto same = [](const auto &item) { return item; };
    const size_t added = other.mKeys.size();
    mKeys.insert(mKeys.end(), other.mKeys.begin(), other.mKeys.end());
    mRowIds.insert(mRowIds.end(), other.mRowIds.begin(), other.mRowIds.end());
    for (size_t column = 0; column < mNumbers.size(); ++column)
        mNumbers[column].insert(mNumbers[column].end(), other.mNumbers[column].begin(),
                                other.mNumbers[column].end());
    mName.appendRuns(other.mName, same);
    mUrl.appendRuns(other.mUrl, same);
    mNotes.appendRuns(other.mNotes, same);
    mTitle.appendRuns(other.mTitle, same);
    mCreationDay.appendRuns(other.mCreationDay, same);
    // The other columns numbered their tags themselves.
    std::vector<int> tagIds(size_t(other.mTagIds.size()));
    for (auto tag = other.mTagIds.cbegin(); tag != other.mTagIds.cend(); ++tag)
        tagIds[size_t(tag.value())] = tagId(tag.key());
    mTags.appendRuns(other.mTags, [&](int id) { return tagIds[size_t(id)]; });
    mShareCodes.appendRuns(other.mShareCodes, same);
    for (size_t index = 0; index < mSortColumns.size(); ++index) {
        SortColumn &column = mSortColumns[index];
        const SortColumn &from = other.mSortColumns[index];
        column.kinds.insert(column.kinds.end(), from.kinds.begin(), from.kinds.end());
        column.numbers.insert(column.numbers.end(), from.numbers.begin(), from.numbers.end());
        column.texts.appendRuns(from.texts, same);
        if (column.ranked) {
            column.ranks.insert(column.ranks.end(), added, kNone);
            column.unranked += added;
        }
    }
}

void RKQueryColumns::remove(const QString &key)
{
    makePositions();
    const auto found = mPositions.constFind(key);
    if (found == mPositions.constEnd())
        return;
    const size_t position = found.value();
    mPositions.erase(found);
    ++mGeneration;
    const size_t last = mKeys.size() - 1;
    // The last document takes the removed one's place in every column.
    const auto moveLast = [&](auto &values) {
        values[position] = std::move(values[last]);
        values.pop_back();
    };
    moveLast(mKeys);
    moveLast(mRowIds);
    for (auto &numbers : mNumbers)
        moveLast(numbers);
    for (Runs<char16_t> *texts : {&mName, &mUrl, &mNotes, &mTitle, &mCreationDay})
        texts->moveLastTo(position);
    mTags.moveLastTo(position);
    mShareCodes.moveLastTo(position);
    for (SortColumn &column : mSortColumns) {
        moveLast(column.kinds);
        moveLast(column.numbers);
        column.texts.moveLastTo(position);
        if (column.ranked) {
            if (column.ranks[position] == kNone)
                --column.unranked;
            moveLast(column.ranks);
        }
    }
    if (position != last)
        mPositions[mKeys[position]] = position;
}

QString RKQueryColumns::asciiLower(const QString &text)
{
    QString lowered = text;
    for (QChar &c : lowered)
        c = QChar(foldAscii(c.unicode()));
    return lowered;
}

bool RKQueryColumns::like(QStringView text, QStringView pattern)
{
    // SQLite's LIKE: '%' any run, '_' one character, ASCII letters without regard to case.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern.at(p) == u'%') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern.at(p) == u'_') {
            t += characterLength(text, t);
            p += characterLength(pattern, p);
        } else if (p < pattern.size() &&
                   foldAscii(pattern.at(p).unicode()) == foldAscii(text.at(t).unicode())) {
            ++t;
            ++p;
        } else if (starP >= 0) {
            p = starP;
            starT += characterLength(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == u'%')
        ++p;
    return p == pattern.size();
}

QStringList RKQueryColumns::dateValues(const QVariantMap &rules)
{
    QStringList values;
    for (const QVariant &entry : rules.value(kSmartFilterList).toList()) {
        const QVariantMap rule = entry.toMap();
        const int option = rule.value(kSmartOption, 0).toInt();
        if (rule.value(kSmartFilter, -1).toInt() == Q::kFieldCreationDate && option >= 0 && option <= 3)
            values.append(rule.value(kSmartValue).toString());
    }
    return values;
}

bool RKQueryColumns::TextTest::holds(std::u16string_view text) const
{
    switch (kind) {
    case Contains:
        return text.find(needle) != std::u16string_view::npos;
    case StartsWith:
        return text.starts_with(needle);
    case EndsWith:
        return text.ends_with(needle);
    case Equal:
        return text == needle;
    case Differs:
        return text != needle;
    case Like:
        return like(QStringView(text.data(), qsizetype(text.size())),
                    QStringView(needle.data(), qsizetype(needle.size())));
    }
    return false;
}

std::optional<RKQueryColumns::TextTest> RKQueryColumns::textTest(int option, const QString &value)
{
    // The columns are kept with ASCII letters lowered, as LIKE and NOCASE compare them; the common
    // patterns are plain searches for a part, a start or an end.
    const auto text = [](const QString &from, qsizetype start, qsizetype length) {
        return std::u16string(reinterpret_cast<const char16_t *>(from.constData()) + start, size_t(length));
    };
    const auto matchLike = [&](const QString &pattern) -> TextTest {
        const QString lowered = asciiLower(pattern);
        const auto plain = [](QStringView part) { return !part.contains(u'%') && !part.contains(u'_'); };
        const qsizetype size = lowered.size();
        if (size >= 2 && lowered.startsWith(u'%') && lowered.endsWith(u'%') &&
            plain(QStringView(lowered).mid(1, size - 2)))
            return {TextTest::Contains, text(lowered, 1, size - 2)};
        if (size >= 1 && lowered.startsWith(u'%') && plain(QStringView(lowered).mid(1)))
            return {TextTest::EndsWith, text(lowered, 1, size - 1)};
        if (size >= 1 && lowered.endsWith(u'%') && plain(QStringView(lowered).left(size - 1)))
            return {TextTest::StartsWith, text(lowered, 0, size - 1)};
        return {plain(lowered) ? TextTest::Equal : TextTest::Like, text(lowered, 0, size)};
    };
    switch (option) {
    case 0:
        return matchLike(value.isEmpty() ? QString() : u'%' + value + u'%');
    case 1:
        return matchLike(value.isEmpty() ? QString() : u'%' + value);
    case 4:
        return matchLike(value.isEmpty() ? QString() : value + u'%');
    case 2:
    case 3: {
        const QString lowered = asciiLower(value);
        return TextTest{option == 2 ? TextTest::Equal : TextTest::Differs, text(lowered, 0, lowered.size())};
    }
    default:
        return std::nullopt;
    }
}

RKQueryColumns::Runs<char16_t> RKQueryColumns::*RKQueryColumns::textColumn(int field)
{
    switch (field) {
    case Q::kFieldName:
        return &RKQueryColumns::mName;
    case Q::kFieldSourceAddress:
        return &RKQueryColumns::mUrl;
    case Q::kFieldNotes:
        return &RKQueryColumns::mNotes;
    case Q::kFieldTitle:
        return &RKQueryColumns::mTitle;
    default:
        return nullptr;
    }
}

std::optional<RKQueryColumns::Condition> RKQueryColumns::textCondition(int option, const QString &value,
                                                                       const Runs<char16_t> &column,
                                                                       bool negated) const
{
    const std::optional<TextTest> test = textTest(option, value);
    if (!test)
        return std::nullopt;
    const Runs<char16_t> *texts = &column;
    // A part is looked for in one pass over the column's whole text, when its runs lie in order.
    if (test->kind == TextTest::Contains && !test->needle.empty() && column.inPositionOrder()) {
        const size_t rows = mKeys.size();
        return Condition([texts, needle = test->needle, negated, rows](Truths &truths) {
            truths.assign(rows, negated ? Truth::True : Truth::False);
            for (const quint32 row : texts->positionsHolding(needle))
                truths[row] = negated ? Truth::False : Truth::True;
        });
    }
    return everyRow([texts, test = *test, negated](size_t row) {
        return test.holds(texts->at(row)) != negated ? Truth::True : Truth::False;
    });
}

std::optional<RKQueryColumns::Condition>
RKQueryColumns::conditionForRule(const QVariantMap &rule, bool negated, const Days &days) const
{
    const int field = rule.value(kSmartFilter, -1).toInt();
    const int option = rule.value(kSmartOption, 0).toInt();
    const QString value = rule.value(kSmartValue).toString();
    // A comparison with a NULL column is unknown, whichever way it is asked.
    const auto compare = [this](NumberColumn column, double number, bool equal) -> Condition {
        const std::vector<double> *numbers = &mNumbers[column];
        return everyRow([=](size_t row) {
            const double stored = (*numbers)[row];
            if (std::isnan(stored))
                return Truth::Unknown;
            return (stored == number) == equal ? Truth::True : Truth::False;
        });
    };
    if (const auto column = textColumn(field))
        return textCondition(option, value, this->*column, negated);
    switch (field) {
    case Q::kFieldType:
        return compare(kType, option, !negated);
    case Q::kFieldMediaType:
        return compare(kMediaType, option, !negated);
    case Q::kFieldUntagged:
        return compare(kTagged, 0, !negated);
    case Q::kFieldAnnotated:
        return compare(kAnnotated, 1, !negated);
    case Q::kFieldNotAnnotated:
        return compare(kAnnotated, 0, !negated);
    case Q::kFieldInTrash:
        return compare(kInTrash, 1, !negated);
    case Q::kFieldNotInTrash:
        return compare(kInTrash, 0, !negated);
    case Q::kFieldSharedBy: {
        const Runs<int> *codes = &mShareCodes;
        return everyRow([=](size_t row) {
            const auto shared = codes->at(row);
            const bool holds = std::find(shared.begin(), shared.end(), option) != shared.end();
            return holds != negated ? Truth::True : Truth::False;
        });
    }
    case Q::kFieldTag: {
        // A tag no document has is held by none.
        const int id = mTagIds.value(asciiLower(value), -1);
        const Runs<int> *tags = &mTags;
        return everyRow([=](size_t row) {
            const auto held = tags->at(row);
            const bool holds = std::find(held.begin(), held.end(), id) != held.end();
            return holds != negated ? Truth::True : Truth::False;
        });
    }
    case Q::kFieldCreationDate: {
        // Days are texts "YYYY-MM-DD": their order is the order of the days.
        enum Comparison { AtLeast, After, Before, AtMost, Equal, NotEqual };
        const Runs<char16_t> *created = &mCreationDay;
        const auto text = [](const std::optional<QString> &day) {
            return day ? std::optional<std::u16string>(std::u16string(
                             reinterpret_cast<const char16_t *>(day->constData()), size_t(day->size())))
                       : std::nullopt;
        };
        const auto against = [&](const std::optional<QString> &day, Comparison comparison) -> Condition {
            const auto other = text(day);
            return everyRow([=](size_t row) {
                if (created->isNull(row) || !other)
                    return Truth::Unknown;
                const int order = created->at(row).compare(*other);
                bool holds = false;
                switch (comparison) {
                case AtLeast:
                    holds = order >= 0;
                    break;
                case After:
                    holds = order > 0;
                    break;
                case Before:
                    holds = order < 0;
                    break;
                case AtMost:
                    holds = order <= 0;
                    break;
                case Equal:
                    holds = order == 0;
                    break;
                case NotEqual:
                    holds = order != 0;
                    break;
                }
                return holds ? Truth::True : Truth::False;
            });
        };
        const auto between = [&](const std::optional<QString> &from) -> Condition {
            const auto first = text(from);
            const auto last = text(days.today);
            return everyRow([=](size_t row) {
                if (created->isNull(row) || !first || !last)
                    return Truth::Unknown;
                const std::u16string_view day = created->at(row);
                const bool inside = day >= *first && day <= *last;
                return inside != negated ? Truth::True : Truth::False;
            });
        };
        const std::optional<QString> ruleDay = days.values.value(value);
        switch (option) {
        case 0:
            return against(ruleDay, negated ? Before : AtLeast);
        case 1:
            return against(ruleDay, negated ? AtMost : After);
        case 2:
            return against(ruleDay, negated ? AtLeast : Before);
        case 3:
            return against(ruleDay, negated ? After : AtMost);
        case 4:
            return against(days.today, negated ? NotEqual : Equal);
        case 5:
            return between(days.twoDaysAgo);
        case 6:
            return between(days.sevenDaysAgo);
        default:
            return std::nullopt;
        }
    }
    default:
        return std::nullopt;
    }
}

std::optional<RKQueryColumns::Condition>
RKQueryColumns::joined(const QList<std::optional<Condition>> &conditions, int selection)
{
    // Where the SQL would have a gap, or two conditions without an operator, it fails.
    if (conditions.isEmpty())
        return std::nullopt;
    for (const auto &condition : conditions) {
        if (!condition)
            return std::nullopt;
    }
    const bool any = selection == Q::kMatchAny;
    if (Q::logicalOperatorForFilterSelection(selection).isNull() && conditions.size() > 1)
        return std::nullopt;
    std::vector<Condition> parts;
    for (const auto &condition : conditions)
        parts.push_back(*condition);
    if (parts.size() == 1)
        return parts.front();
    // Each part over every row, then the rows' answers joined part by part.
    return Condition([parts, any](Truths &truths) {
        parts.front()(truths);
        Truths part;
        const Truth decisive = any ? Truth::True : Truth::False;
        for (size_t index = 1; index < parts.size(); ++index) {
            parts[index](part);
            for (size_t row = 0; row < truths.size(); ++row) {
                const Truth truth = part[row];
                if (truths[row] == decisive || truth == Truth::Unknown)
                    truths[row] = truths[row] == decisive ? decisive : Truth::Unknown;
                else if (truth == decisive)
                    truths[row] = decisive;
            }
        }
    });
}

int RKQueryColumns::compareSortValues(const SortColumn &column, size_t a, size_t b) const
{
    // SQLite's order: NULL, numbers, text by its bytes; the row order breaks ties.
    int order = 0;
    if (column.kinds[a] != column.kinds[b])
        order = column.kinds[a] < column.kinds[b] ? -1 : 1;
    else if (column.kinds[a] == Value::Number)
        order = column.numbers[a] < column.numbers[b] ? -1 : (column.numbers[a] > column.numbers[b] ? 1 : 0);
    else if (column.kinds[a] == Value::Text)
        order = column.texts.at(a).compare(column.texts.at(b));
    if (order == 0)
        order = mRowIds[a] < mRowIds[b] ? -1 : (mRowIds[a] > mRowIds[b] ? 1 : 0);
    return order;
}

void RKQueryColumns::rank(const SortColumn &column) const
{
    std::vector<quint32> order(mKeys.size());
    std::iota(order.begin(), order.end(), quint32(0));
    std::sort(order.begin(), order.end(),
              [&](quint32 a, quint32 b) { return compareSortValues(column, a, b) < 0; });
    column.ranks.assign(order.size(), 0);
    for (size_t place = 0; place < order.size(); ++place)
        column.ranks[order[place]] = quint32(place);
    column.ranked = true;
    column.unranked = 0;
    column.byRank = std::move(order);
    column.byRankGeneration = mGeneration;
}

size_t RKQueryColumns::sortIndex(const QVariantMap &sortCriteria, bool *ascending)
{
    const QString columnName = Q::sortColumnForCriteria(sortCriteria, ascending);
    const auto &columns = sortColumns();
    return size_t(std::find_if(columns.begin(), columns.end(),
                               [&](const char *name) { return columnName == QLatin1String(name); }) -
                  columns.begin());
}

void RKQueryColumns::rankSorts(const QList<QVariantMap> &sortCriteria) const
{
    for (const QVariantMap &criteria : sortCriteria) {
        bool ascending = false;
        const size_t index = sortIndex(criteria, &ascending);
        if (index < mSortColumns.size() && !mSortColumns[index].ranked)
            rank(mSortColumns[index]);
    }
}

bool RKQueryColumns::rankedNow(const SortColumn &column) const
{
    // Ranked again once many documents changed since; until then those few are compared by value, which
    // agrees with the ranks of the others.
    if (!column.ranked || column.unranked > std::max<size_t>(1024, mKeys.size() / 16))
        rank(column);
    return column.byRankGeneration == mGeneration;
}

QStringList RKQueryColumns::inRankOrder(const SortColumn &column, bool ascending, size_t count,
                                        const quint8 *listed) const
{
    QStringList keys;
    keys.reserve(qsizetype(count));
    const auto take = [&](quint32 row) {
        if (listed[row] == 1)
            keys.append(mKeys[row]);
    };
    if (ascending)
        std::for_each(column.byRank.begin(), column.byRank.end(), take);
    else
        std::for_each(column.byRank.rbegin(), column.byRank.rend(), take);
    return keys;
}

QStringList RKQueryColumns::listed(const Condition &condition, const QVariantMap &sortCriteria) const
{
    Truths truths;
    condition(truths);
    // Many documents listed: read off in rank order straight from the answers, when the ranks allow.
    const size_t count = size_t(std::count(truths.begin(), truths.end(), Truth::True));
    bool ascending = false;
    const size_t sortColumn = sortIndex(sortCriteria, &ascending);
    static_assert(quint8(Truth::True) == 1);
    if (sortColumn < mSortColumns.size() && count * 16 >= mKeys.size() && rankedNow(mSortColumns[sortColumn]))
        return inRankOrder(mSortColumns[sortColumn], ascending, count,
                           reinterpret_cast<const quint8 *>(truths.data()));
    Rows matching;
    for (size_t row = 0; row < truths.size(); ++row) {
        if (truths[row] == Truth::True)
            matching.push_back(quint32(row));
    }
    return ordered(std::move(matching), sortCriteria);
}

QStringList RKQueryColumns::ordered(Rows matching, const QVariantMap &sortCriteria) const
{
    bool ascending = false;
    const size_t sortColumn = sortIndex(sortCriteria, &ascending);
    if (sortColumn < mSortColumns.size()) {
        const SortColumn &column = mSortColumns[sortColumn];
        // Many documents of a library that did not change since the ranks were made: read off in rank
        // order, which is the order the sort below gives.
        if (rankedNow(column) && matching.size() * 16 >= mKeys.size()) {
            std::vector<quint8> listed(mKeys.size(), 0);
            for (const quint32 row : matching)
                listed[row] = 1;
            return inRankOrder(column, ascending, matching.size(), listed.data());
        }
        std::sort(matching.begin(), matching.end(), [&](quint32 a, quint32 b) {
            const quint32 first = column.ranks[a], second = column.ranks[b];
            if (first != kNone && second != kNone)
                return first < second;
            return compareSortValues(column, a, b) < 0;
        });
    } else {
        std::sort(matching.begin(), matching.end(),
                  [&](quint32 a, quint32 b) { return mRowIds[a] < mRowIds[b]; });
    }
    // The order is total (the row breaks ties), so descending is ascending read backwards.
    if (!ascending)
        std::reverse(matching.begin(), matching.end());
    QStringList keys;
    keys.reserve(qsizetype(matching.size()));
    for (const quint32 row : matching)
        keys.append(mKeys[row]);
    return keys;
}

std::optional<QStringList> RKQueryColumns::smartRules(const QVariantMap &rules,
                                                      const QVariantMap &sortCriteria, const Days &days) const
{
    const int selection = rules.value(kSmartFilterSelection, Q::kMatchAny).toInt();
    QList<std::optional<Condition>> conditions;
    bool speaksOfTrash = false;
    for (const QVariant &entry : rules.value(kSmartFilterList).toList()) {
        const QVariantMap rule = entry.toMap();
        const int field = rule.value(kSmartFilter, -1).toInt();
        speaksOfTrash = speaksOfTrash || field == Q::kFieldInTrash || field == Q::kFieldNotInTrash;
        conditions.append(conditionForRule(rule, selection == Q::kMatchNone, days));
    }
    const auto condition = joined(conditions, selection == Q::kMatchAny ? Q::kMatchAny : Q::kMatchAll);
    if (!condition || (Q::logicalOperatorForFilterSelection(selection).isNull() && conditions.size() > 1))
        return std::nullopt;
    if (speaksOfTrash)
        return listed(*condition, sortCriteria);
    const Condition rulesHold = *condition;
    const std::vector<double> *inTrash = &mNumbers[kInTrash];
    return listed(
        [rulesHold, inTrash](Truths &truths) {
            rulesHold(truths);
            for (size_t row = 0; row < truths.size(); ++row) {
                const double trashed = (*inTrash)[row];
                if (std::isnan(trashed) || trashed != 0)
                    truths[row] = Truth::False;
            }
        },
        sortCriteria);
}

RKQueryColumns::Rows RKQueryColumns::searchedDocuments(const QStringList *members, bool inTrash) const
{
    const std::vector<double> &trashed = mNumbers[kInTrash];
    const double wanted = inTrash ? 1 : 0;
    Rows rows;
    if (!members) {
        for (size_t row = 0; row < trashed.size(); ++row)
            if (trashed[row] == wanted)
                rows.push_back(quint32(row));
        return rows;
    }
    makePositions();
    for (const QString &key : *members)
        if (const auto found = mPositions.constFind(key); found != mPositions.constEnd())
            if (trashed[found.value()] == wanted)
                rows.push_back(quint32(found.value()));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::optional<RKQueryColumns::Rows> RKQueryColumns::searchedRows(const QVariantMap &rule,
                                                                 const Rows &candidates)
{
    const int field = rule.value(kSmartFilter, -1).toInt();
    const QString value = rule.value(kSmartValue).toString();
    Rows rows;
    if (field == Q::kFieldTag) {
        // A tag no document has is held by none.
        const int id = mTagIds.value(asciiLower(value), -1);
        if (id < 0)
            return rows;
        for (const quint32 row : candidates) {
            const auto held = mTags.at(row);
            if (std::find(held.begin(), held.end(), id) != held.end())
                rows.push_back(row);
        }
        return rows;
    }
    const auto member = textColumn(field);
    if (!member)
        return std::nullopt;
    Runs<char16_t> *column = &(this->*member);
    const std::optional<TextTest> test = textTest(rule.value(kSmartOption, 0).toInt(), value);
    if (!test)
        return std::nullopt;
    // Among many candidates a part is looked for in one pass over the column's whole text; among few,
    // document by document.
    if (test->kind == TextTest::Contains && candidates.size() * 8 >= column->size()) {
        if (!column->inPositionOrder())
            column->pack();
        const Rows holding = column->positionsHolding(test->needle);
        std::set_intersection(holding.begin(), holding.end(), candidates.begin(), candidates.end(),
                              std::back_inserter(rows));
        return rows;
    }
    for (const quint32 row : candidates)
        if (test->holds(column->at(row)))
            rows.push_back(row);
    return rows;
}

std::optional<QStringList> RKQueryColumns::search(const QVariantMap &criteria,
                                                  const QVariantMap &sortCriteria, const QStringList *members,
                                                  bool inTrash)
{
    const int selection = criteria.value(kSmartFilterSelection, Q::kMatchAny).toInt();
    const QVariantList list = criteria.value(kSmartFilterList).toList();
    // Where the SQL would have a gap, or two conditions without an operator, it fails.
    if (list.isEmpty() || (Q::logicalOperatorForFilterSelection(selection).isNull() && list.size() > 1))
        return std::nullopt;
    Rows documents = searchedDocuments(members, inTrash);
    const bool sameDocuments =
        mLastSearch && mLastSearch->generation == mGeneration && mLastSearch->documents == documents;
    LastSearch search{mGeneration, std::move(documents), {}};
    for (qsizetype index = 0; index < list.size(); ++index) {
        const QVariantMap rule = list[index].toMap();
        SearchedCriterion criterion{rule.value(kSmartFilter, -1).toInt(),
                                    rule.value(kSmartOption, 0).toInt(),
                                    asciiLower(rule.value(kSmartValue).toString()),
                                    {}};
        // What "contains", "begins with" or "ends with" a grown text matches, its old text matched too
        // (typed wildcards included); a tag must equal the text, so it is looked for among all.
        const Rows *candidates = &search.documents;
        if (sameDocuments && size_t(index) < mLastSearch->criteria.size()) {
            const SearchedCriterion &last = mLastSearch->criteria[size_t(index)];
            const bool grew = (criterion.option == 0 && criterion.lowered.contains(last.lowered)) ||
                              (criterion.option == 4 && criterion.lowered.startsWith(last.lowered)) ||
                              (criterion.option == 1 && criterion.lowered.endsWith(last.lowered));
            if (last.field == criterion.field && last.option == criterion.option &&
                criterion.field != Q::kFieldTag && !last.lowered.isEmpty() && grew)
                candidates = &last.rows;
        }
        std::optional<Rows> rows = searchedRows(rule, *candidates);
        if (!rows)
            return std::nullopt;
        criterion.rows = std::move(*rows);
        search.criteria.push_back(std::move(criterion));
    }
    // Any: documents that one criterion matches; all: that every one matches; none: that no one does
    // (the negation of a criterion a search knows is its complement).
    Rows found;
    if (selection == Q::kMatchAny || selection == Q::kMatchNone) {
        std::vector<bool> matched(mKeys.size(), false);
        for (const SearchedCriterion &criterion : search.criteria)
            for (const quint32 row : criterion.rows)
                matched[row] = true;
        const bool wanted = selection == Q::kMatchAny;
        for (const quint32 row : search.documents)
            if (matched[row] == wanted)
                found.push_back(row);
    } else {
        found = search.criteria.front().rows;
        for (size_t index = 1; index < search.criteria.size(); ++index) {
            Rows both;
            const Rows &rows = search.criteria[index].rows;
            std::set_intersection(found.begin(), found.end(), rows.begin(), rows.end(),
                                  std::back_inserter(both));
            found = std::move(both);
        }
    }
    mLastSearch = std::move(search);
    return ordered(std::move(found), sortCriteria);
}
