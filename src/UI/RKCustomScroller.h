#pragma once

#include <QImage>
#include <QPainter>
#include <QScrollBar>

class RKScrollerStyle;

// What the two drawn scrollers share: the slot, the arrows of the placement in force and the knob are
// painted from artwork in that order, and every drag of the knob and every arrow press is announced by
// "scoll_started" and, after the release, "scroll_ended", with the scroller as object.
class RKCustomScroller : public QScrollBar {
    Q_OBJECT

public:
    static inline const QString kScrollStartNotification = QStringLiteral("scoll_started");
    static inline const QString kScrollStopNotification = QStringLiteral("scroll_ended");
    // Which arrow is pressed, as the arrow drawing names it.
    static constexpr int kIncrementArrow = 0;
    static constexpr int kDecrementArrow = 1;
    static constexpr int kNoArrow = -1;

    explicit RKCustomScroller(Qt::Orientation orientation, QWidget *parent = nullptr);

    // There is something to scroll, and the knob is longer along the bar than it is thick.
    bool isKnobVisible() const;
    QRect partRect(int subControl) const;
    int pressedArrow() const { return mPressedArrow; }

    void start();
    void end();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    virtual void drawKnobSlot(QPainter &painter) = 0;
    virtual void drawArrow(QPainter &painter, int arrow, int pressedPart) = 0;
    virtual void drawKnob(QPainter &painter) = 0;

    // The scroller's window is the main window and the active one.
    bool knobEnabled() const;
    bool arrowsEnabled() const;
    static QImage image(const QString &name);
    static void drawImage(QPainter &painter, const QRectF &rect, const QString &name,
                          QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);

private:
    bool mTracking = false;
    int mPressedArrow = kNoArrow;
};
