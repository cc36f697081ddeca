#pragma once

#include <QPoint>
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
    void closeSpotlight();
    bool wasShown() const { return mAutoDisposeTimer != nullptr; }

    // Wider for languages whose text is longer.
    static int extraWidthForLanguage(const QString &language);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTimer *mAutoDisposeTimer = nullptr;
};
