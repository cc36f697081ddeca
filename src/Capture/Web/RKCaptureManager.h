#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QVariantMap>

#include <memory>

class RKUndoManager;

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
    // The knobs of a selected area, and the smallest an area can be made by them.
    static constexpr double kKnobSize = 8.0;
    static constexpr double kMinimumAreaSize = 10.0;
    // The knob codes, clockwise from the top-left corner.
    enum Knob {
        kTopLeft = 1,
        kTop = 2,
        kTopRight = 4,
        kRight = 8,
        kBottomRight = 16,
        kBottom = 32,
        kBottomLeft = 64,
        kLeft = 128
    };

    explicit RKCaptureManager(QObject *parent = nullptr);
    ~RKCaptureManager() override;

    void addObject(const RKWebCaptureArea &area);
    void removeObjectAtIndex(int index);
    void insertObject(const RKWebCaptureArea &area, int index);
    const QList<RKWebCaptureArea> &selectedObjects() const { return mPathObjectContainer; }
    int getNumberOfAreaSelcted() const { return int(mPathObjectContainer.size()); }
    // The area whose rectangle or close box holds the document point, the last marked first; -1 for none.
    int areaAtPoint(const QPointF &point) const;
    int closeBoxAtPoint(const QPointF &point) const;
    static QRectF closeBoxRect(const RKWebCaptureArea &area);
    // The knob of the rectangle at the point (a Knob code), 0 for none; and where a knob is drawn.
    static int knobAtPoint(const QRectF &rect, const QPointF &point);
    static QRectF knobRect(const QRectF &rect, int knob);
    // Shown while an area is moved or resized; the step as a whole is one undo step.
    void setAreaRect(int index, const QRectF &rect);
    void changeAreaRectUndoably(int index, const QRectF &from, const QRectF &to);
    // The same as the person's steps: each registers its opposite with the session's undo manager, which
    // the main window's Undo and Redo act on while the browser is shown.
    void addAreaUndoably(const RKWebCaptureArea &area);
    void removeAreaUndoably(int index);
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const { return mUndoManager; }
    // Empties the list and the undo history without announcing it (the session ends).
    void clearPreviosSession();

signals:
    void areasChanged();

private:
    void announce();
    void insertAreaUndoably(const RKWebCaptureArea &area, int index);

    QList<RKWebCaptureArea> mPathObjectContainer;
    std::shared_ptr<RKUndoManager> mUndoManager;
};
