#pragma once

#include <QPixmap>
#include <QWidget>

class QToolButton;

// A frameless note of a window: a pale yellow body under a darker title bar that carries the title and a
// close button. It is moved by dragging anywhere on its background.
class RKInfoWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 19;
    static constexpr int kCloseButtonSide = 13;
    static const QColor kBodyColour;
    static const QColor kTitleBarColour;
    static const QColor kTitleColour;

    explicit RKInfoWindow(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return windowTitle(); }
    // The content under the title bar (the window takes it as its child).
    void setContentView(QWidget *content);
    QWidget *contentView() const { return mContent; }
    QWidget *takeContentView();
    // Moves and sizes the window; with display, it is redrawn at once rather than at the next paint.
    void setFrame(const QRect &frame, bool display);
    bool forceDisplay() const { return mForceDisplay; }
    QToolButton *closeButton() const { return mCloseButton; }
    // The window's picture for a frame of this size: body, title bar and the title.
    QPixmap sizedHUDBackground(QSize size) const;

signals:
    // Closed by its button or by the window manager.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void windowDidResize();

    QPixmap mBackground;
    QToolButton *mCloseButton;
    QWidget *mContent = nullptr;
    bool mForceDisplay = false;
    // Where a manual move grabbed the window, when the window manager does not move it itself.
    QPoint mGrab;
    bool mMovingByHand = false;
};
