#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"

#include <QWidget>
#include <memory>
#include <optional>

class RKRoundedCorneredViewDelegate;

// A view that fills a rectangle, with any of its corners rounded, in one colour while its window is active
// and optionally another while it is not, with an optional shadow; it keeps the rectangle's margins to its
// edges as it resizes and reports presses, drags and releases to its delegate. Coordinates are y-up.
class RKRoundCorneredView : public QWidget {
    Q_OBJECT

public:
    // Corner sets: 1 the plain rectangle; otherwise these bits.
    static constexpr int kPlainRectangle = 1;
    static constexpr int kTopLeftCorner = 2;
    static constexpr int kTopRightCorner = 4;
    static constexpr int kBottomLeftCorner = 8;
    static constexpr int kBottomRightCorner = 16;

    explicit RKRoundCorneredView(QWidget *parent = nullptr);

    // None of the setters redraws by itself.
    void setBackgroundColor(const platform::Color &color) { mBgColor = color; }
    void setDeactiveBackgroundColor(const std::optional<platform::Color> &color) { mDeactiveBgColor = color; }
    void setRoundCorners(int corners, double radius);
    // Records the bounds of the moment, so the rectangle keeps its margins as the view resizes.
    void setFillRect(const QRectF &rect);
    void setShadow(const std::optional<platform::Shadow> &shadow) { mShadow = shadow; }
    void setPath(const platform::BezierPath &path) { mPath = path; }
    const platform::BezierPath &path() const { return mPath; }
    RKRoundedCorneredViewDelegate *delegate() const { return mDelegate.get(); }
    void setDelegate(std::shared_ptr<RKRoundedCorneredViewDelegate> delegate)
    {
        mDelegate = std::move(delegate);
    }

    // The path of the rectangle with the corners of the set rounded (radius limited to half of either
    // side), anticlockwise from (x, y + r).
    static platform::BezierPath bezierPathWithRoundedRect(const QRectF &rect, double cornerRadius,
                                                          int cornerType);
    // The fill rectangle grown by the change of the bounds since it was set.
    QRectF effectiveFillRect() const;
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    // The colour the next drawing uses.
    platform::Color currentFillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF locationInView(const QMouseEvent *event) const;

    platform::Color mBgColor = platform::Color::clearColor();
    std::optional<platform::Color> mDeactiveBgColor;
    platform::BezierPath mPath;
    double mCornerRadius = 0;
    int mCorner = 0;
    QRectF mFillRect;
    std::optional<platform::Shadow> mShadow;
    QRectF mInitialBounds;
    std::shared_ptr<RKRoundedCorneredViewDelegate> mDelegate;
};
