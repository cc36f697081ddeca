#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QVariantMap>

inline const QString RKAreaSelectionCountModified = QStringLiteral("RKAreaSelectionCountModified");

// One marked part of a page: its rectangle in document coordinates (y down) and, for a page element,
// the element's information.
struct RKWebCaptureArea {
    QRectF rect;
    QVariantMap info;
};

// The areas of one capture session, in the order they were marked. Every addition and removal one at a
// time is announced, so the browser's Capture button follows the count.
class RKCaptureManager : public QObject {
    Q_OBJECT

public:
    // The size of the box at an area's top-left corner that takes the area away again.
    static constexpr double kCloseBoxSize = 14.0;

    using QObject::QObject;

    void addObject(const RKWebCaptureArea &area);
    void removeObjectAtIndex(int index);
    void insertObject(const RKWebCaptureArea &area, int index);
    const QList<RKWebCaptureArea> &selectedObjects() const { return mPathObjectContainer; }
    int getNumberOfAreaSelcted() const { return int(mPathObjectContainer.size()); }
    // The area whose rectangle or close box holds the document point, the last marked first; -1 for none.
    int areaAtPoint(const QPointF &point) const;
    int closeBoxAtPoint(const QPointF &point) const;
    static QRectF closeBoxRect(const RKWebCaptureArea &area);
    // Empties the list without announcing it (the session ends).
    void clearPreviosSession();

signals:
    void areasChanged();

private:
    void announce();

    QList<RKWebCaptureArea> mPathObjectContainer;
};
