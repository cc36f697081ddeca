#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QTimer;

// The callout under the tray item at the first connection ever: "Start_Capturing", faded in over a
// second, shown for six, faded out; a click closes it at once. Each callout shows once.
class StatusSpotlightController : public QWidget {
    Q_OBJECT

public:
    StatusSpotlightController();
    ~StatusSpotlightController() override;

    void showSpotlightAtPoint(QPoint topLeft);
    // Beside the item (desktop coordinates) on the screen's side where there is room, below it for a tray
    // in the upper half, else above, its point towards the item's centre and never over the item, which
    // a person is invited to click.
    void showSpotlightPointingAt(QRect item, QRect screen);
    void closeSpotlight();
    bool wasShown() const { return mAutoDisposeTimer != nullptr; }

    // Wider for languages whose text is longer.
    static int extraWidthForLanguage(const QString &language);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTimer *mAutoDisposeTimer = nullptr;
    // Where the point stands along the edge, and on which edge.
    int mPointX = 30;
    bool mPointsDown = false;
};
