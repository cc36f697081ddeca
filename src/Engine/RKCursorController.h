#pragma once

#include "Engine/RKAnnotationsContainer.h"

#include <QCursor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;
class RKEvent;

// What a cursor controller asks of the engine-like object that owns it.
class RKCursorControllerOwner {
public:
    virtual ~RKCursorControllerOwner() = default;

    virtual QString className() const = 0;
    virtual RKAnnotationList getSelectedObjects() const = 0;
    // Hands the owner's tool cursor and cursor rectangle to its controller.
    virtual void getToolCursor() = 0;
    virtual QWidget *getView() const = 0;
    virtual RKAnnotationList getAnnotations() const { return {}; }
    // The cursor of the tool in force; none when it has none.
    virtual std::optional<QCursor> cursor() const { return std::nullopt; }
    virtual bool hasActiveDocument() const { return true; }
};

// Decides the cursor a canvas shows and sets it on the owner's view. No cursor means the view shows its
// own default.
class RKCursorController {
public:
    RKCursorController() = default;
    explicit RKCursorController(RKCursorControllerOwner *owner) : mOwner(owner) {}

    RKCursorControllerOwner *owner() const { return mOwner; }
    void setOwner(RKCursorControllerOwner *owner) { mOwner = owner; }
    std::optional<QCursor> currentCursor() const { return mCurrentCursor; }
    void setCurrentCursor(const std::optional<QCursor> &cursor) { mCurrentCursor = cursor; }
    void setActiveToolCursor(const std::optional<QCursor> &cursor) { mCurrentCursor = cursor; }
    QRectF activeCursorRectangle() const { return mCursorRectangle; }
    void setActiveCursorRectangle(const QRectF &rect) { mCursorRectangle = rect; }
    // 0 the editor's rules, 1 those of tools with their own object lists.
    void setCursorConfiguration(int32_t configuration) { mCursorConfig = configuration; }
    int32_t cursorConfiguration() const { return mCursorConfig; }

    // The owner's tool cursor, shown at once.
    void setToolCursor();
    void setAsCurrentCursor() { setToolCursor(); }
    // Puts the current cursor on the owner's view.
    void updateCursor();
    void resetCursorToNormalState();
    void switchToCrosshairCursor();
    void switchToTextCursor();
    // The cursor for a point in the view while the selection handler is idle.
    void setResizeCursorAtPoint(QPointF point);
    void setResizeCursorAtPoint(QPointF point, const RKEvent *event);

    // The named cursors of the editor, made from the bundle's images with their hot spots.
    static QCursor crosshairCursor();
    static QCursor textCursor();
    static QCursor cursorWithImageNamed(const QString &name, QPoint hotSpot, Qt::CursorShape fallback);

private:
    std::optional<QCursor> cursorForConfiguration0(QPointF point, bool command) const;
    std::optional<QCursor> cursorForConfiguration1(QPointF point) const;
    void switchToNamedCursor(const QCursor &cursor);

    RKCursorControllerOwner *mOwner = nullptr;
    std::optional<QCursor> mCurrentCursor;
    QRectF mCursorRectangle;
    int32_t mCursorConfig = 0;
};
