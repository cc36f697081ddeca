#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <memory>

class RKDrawableObject;

// Where a document's annotations lie, for a repaint: each annotation's kept bounds filed in a grid of
// square cells, so that the annotations meeting a small dirty rectangle are found without testing all of
// them. The index follows the list by each annotation's change count: a refresh files again only the
// annotations that changed since the last one, and everything when the list itself changed.
class RKBoundsIndex {
public:
    using List = QList<std::shared_ptr<RKDrawableObject>>;

    // Brings the index up to the list (index 0, the canvas, is never filed) at the view's zoom, and
    // answers the positions of the annotations that changed since the last refresh, all of them when the
    // list or the zoom changed (then rebuilt() is true).
    QList<qsizetype> refresh(const List &annotations, double zoom);
    bool rebuilt() const { return mRebuilt; }
    // The positions, back to front, of the filed annotations whose kept bounds meet the rectangle.
    QList<qsizetype> objectsMeeting(const QRectF &rect) const;
    // The kept bounds filed for a position.
    QRectF boundsAt(qsizetype position) const { return mEntries.value(position).bounds; }
    // Changes whenever the list was filed anew.
    quint64 listGeneration() const { return mGeneration; }

    static constexpr double kCellSize = 128.0;

private:
    struct Entry {
        const RKDrawableObject *object = nullptr;
        quint64 changeCount = 0;
        QRectF bounds;
        bool wide = false;
    };
    void file(qsizetype position);
    void unfile(qsizetype position);
    // The cells a rectangle covers, in cell units; false when it is empty or too wide to file by cells.
    static bool cellSpan(const QRectF &rect, int &left, int &top, int &right, int &bottom);
    static quint64 cellKey(int column, int row) { return (quint64(quint32(column)) << 32) | quint32(row); }

    QList<Entry> mEntries;
    QHash<quint64, QList<qsizetype>> mCells;
    // Annotations whose bounds span too many cells: tested at every query.
    QList<qsizetype> mWide;
    double mZoom = 0.0;
    quint64 mGeneration = 0;
    bool mRebuilt = false;
};
