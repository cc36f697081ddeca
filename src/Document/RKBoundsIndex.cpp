/*
 * Narrows the search for annotations meeting a rectangle by hashing their bounds into square grid
 * cells. A query answers from the state left by the last refresh(), which either files the whole
 * list again or moves only the entries whose change count differs. file() puts a position into its
 * cells or into mWide, and unfile() takes it out again. objectsMeeting() collects candidates from
 * both and then tests their stored bounds, so the cells never decide a match alone.
 */
#include "Document/RKBoundsIndex.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"

#include <algorithm>
#include <cmath>

namespace {
// An annotation covering more cells than this is tested at every query instead of being filed.
constexpr qint64 kMostCells = 256;
} // namespace

// Both ends are inclusive: x from 100 to 200 gives columns 0 to 1, and a right edge at exactly 128
// already counts column 1. For an empty or non-finite rectangle the outputs are left untouched.
bool RKBoundsIndex::cellSpan(const QRectF &rect, int &left, int &top, int &right, int &bottom)
{
    if (rect.isEmpty() || !std::isfinite(rect.x()) || !std::isfinite(rect.y()) ||
        !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return false;
    const double limit = double(std::numeric_limits<int>::max() / 2);
    const auto cell = [limit](double value) {
        // Rounding down sends -10 to cell -1, where a plain cast would give 0; the clamp keeps the
        // conversion within int.
        return int(std::clamp(std::floor(value / kCellSize), -limit, limit));
    };
    left = cell(rect.left());
    top = cell(rect.top());
    right = cell(rect.right());
    bottom = cell(rect.bottom());
    return (qint64(right) - left + 1) * (qint64(bottom) - top + 1) <= kMostCells;
}

void RKBoundsIndex::file(qsizetype position)
{
    Entry &entry = mEntries[position];
    int left = 0, top = 0, right = 0, bottom = 0;
    entry.wide = false;
    if (!cellSpan(entry.bounds, left, top, right, bottom)) {
        // Empty bounds are filed nowhere, so no query finds them.
        if (!entry.bounds.isEmpty()) {
            entry.wide = true;
            mWide.append(position);
        }
        return;
    }
    for (int column = left; column <= right; ++column)
        for (int row = top; row <= bottom; ++row)
            mCells[cellKey(column, row)].append(position);
}

// Works out the cells from the bounds still in the entry, so it must run before they are replaced;
// otherwise the old cells would keep the position.
void RKBoundsIndex::unfile(qsizetype position)
{
    Entry &entry = mEntries[position];
    if (entry.wide) {
        mWide.removeOne(position);
        entry.wide = false;
        return;
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!cellSpan(entry.bounds, left, top, right, bottom))
        return;
    for (int column = left; column <= right; ++column)
        for (int row = top; row <= bottom; ++row) {
            const auto cell = mCells.find(cellKey(column, row));
            if (cell == mCells.end())
                continue;
            cell->removeOne(position);
            if (cell->isEmpty())
                mCells.erase(cell);
        }
}

QList<qsizetype> RKBoundsIndex::refresh(const List &annotations, double zoom)
{
    bool same = zoom == mZoom && annotations.size() == mEntries.size();
    for (qsizetype i = 0; same && i < annotations.size(); ++i)
        same = annotations[i].get() == mEntries[i].object;
    QList<qsizetype> changed;
    mRebuilt = !same;
    if (!same) {
        mZoom = zoom;
        ++mGeneration;
        mCells.clear();
        mWide.clear();
        mEntries = QList<Entry>(annotations.size());
        for (qsizetype i = 0; i < annotations.size(); ++i) {
            const RKDrawableObject &object = *annotations[i];
            mEntries[i] =
                Entry{&object, object.changeCount(), i == 0 ? QRectF() : object.cachedBounds(), false};
            if (i > 0)
                file(i);
            changed.append(i);
        }
        return changed;
    }
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        const RKDrawableObject &object = *annotations[i];
        if (object.changeCount() == mEntries[i].changeCount)
            continue;
        changed.append(i);
        if (i == 0) {
            // The canvas is reported as changed, but its bounds stay empty and it stays unfiled.
            mEntries[i].changeCount = object.changeCount();
            continue;
        }
        unfile(i);
        mEntries[i].changeCount = object.changeCount();
        mEntries[i].bounds = object.cachedBounds();
        file(i);
    }
    return changed;
}

QList<qsizetype> RKBoundsIndex::objectsMeeting(const QRectF &rect) const
{
    QList<qsizetype> found;
    int left = 0, top = 0, right = 0, bottom = 0;
    const bool byCells = cellSpan(rect, left, top, right, bottom);
    if (byCells) {
        for (int column = left; column <= right; ++column)
            for (int row = top; row <= bottom; ++row) {
                const auto cell = mCells.constFind(cellKey(column, row));
                if (cell != mCells.constEnd())
                    found.append(*cell);
            }
        found.append(mWide);
    } else if (!rect.isEmpty()) {
        // A rectangle over too many cells, such as 17 by 16 = 272, makes every position but the
        // canvas a candidate.
        for (qsizetype i = 1; i < mEntries.size(); ++i)
            found.append(i);
    }
    // An annotation filed in two of the queried cells is found twice; sorting puts the duplicates
    // side by side for unique() and restores list order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // Sharing a cell is not meeting: spans 0 to 10 and 100 to 120 both lie in cell 0.
    found.removeIf(
        [this, &rect](qsizetype position) { return mEntries[position].bounds.intersected(rect).isEmpty(); });
    return found;
}
